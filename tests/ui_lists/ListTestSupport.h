#pragma once
// Shared stages of the list tests: a host window holding one list built from
// markup, and readers of the list's selection and row indices.
#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/IListUI.h"

namespace ListTest {

// Builds `body` (markup inside a white container) in a `width` x `height`
// window, lays it out and clears the recorder; the control named "list" is
// returned when it is a list.
inline SkinUI::CListUI* BuildList(UiTest::UiHost& host, const std::wstring& body, int width = 300, int height = 200)
{
    const std::wstring markup = L"<VerticalLayout bkcolor=\"#FFFFFFFF\">" + body + L"</VerticalLayout>";
    if (!host.Build(UiTest::WindowMarkup(markup, width, height).c_str()))
        return nullptr;
    host.Settle();
    host.Recorder().Clear();
    return dynamic_cast<SkinUI::CListUI*>(host.Find(L"list"));
}

// "<ListLabelElement text=.../>" rows named r0, r1 ...
inline std::wstring LabelRows(int count, const std::wstring& extra = L"")
{
    std::wstring rows;
    for (int i = 0; i < count; ++i)
        rows += L"<ListLabelElement name=\"r" + std::to_wstring(i) + L"\" text=\"row " + std::to_wstring(i) +
                L"\" height=\"20\" " + extra + L"/>";
    return rows;
}

inline SkinUI::IListItemUI* Item(SkinUI::CControlUI* control)
{
    return control ? static_cast<SkinUI::IListItemUI*>(control->QueryInterfaceByName(L"IListItem")) : nullptr;
}

// Every row's index equals its position, and exactly the selected row (if
// any) carries the selected flag.
inline ::testing::AssertionResult IndicesConsistent(SkinUI::CListUI& list)
{
    for (int i = 0; i < list.GetChildCount(); ++i) {
        SkinUI::IListItemUI* item = Item(list.GetChildAt(i));
        if (!item)
            continue;
        if (item->GetItemIndex() != i)
            return ::testing::AssertionFailure() << "row at " << i << " has index " << item->GetItemIndex();
        if (item->IsItemSelected() != (i == list.GetSelectedIndex()))
            return ::testing::AssertionFailure() << "row " << i << " selected flag " << item->IsItemSelected()
                                                 << " but the list selects " << list.GetSelectedIndex();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ListTest
