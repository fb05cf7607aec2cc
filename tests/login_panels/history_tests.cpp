// The history drop-down under the meeting-number edit: rows from cfg "history" (one
// per number), clearing, choosing a row by click, no highlight from the keyboard, the
// rows' scale at every opening, and what closes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/login_panels/HistoryRows.h"
#include "tests/login_panels/PanelsFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/controls/IListUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"

using namespace PanelsTest;
using LoginTest::TextOf;

namespace {

struct Row {
    std::wstring number;
    std::wstring name;
    UINT_PTR position;
};

std::vector<Row> RowsOf(EditComboxUI* combo)
{
    std::vector<Row> rows;
    SkinUI::CListUI* list = combo ? combo->GetList() : nullptr;
    if (!list)
        return rows;
    for (int i = 0; i < list->GetChildCount(); ++i) {
        auto* row = dynamic_cast<SkinUI::CContainerUI*>(list->GetChildAt(i));
        if (!row)
            continue;
        rows.push_back({TextOf(row->FindChildByName(L"lab_number")), TextOf(row->FindChildByName(L"lab_name")),
                        row->GetTag()});
    }
    return rows;
}

class HistoryDropDown : public PanelsFixture {};

}  // namespace

TEST_F(HistoryDropDown, ANumberJoinedTwiceGivesOneRowAtItsLaterPlace)
{
    Utility::setValue<Utility::StringPairList>(
        "history", {{"81234567890", "Morning round"}, {"91234567", "王医生"}, {"81234567890", "Evening round"}});
    ASSERT_TRUE(OpenWithPanels());
    const std::vector<Row> rows = RowsOf(Combo());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, L"91234567");
    EXPECT_EQ(rows[0].name, L"王医生");
    EXPECT_EQ(rows[0].position, 2u);
    EXPECT_EQ(rows[1].number, L"81234567890");
    EXPECT_EQ(rows[1].name, L"Evening round");
    EXPECT_EQ(rows[1].position, 3u);
}

// The row of a number joined again is taken out of the list and added back at its
// later place: it works there as any other row.
TEST_F(HistoryDropDown, ARowMovedToItsLaterPlaceIsChosenByAClick)
{
    Utility::setValue<Utility::StringPairList>(
        "history", {{"81234567890", "Morning round"}, {"91234567", "Ward"}, {"81234567890", "Evening round"}});
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowCombo());
    SkinUI::CListUI* list = Combo()->GetList();
    ASSERT_EQ(list->GetChildCount(), 2);
    SkinUI::CControlUI* moved = list->GetChildAt(1);
    ASSERT_EQ(RowsOf(Combo())[1].number, L"81234567890");
    EXPECT_EQ(moved->GetManager(), list->GetManager());
    ClickControl(Combo(), moved);
    EXPECT_FALSE(::IsWindowVisible(Combo()->GetWindowHandle()));
    std::wstring entered = login->EnteredText(login->Find(L"edit_meetingnumber"));
    entered.erase(std::remove(entered.begin(), entered.end(), L' '), entered.end());
    EXPECT_EQ(entered, L"81234567890");
}

TEST_F(HistoryDropDown, AnEmptyHistoryGivesNoRowsAndRowsWithoutANumberStayApart)
{
    ASSERT_TRUE(OpenWithPanels());
    EXPECT_TRUE(RowsOf(Combo()).empty());
    Combo()->SetHistory({{"", "no number"}, {"", "none either"}});
    // Rows without a number are kept apart: none takes the other's place.
    EXPECT_EQ(RowsOf(Combo()).size(), 2u);
}

TEST_F(HistoryDropDown, ClearingEmptiesTheListAndWritesAnEmptyHistory)
{
    Utility::setValue<Utility::StringPairList>("history", {{"81234567890", "Morning round"}, {"91234567", "Ward"}});
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowCombo());
    ASSERT_EQ(RowsOf(Combo()).size(), 2u);
    std::vector<SkinUI::CControlUI*> buttons = Combo()->FindControlsOfClass(L"Button");
    ASSERT_EQ(buttons.size(), 1u);
    ClickControl(Combo(), buttons[0]);
    EXPECT_TRUE(RowsOf(Combo()).empty());
    EXPECT_TRUE(Utility::getValue<Utility::StringPairList>("history", {{"x", "y"}}).empty());
}

TEST_F(HistoryDropDown, AClickedRowFillsTheNumberEditAndHidesTheList)
{
    Utility::setValue<Utility::StringPairList>("history", {{"81234567890", "Morning round"}, {"9123456", "Ward"}});
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowCombo());
    Pump([] { return false; }, 100);
    SavePicture(UiTest::CaptureWindow(hwnd), L"history_drop_down.png");

    SkinUI::CListUI* list = Combo()->GetList();
    ASSERT_EQ(list->GetChildCount(), 2);
    ClickControl(Combo(), list->GetChildAt(1));
    EXPECT_FALSE(::IsWindowVisible(Combo()->GetWindowHandle()));
    SkinUI::CControlUI* edit = login->Find(L"edit_meetingnumber");
    EXPECT_EQ(login->EnteredText(edit), L"912 345 6");
    EXPECT_EQ(TextOf(edit), L"912 345 6");
    EXPECT_EQ(dynamic_cast<SkinUI::CLabelUI*>(edit)->GetTextColor(), LoginUI::kEnteredColor);
    // No row stays highlighted after the click either.
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

TEST_F(HistoryDropDown, ARowSelectedWithTheKeyboardLosesItsHighlightAtOnce)
{
    Utility::setValue<Utility::StringPairList>("history", {{"81234567890", "Morning round"}, {"9123456", "Ward"}});
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowCombo());
    SkinUI::CListUI* list = Combo()->GetList();
    const std::wstring number = login->EnteredText(login->Find(L"edit_meetingnumber"));
    Combo()->GetManager().SetFocusControl(list, true);
    for (int press = 0; press < 2; ++press) {
        ::SendMessageW(Combo()->GetWindowHandle(), WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(list->GetSelectedIndex(), -1) << press;
        for (int i = 0; i < list->GetChildCount(); ++i) {
            auto* item = static_cast<SkinUI::IListItemUI*>(list->GetChildAt(i)->QueryInterfaceByName(L"IListItem"));
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(item->IsItemSelected()) << "row " << i;
        }
    }
    // Nothing was chosen: the drop-down stays and the number edit keeps its number.
    EXPECT_TRUE(::IsWindowVisible(Combo()->GetWindowHandle()));
    EXPECT_EQ(login->EnteredText(login->Find(L"edit_meetingnumber")), number);
}

// Wherever the page stands (the window's scale, the page options above it), the open
// drop-down hangs from the number edit's bottom-left corner and leaves the arrow
// beside the edit free to close it.
TEST_F(HistoryDropDown, HangsFromTheNumberEditAtEveryScaleWithOrWithoutThePageOptions)
{
    Utility::setValue<Utility::StringPairList>("history", {{"81234567890", "Morning round"}, {"9123456", "Ward"}});
    for (float factor : {0.75f, 1.0f, 1.5f}) {
        for (bool options : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << factor << (options ? " with" : " without") << " options");
            BaseWindow::SetScreenScaleForTesting(factor);
            Utility::setValue<bool>("IsOpenLogin", options);
            ASSERT_TRUE(OpenWithPanels());
            login->setLoadStatus(false);  // as after the key reply
            ASSERT_TRUE(Pump([&] { return Painted(login); }));
            EXPECT_EQ(login->Find(L"optbar_logintype")->IsVisible(), options);
            SkinUI::CControlUI* arrow = login->Find(L"edit_arrow");
            ClickControl(login, arrow);
            ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(Combo()->GetWindowHandle()) && Painted(Combo()); }));
            EXPECT_EQ(RowsOf(Combo()).size(), 2u);
            RECT shown = {};
            ::GetWindowRect(Combo()->GetWindowHandle(), &shown);
            ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&shown), 2);
            const RECT edit = login->Find(L"edit_meetingnumber")->GetBounds();
            EXPECT_NEAR(shown.left, edit.left, 1);
            EXPECT_NEAR(shown.top, edit.bottom, 1);
            RECT overlap = {};
            const RECT arrowRect = arrow->GetBounds();
            EXPECT_FALSE(::IntersectRect(&overlap, &shown, &arrowRect));
            if (factor == 1.0f && options)
                SavePicture(UiTest::CaptureWindow(hwnd), L"history_drop_down_with_options.png");
            // The arrow closes it again.
            ClickControl(login, arrow);
            EXPECT_FALSE(::IsWindowVisible(Combo()->GetWindowHandle()));
            Close();
        }
    }
}

// The list is filled again at each opening: its rows keep the window's scale (height,
// spacing, fonts, the number's place) and it shows from its first row, the meeting
// joined last, wherever it was scrolled before.
TEST_F(HistoryDropDown, EveryOpeningShowsTheRowsAtTheWindowsScaleFromTheFirstRow)
{
    Utility::StringPairList history;
    for (int i = 0; i < 10; ++i)
        history.push_back({"8612345678" + std::to_string(i), "Ward round " + std::to_string(i)});
    Utility::setValue<Utility::StringPairList>("history", history);
    for (float factor : {0.75f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "scale " << factor);
        BaseWindow::SetScreenScaleForTesting(factor);
        ASSERT_TRUE(OpenWithPanels());
        login->setLoadStatus(false);
        ASSERT_TRUE(Pump([&] { return Painted(login); }));
        SkinUI::CControlUI* arrow = login->Find(L"edit_arrow");
        auto openedByClick = [&] {
            ClickControl(login, arrow);
            return Pump([&] { return ::IsWindowVisible(Combo()->GetWindowHandle()) && Painted(Combo()); }, 5000);
        };
        ASSERT_TRUE(openedByClick());
        const HistoryRows::Look first = HistoryRows::LookOf(Combo());
        HistoryRows::ExpectFirstRowWholeInView(Combo());
        Combo()->GetList()->ScrollToBottom();
        ASSERT_TRUE(Pump([&] { return Painted(Combo()); }));
        ASSERT_GT(Combo()->GetList()->GetScrollOffset().cy, 0);

        ClickControl(login, arrow);
        ASSERT_FALSE(::IsWindowVisible(Combo()->GetWindowHandle()));
        ASSERT_TRUE(openedByClick());
        HistoryRows::ExpectSameLook(first, HistoryRows::LookOf(Combo()));
        HistoryRows::ExpectFirstRowWholeInView(Combo());
        EXPECT_EQ(TextOf(HistoryRows::NumberOf(Combo()->GetList()->GetChildAt(0))), L"86123456780");
        Close();
    }
}

// A chosen row and a join started from the form (Return) close the list and put the
// arrow back: one click opens it again, and no list stays open through a meeting.
TEST_F(HistoryDropDown, AChoiceOrAJoinClosesTheListAndOneClickOpensItAgain)
{
    Utility::setValue<Utility::StringPairList>("history", {{"81234567890", "Morning round"}, {"9123456", "Ward"}});
    ASSERT_TRUE(OpenWithPanels());
    login->setLoadStatus(false);
    ASSERT_TRUE(Pump([&] { return Painted(login); }));
    auto* arrow = login->FindAs<SkinUI::COptionUI>(L"edit_arrow");
    ASSERT_NE(arrow, nullptr);
    auto shown = [&] { return ::IsWindowVisible(Combo()->GetWindowHandle()) != FALSE; };
    auto openedByClick = [&] {
        ClickControl(login, arrow);
        return Pump([&] { return shown() && Painted(Combo()); }, 5000);
    };
    ASSERT_TRUE(openedByClick());
    ClickControl(Combo(), Combo()->GetList()->GetChildAt(1));
    EXPECT_FALSE(shown());
    EXPECT_FALSE(arrow->IsSelected());
    ASSERT_TRUE(openedByClick()) << "one click opens the list again";

    login->HandleDefaultKey(VK_RETURN);
    EXPECT_EQ(login->joins, 1);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(arrow->IsSelected());
}
