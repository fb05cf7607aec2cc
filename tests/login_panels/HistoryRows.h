#pragma once
// How the history drop-down's rows are laid out once it is shown, for the tests of
// both windows that have one (the login window and the phone lesson window): a look
// taken at one opening is compared with the next.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CContainerUI.h"
#include "windows/EditComboxUI.h"

namespace HistoryRows {

struct Look {
    int height = 0;    // the first row's
    int pitch = 0;     // from the first row's top to the second's
    int font = -1;     // the first row's number
    RECT number = {};  // where the first row draws its number, from the row's top-left corner
};

inline SkinUI::CLabelUI* NumberOf(SkinUI::CControlUI* row)
{
    auto* container = dynamic_cast<SkinUI::CContainerUI*>(row);
    return container ? dynamic_cast<SkinUI::CLabelUI*>(container->FindChildByName(L"lab_number")) : nullptr;
}

// The text rectangle of a row's number (its bounds less its text padding).
inline RECT NumberText(SkinUI::CControlUI* row)
{
    SkinUI::CLabelUI* label = NumberOf(row);
    if (!label)
        return RECT{};
    return SkinUI::ControlStates::Deflate(label->GetBounds(), label->GetTextPadding());
}

// The drop-down must be shown and painted, with two rows or more.
inline Look LookOf(EditComboxUI* combo)
{
    Look look;
    SkinUI::CListUI* list = combo->GetList();
    if (!list || list->GetChildCount() < 2)
        return look;
    const RECT first = list->GetChildAt(0)->GetBounds();
    look.height = first.bottom - first.top;
    look.pitch = list->GetChildAt(1)->GetBounds().top - first.top;
    if (SkinUI::CLabelUI* label = NumberOf(list->GetChildAt(0)))
        look.font = label->GetFont();
    look.number = NumberText(list->GetChildAt(0));
    ::OffsetRect(&look.number, -first.left, -first.top);
    return look;
}

inline void ExpectSameLook(const Look& first, const Look& again)
{
    EXPECT_GT(first.height, 0);
    EXPECT_EQ(again.height, first.height);
    EXPECT_EQ(again.pitch, first.pitch);
    EXPECT_EQ(again.font, first.font);
    EXPECT_TRUE(::EqualRect(&again.number, &first.number))
        << "number at " << again.number.left << "," << again.number.top << "-" << again.number.right << ","
        << again.number.bottom << ", first at " << first.number.left << "," << first.number.top << "-"
        << first.number.right << "," << first.number.bottom;
}

// The list shows from its first row, and that row's number is whole inside the list
// (left of its vertical scroll bar when it has one).
inline void ExpectFirstRowWholeInView(EditComboxUI* combo)
{
    SkinUI::CListUI* list = combo->GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetChildCount(), 0);
    EXPECT_EQ(list->GetScrollOffset().cy, 0);
    const RECT view = list->GetBounds();
    int right = view.right;
    if (SkinUI::CScrollBarUI* bar = list->GetVerticalScrollBar())
        if (bar->IsVisible())
            right = bar->GetBounds().left;
    const RECT row = list->GetChildAt(0)->GetBounds();
    const RECT number = NumberText(list->GetChildAt(0));
    EXPECT_GE(row.top, view.top);
    EXPECT_LE(row.bottom, view.bottom);
    EXPECT_LE(number.right, right) << "the number is cut off at the list's right edge";
}

}  // namespace HistoryRows
