// The agenda selector window: what it shows of the room service's agenda, what it
// preselects, how dates, periods and lessons switch, and what the owner receives.
#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "services/RoomService.h"
#include "tests/agenda_window/AgendaWindowFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Utility.h"
#include "windows/AgendaLessonUI.h"
#include "windows/AgendaPeriodUI.h"

using nlohmann::json;
using namespace AgendaTest;
using SkinUI::CButtonUI;
using SkinUI::CContainerUI;
using SkinUI::CControlUI;

namespace {

std::string At(int day, const char* time, int month = 6)
{
    char text[40];
    snprintf(text, sizeof(text), "2022-%02d-%02d %s", month, day, time);
    return text;
}

// Three periods on two dates: two on 30 June, one on 1 July, each with lessons.
std::vector<json> ThreeDayPeriods()
{
    return {
        Period("P1", At(30, "09:00:00"), At(30, "10:30:00"), "上午的分会场：心血管疾病的新进展", "一号厅",
               {Lesson("L1", At(30, "09:00:00"), At(30, "09:45:00"), "冠心病介入治疗的现状与展望", {"张三", "李四"}),
                Lesson("L2", At(30, "09:45:00"), At(30, "10:30:00"), "Heart failure today", {"A", "B", "C"})}),
        Period("P2", At(30, "13:00:00"), At(30, "15:00:00"), "Afternoon session", "Hall 2",
               {Lesson("L3", At(30, "13:00:00"), At(30, "13:45:00"), "Rhythm", {"D"}),
                Lesson("L4", At(30, "13:45:00"), At(30, "15:00:00"), "Valves", {"E"})}),
        Period("P3", At(1, "09:00:00", 7), At(1, "10:00:00", 7), "Second day", "Hall 3",
               {Lesson("L5", At(1, "09:00:00", 7), At(1, "10:00:00", 7), "Imaging", {"F"})}),
    };
}

std::vector<CControlUI*> Visible(const std::vector<CControlUI*>& controls)
{
    std::vector<CControlUI*> shown;
    for (CControlUI* c : controls) {
        if (c->IsVisible())
            shown.push_back(c);
    }
    return shown;
}

std::vector<CControlUI*> Children(CContainerUI* box)
{
    std::vector<CControlUI*> children;
    for (int i = 0; box && i < box->GetChildCount(); ++i)
        children.push_back(box->GetChildAt(i));
    return children;
}

CControlUI* ChildNamed(CControlUI* card, const wchar_t* name)
{
    return card->GetManager()->FindNamedControlBelow(card, name);
}

}  // namespace

// The window run as the companion window runs it: built from the agenda, captured, and
// "next" on the preselected 45-minute lesson sends 2700 and stores the lesson's id.
TEST_F(AgendaWindowTest, NextSendsTheChosenLessonsSecondsAndStoresItsId)
{
    SetAgenda(ThreeDayPeriods(), "P1", "L1");
    UiTest::Pixels picture;
    std::unique_ptr<UiTest::ScriptedStep> click;
    bool ownerDisabled = false;
    UiTest::ScriptedStep look(
        [] {
            SkinUI::CSkinManager* top = UiTest::TopSkinManager();
            CControlUI* next = top ? top->FindControlByName(L"btn_next") : nullptr;
            return next && next->IsEnabled();
        },
        [&] {
            SkinUI::CSkinManager* top = UiTest::TopSkinManager();
            ownerDisabled = !::IsWindowEnabled(Owner());
            ::RedrawWindow(top->GetHostWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            picture = UiTest::Pixels::FromBitmap(top->GetOffscreenBitmap());
            click = UiTest::ClickWhenShown(L"btn_next", 10000);
        },
        10000);
    EXPECT_EQ(AgendaUI::Run(Owner(), 1.0f), 1);
    EXPECT_TRUE(look.Ran());
    ASSERT_TRUE(click && click->Ran());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(::IsWindowEnabled(Owner()));
    ASSERT_EQ(SentToOwner().size(), 1u);
    EXPECT_EQ(SentToOwner()[0].seconds, 2700);
    EXPECT_EQ(Room()->getAgendaInfo().selectedSpeakerId, "L1");

    ASSERT_FALSE(picture.Empty());
    SavePicture(picture, L"agenda_window.png");
    EXPECT_EQ(picture.Width(), 1090);
    EXPECT_EQ(picture.Height(), 720);
    const RECT all = {0, 0, picture.Width(), picture.Height()};
    EXPECT_GT(picture.CountNear(all, 0x013399, 6), 20000) << "selected period and date";
    EXPECT_GT(picture.CountNear(all, 0x2961C7, 6), 20000) << "selected lesson";
    EXPECT_GT(picture.CountNear(all, 0xF0F3F8, 4), 20000) << "plain lessons";
}

// "close" and "skip" both send -1 while the window still exists, then close it.
TEST_F(AgendaWindowTest, CloseAndSkipSendTheDefaultTimeBeforeTheWindowGoes)
{
    for (const wchar_t* button : {L"btn_close", L"btn_skip"}) {
        SCOPED_TRACE(testing::Message() << button);
        SentToOwner().clear();
        SetAgenda(ThreeDayPeriods(), "P1", "L1");
        std::unique_ptr<UiTest::ScriptedStep> click = UiTest::ClickWhenShown(button, 10000);
        EXPECT_EQ(AgendaUI::Run(Owner(), 1.0f), 1);
        EXPECT_TRUE(click->Ran());
        ASSERT_EQ(SentToOwner().size(), 1u);
        EXPECT_EQ(SentToOwner()[0].seconds, -1);
        EXPECT_TRUE(SentToOwner()[0].agendaWindowAlive);
        EXPECT_TRUE(Room()->getAgendaInfo().selectedSpeakerId.empty());
    }
}

// A chosen lesson without times has no length: "next" asks for the default time (-1),
// not for a countdown of 0 seconds. An empty agenda still closes with -1.
TEST_F(AgendaWindowTest, ALessonWithoutTimesAndAnEmptyAgendaSendTheDefaultTime)
{
    SetAgenda({Period("P1", At(30, "09:00:00"), At(30, "10:00:00"), "T", "R",
                      {Lesson("L1", "", "", "No times")})},
              "P1", "L1");
    {
        TestAgenda window(Owner());
        Open(window);
        ASSERT_NE(window.GetCurrentLesson(), nullptr);
        EXPECT_FALSE(ChildNamed(window.GetCurrentLesson(), L"lab_time")->IsVisible());
        Click(window, window.Find(L"btn_next"));
        UiTest::PumpUntil([&] { return !::IsWindow(window.GetWindowHandle()); }, 10000);
    }
    ASSERT_EQ(SentToOwner().size(), 1u);
    EXPECT_EQ(SentToOwner()[0].seconds, -1);
    EXPECT_EQ(Room()->getAgendaInfo().selectedSpeakerId, "L1");

    SentToOwner().clear();
    SetAgenda({});
    TestAgenda empty(Owner());
    Open(empty);
    EXPECT_TRUE(empty.GetDateButtons().empty());
    EXPECT_TRUE(empty.GetPeriodCards().empty());
    EXPECT_FALSE(empty.Find(L"btn_next")->IsEnabled());
    Click(empty, empty.Find(L"btn_skip"));
    UiTest::PumpUntil([&] { return !::IsWindow(empty.GetWindowHandle()); }, 10000);
    ASSERT_EQ(SentToOwner().size(), 1u);
    EXPECT_EQ(SentToOwner()[0].seconds, -1);
}

// Nine dates: page 0 shows 0-6, page-down 2-8; past the end the page still counts up,
// each extra page-down taking one page-up to undo; page-up on page 0 stays there.
TEST_F(AgendaWindowTest, PagingThroughNineDates)
{
    std::vector<json> periods;
    for (int day = 1; day <= 9; ++day)
        periods.push_back(Period("P" + std::to_string(day), At(day, "09:00:00", 7), At(day, "10:00:00", 7), "T", "R", {}));
    SetAgenda(periods);
    TestAgenda window(Owner());
    Open(window);
    std::vector<CButtonUI*> dates = window.GetDateButtons();
    ASSERT_EQ(dates.size(), 9u);
    EXPECT_EQ(dates[0]->GetText(), L"7月1日");
    EXPECT_EQ(dates[0]->GetTag(), 701u);
    auto shown = [&] {
        std::wstring text;
        for (size_t i = 0; i < dates.size(); ++i)
            text += dates[i]->IsVisible() ? L'1' : L'0';
        return text;
    };
    EXPECT_EQ(shown(), L"111111100");
    CControlUI* down = window.Find(L"btn_pagedown");
    CControlUI* up = window.Find(L"btn_pageup");
    Click(window, down);
    EXPECT_EQ(shown(), L"001111111");
    EXPECT_EQ(window.GetDatePage(), 1);
    Click(window, down);
    EXPECT_EQ(shown(), L"001111111");
    EXPECT_EQ(window.GetDatePage(), 2);
    Click(window, up);
    EXPECT_EQ(shown(), L"001111111");
    Click(window, up);
    EXPECT_EQ(shown(), L"111111100");
    EXPECT_EQ(window.GetDatePage(), 0);
    Click(window, up);
    EXPECT_EQ(shown(), L"111111100");
    EXPECT_EQ(window.GetDatePage(), 0);

    // A date on the second page shows that page and its period.
    Click(window, down);
    Click(window, dates[8]);
    EXPECT_EQ(window.GetCurrentDate(), dates[8]);
    EXPECT_EQ(window.GetCurrentPeriod(), window.GetPeriodCards()[8]);
    EXPECT_EQ(shown(), L"001111111");
}

// Fewer than seven dates stay visible whatever the paging; dates go in month-and-day
// order whatever their year.
TEST_F(AgendaWindowTest, FewDatesStayVisibleInMonthAndDayOrder)
{
    SetAgenda({Period("A", "2023-01-05 09:00:00", "2023-01-05 10:00:00", "T", "R", {}),
               Period("B", "2022-12-31 09:00:00", "2022-12-31 10:00:00", "T", "R", {}),
               Period("C", "2022-06-30 09:00:00", "2022-06-30 10:00:00", "T", "R", {})});
    TestAgenda window(Owner());
    Open(window);
    std::vector<CButtonUI*> dates = window.GetDateButtons();
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(dates[0]->GetTag(), 105u);
    EXPECT_EQ(dates[1]->GetTag(), 630u);
    EXPECT_EQ(dates[2]->GetTag(), 1231u);
    for (int i = 0; i < 3; ++i)
        Click(window, window.Find(L"btn_pagedown"));
    for (CButtonUI* date : dates)
        EXPECT_TRUE(date->IsVisible());
}

// What the window preselects, and what shows after "windowinit".
TEST_F(AgendaWindowTest, PreselectionCases)
{
    struct Case {
        const char* name;
        std::vector<json> periods;
        const char* periodId;
        const char* speakerId;
        int period;       // index of the current period
        int lesson;       // index in the lesson cards of the current lesson, -1 none
        int selected;     // index of a lesson card with the selected look, -1 none
        bool nextEnabled;
        int date;         // tag of the current date
    };
    const std::vector<json> periods = ThreeDayPeriods();
    std::vector<json> twice = periods;
    twice[2]["id"] = "P1";
    const Case cases[] = {
        {"period and lesson match", periods, "P2", "L4", 1, 3, 3, true, 630},
        {"no period matches: the first", periods, "none", "", 0, -1, -1, false, 630},
        {"two periods match: the later", twice, "P1", "", 2, -1, -1, false, 701},
        {"lesson of another period", periods, "P3", "L2", 2, -1, 1, false, 701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAgenda(c.periods, c.periodId, c.speakerId);
        TestAgenda window(Owner());
        Open(window);
        ASSERT_EQ(window.GetPeriodCards().size(), 3u);
        EXPECT_EQ(window.GetCurrentPeriod(), window.GetPeriodCards()[c.period]);
        const auto& lessons = window.GetLessonCards();
        EXPECT_EQ(window.GetCurrentLesson(), c.lesson < 0 ? nullptr : lessons[c.lesson]);
        for (size_t i = 0; i < lessons.size(); ++i)
            EXPECT_EQ(lessons[i]->IsSelected(), static_cast<int>(i) == c.selected) << i;
        EXPECT_EQ(window.Find(L"btn_next")->IsEnabled(), c.nextEnabled);
        ASSERT_NE(window.GetCurrentDate(), nullptr);
        EXPECT_EQ(static_cast<int>(window.GetCurrentDate()->GetTag()), c.date);
        // Only the current date's periods and the current period's lesson rows show.
        for (AgendaPeriodUI* card : window.GetPeriodCards()) {
            const bool onDate = AgendaDateKey(card->GetPeriod().startTime) == c.date;
            EXPECT_EQ(card->GetParent()->IsVisible(), onDate);
        }
        for (AgendaLessonUI* card : lessons) {
            const bool ofPeriod = card->GetLessonId() ==
                                  window.GetCurrentPeriod()->GetPeriod().lessons[0].id ||
                                  (window.GetCurrentPeriod()->GetPeriod().lessons.size() > 1 &&
                                   card->GetLessonId() == window.GetCurrentPeriod()->GetPeriod().lessons[1].id);
            EXPECT_EQ(card->GetParent()->IsVisible(), ofPeriod) << card->GetLessonId();
        }
        window.RequestClose(0);
        UiTest::PumpUntil([&] { return !::IsWindow(window.GetWindowHandle()); }, 10000);
    }
    EXPECT_TRUE(SentToOwner().empty()) << "a window closed otherwise sends nothing";
}

// Clicking periods, lessons and dates as a user does.
TEST_F(AgendaWindowTest, ClicksSwitchPeriodsLessonsAndDates)
{
    SetAgenda(ThreeDayPeriods(), "P1", "L1");
    TestAgenda window(Owner());
    Open(window);
    const auto& periods = window.GetPeriodCards();
    const auto& lessons = window.GetLessonCards();
    ASSERT_EQ(window.GetCurrentLesson(), lessons[0]);
    CControlUI* next = window.Find(L"btn_next");

    // The current period again: nothing changes.
    Click(window, ChildNamed(periods[0], L"btn_ttbk"));
    EXPECT_EQ(window.GetCurrentPeriod(), periods[0]);
    EXPECT_EQ(window.GetCurrentLesson(), lessons[0]);
    EXPECT_TRUE(next->IsEnabled());

    // Another period of the same date: no current lesson, "next" disabled, its rows shown.
    Click(window, ChildNamed(periods[1], L"btn_ttbk"));
    EXPECT_EQ(window.GetCurrentPeriod(), periods[1]);
    EXPECT_EQ(window.GetCurrentLesson(), nullptr);
    EXPECT_FALSE(lessons[0]->IsSelected());
    EXPECT_FALSE(next->IsEnabled());
    EXPECT_FALSE(lessons[0]->GetParent()->IsVisible());
    EXPECT_TRUE(lessons[2]->GetParent()->IsVisible());
    EXPECT_EQ(periods[1]->GetParent()->GetFixedWidth(), 600);
    EXPECT_EQ(periods[0]->GetParent()->GetFixedWidth(), 140);

    // One of its lessons: current, selected, "next" enabled.
    Click(window, ChildNamed(lessons[3], L"btn_lsbk"));
    EXPECT_EQ(window.GetCurrentLesson(), lessons[3]);
    EXPECT_TRUE(lessons[3]->IsSelected());
    EXPECT_TRUE(next->IsEnabled());

    // Another date: its first period, no lesson.
    std::vector<CButtonUI*> dates = window.GetDateButtons();
    ASSERT_EQ(dates.size(), 2u);
    Click(window, dates[1]);
    EXPECT_EQ(window.GetCurrentDate(), dates[1]);
    EXPECT_EQ(window.GetCurrentPeriod(), periods[2]);
    EXPECT_EQ(window.GetCurrentLesson(), nullptr);
    EXPECT_FALSE(next->IsEnabled());
    EXPECT_FALSE(periods[0]->GetParent()->IsVisible());
    EXPECT_TRUE(periods[2]->GetParent()->IsVisible());
    EXPECT_EQ(dates[1]->GetBkColor(), 0xFF013399u);
    EXPECT_EQ(dates[0]->GetBkColor(), 0xFF8F9BB3u);

    Click(window, ChildNamed(lessons[4], L"btn_lsbk"));
    Click(window, next);
    UiTest::PumpUntil([&] { return !::IsWindow(window.GetWindowHandle()); }, 10000);
    ASSERT_EQ(SentToOwner().size(), 1u);
    EXPECT_EQ(SentToOwner()[0].seconds, 3600);
    EXPECT_EQ(Room()->getAgendaInfo().selectedSpeakerId, "L5");
}

// Only lessons of speaker type 0 are listed; four make two rows of three and one card.
TEST_F(AgendaWindowTest, OnlyListedLessonsGetCardsThreeToARow)
{
    std::vector<json> lessons;
    for (int i = 0; i < 5; ++i)
        lessons.push_back(Lesson("L" + std::to_string(i), At(30, "09:00:00"), At(30, "09:30:00"), "T", {}, i == 1 ? 1 : 0));
    SetAgenda({Period("P", At(30, "09:00:00"), At(30, "12:00:00"), "T", "R", lessons)}, "P", "L4");
    TestAgenda window(Owner());
    Open(window);
    ASSERT_EQ(window.GetLessonCards().size(), 4u);
    for (AgendaLessonUI* card : window.GetLessonCards())
        EXPECT_NE(card->GetLessonId(), "L1");
    CContainerUI* list = static_cast<CContainerUI*>(window.Find(L"box_lesson"));
    ASSERT_EQ(list->GetChildCount(), 2);
    EXPECT_EQ(static_cast<CContainerUI*>(list->GetChildAt(0))->GetChildCount(), 3);
    EXPECT_EQ(static_cast<CContainerUI*>(list->GetChildAt(1))->GetChildCount(), 1);
    // The last card is j = 3: first column of the second row.
    EXPECT_EQ(window.GetLessonCards()[3]->GetCardTag(), 3);
    EXPECT_EQ(window.GetCurrentLesson(), window.GetLessonCards()[3]);
}

// 120 periods on one date, the last with 105 lessons: cards past the hundredth still
// belong to their own period and holder (no index runs into the next).
TEST_F(AgendaWindowTest, MoreThanAHundredPeriodsAndLessonsStayApart)
{
    std::vector<json> periods;
    for (int i = 0; i < 120; ++i) {
        std::vector<json> lessons;
        const int count = i == 119 ? 105 : 1;
        for (int j = 0; j < count; ++j) {
            const std::string id = "L" + std::to_string(i) + "_" + std::to_string(j);
            lessons.push_back(Lesson(id, At(30, "09:00:00"), j == 104 ? At(30, "09:50:00") : At(30, "09:10:00"), id));
        }
        periods.push_back(Period("P" + std::to_string(i), At(30, "09:00:00"), At(30, "10:00:00"),
                                 "P" + std::to_string(i), "R", lessons));
    }
    SetAgenda(periods, "P101", "");
    TestAgenda window(Owner());
    Open(window);
    const auto& cards = window.GetPeriodCards();
    ASSERT_EQ(cards.size(), 120u);
    EXPECT_EQ(window.GetCurrentPeriod(), cards[101]);
    EXPECT_EQ(cards[101]->GetParent()->GetFixedWidth(), 600);
    EXPECT_EQ(cards[1]->GetParent()->GetFixedWidth(), 140);
    EXPECT_TRUE(cards[1]->GetParent()->IsVisible());

    window.SwitchPeriod(cards[119], true);
    Settle(window);
    AgendaLessonUI* last = window.GetLessonCards().back();
    ASSERT_EQ(last->GetLessonId(), "L119_104");
    EXPECT_TRUE(last->GetParent()->IsVisible());
    EXPECT_FALSE(window.GetLessonCards()[19]->GetParent()->IsVisible());
    window.SwitchLesson(last);
    EXPECT_EQ(window.GetCurrentLesson(), last);
    Click(window, window.Find(L"btn_next"));
    UiTest::PumpUntil([&] { return !::IsWindow(window.GetWindowHandle()); }, 10000);
    ASSERT_EQ(SentToOwner().size(), 1u);
    EXPECT_EQ(SentToOwner()[0].seconds, 3000);
    EXPECT_EQ(Room()->getAgendaInfo().selectedSpeakerId, "L119_104");
}

// Pictures of the window with its agenda in both languages at 1.0 and 1.5 (run as the
// companion window runs it, over a meeting window at the screen's corner): its texts
// fit their controls and the whole window is on the screen.
TEST_F(AgendaWindowTest, LooksRightInChineseAndEnglish)
{
    const struct {
        int language;
        float scale;
        const wchar_t* file;
    } looks[] = {{0, 1.0f, L"agenda_zh_100.png"},
                 {1, 1.0f, L"agenda_en_100.png"},
                 {0, 1.5f, L"agenda_zh_150.png"},
                 {1, 1.5f, L"agenda_en_150.png"}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.file);
        ASSERT_TRUE(WindowsBaseTest::LoadLanguage(look.language));
        SetAgenda(ThreeDayPeriods(), "P1", "L1");
        UiTest::Pixels picture;
        std::unique_ptr<UiTest::ScriptedStep> close;
        UiTest::ScriptedStep shoot(
            [] {
                SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                CControlUI* next = top ? top->FindControlByName(L"btn_next") : nullptr;
                return next && next->IsEnabled();
            },
            [&] {
                SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                const HWND window = top->GetHostWindow();
                ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                EXPECT_TRUE(UiTest::WithinWorkArea(window));
                EXPECT_GE(UiTest::ExpectShownTextsFit(*top, [](const std::wstring& t) { return Utility::translate(t); }),
                          10);
                picture = UiTest::Pixels::FromBitmap(top->GetOffscreenBitmap());
                close = UiTest::ClickWhenShown(L"btn_close", 10000);
            },
            10000);
        EXPECT_EQ(AgendaUI::Run(Owner(), look.scale), 1);
        EXPECT_TRUE(shoot.Ran());
        ASSERT_TRUE(close && close->Ran());
        ASSERT_FALSE(picture.Empty());
        SavePicture(picture, look.file);
        EXPECT_NEAR(picture.Width(), 1090 * look.scale, 2);
        const RECT all = {0, 0, picture.Width(), picture.Height()};
        EXPECT_GT(picture.CountNear(all, 0x013399, 6), 20000) << "selected period and date";
    }
}
