// The agenda window's lesson and period cards: their texts, title cuts and lines, their
// two looks and what the mouse wheel does over them.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/agenda_window/AgendaWindowFixture.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/TextFunctions.h"
#include "windows/AgendaLessonUI.h"
#include "windows/AgendaPeriodUI.h"

using nlohmann::json;
using namespace AgendaTest;
using SkinUI::CContainerUI;
using SkinUI::CControlUI;
using SkinUI::CLabelUI;

namespace {

const std::string kHan = "\xe5\xbf\x83";  // one Chinese character, three bytes

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

template <class T = CControlUI>
T* In(CControlUI* card, const wchar_t* name)
{
    return dynamic_cast<T*>(card->GetManager()->FindNamedControlBelow(card, name));
}

std::wstring Text(CControlUI* card, const wchar_t* name)
{
    CControlUI* control = In(card, name);
    return control ? std::wstring(control->GetText().GetData()) : L"<missing>";
}

// The title lines made at "windowinit" (the hidden model is the box's first child).
std::vector<CLabelUI*> Lines(CContainerUI* box)
{
    std::vector<CLabelUI*> lines;
    for (int i = 1; box && i < box->GetChildCount(); ++i)
        lines.push_back(dynamic_cast<CLabelUI*>(box->GetChildAt(i)));
    return lines;
}

}  // namespace

// Times, speakers and the cut titles: 31 bytes lose a whole character in the plain look
// only, 121 bytes in both looks; a cut never splits a character.
TEST_F(AgendaWindowTest, CardTextsAndTitleCuts)
{
    const std::string title31 = "a" + Repeat(kHan, 10);   // 31 bytes
    const std::string title121 = "a" + Repeat(kHan, 40);  // 121 bytes
    SetAgenda({Period("P1", "2022-06-30 09:00:00", "2022-06-30 10:30:00", title31, "一号厅",
                      {Lesson("L1", "2022-06-30 09:00:00", "2022-06-30 09:45:00", "T", {"A", "B", "C"}),
                       Lesson("L2", "", "", "No times", {})}),
               Period("P2", "2022-06-30 09:00:00", "2022-06-30 09:05:00", title121, "", {})},
              "P1");
    TestAgenda window(Owner());
    Open(window);
    AgendaLessonUI* lesson = window.GetLessonCards()[0];
    EXPECT_EQ(Text(lesson, L"lab_time"), L"09:00-09:45");
    EXPECT_EQ(lesson->GetDuration(), 2700);
    EXPECT_EQ(Text(lesson, L"lab_speaker"), L"A,B,C");
    EXPECT_FALSE(In(window.GetLessonCards()[1], L"lab_time")->IsVisible());
    EXPECT_EQ(Text(window.GetLessonCards()[1], L"lab_speaker"), L"");

    AgendaPeriodUI* first = window.GetPeriodCards()[0];
    AgendaPeriodUI* second = window.GetPeriodCards()[1];
    EXPECT_EQ(Text(first, L"lab_periodtime"), L"09:00-10:30");
    EXPECT_EQ(Text(first, L"lab_periodseltime"), L"2022/6/30 09:00-10:30");
    EXPECT_EQ(Text(second, L"lab_periodseltime"), L"2022/6/30 09:00-9:05");
    EXPECT_EQ(Text(first, L"lab_roomName"), Utf8ToWide("一号厅"));
    EXPECT_EQ(Text(first, L"lab_periodtitle"), Utf8ToWide("a" + Repeat(kHan, 9) + "..."));
    EXPECT_EQ(Text(first, L"lab_periodseltitle"), Utf8ToWide(title31));
    EXPECT_EQ(Text(second, L"lab_periodtitle"), Utf8ToWide("a" + Repeat(kHan, 9) + "..."));
    EXPECT_EQ(Text(second, L"lab_periodseltitle"), Utf8ToWide("a" + Repeat(kHan, 39) + "..."));

    // Either card is a "Lesson" and never a container.
    for (CControlUI* card : {static_cast<CControlUI*>(lesson), static_cast<CControlUI*>(first)}) {
        EXPECT_EQ(card->QueryInterfaceByName(L"Lesson"), static_cast<LPVOID>(card));
        EXPECT_EQ(card->QueryInterfaceByName(L"Container"), nullptr);
    }
}

// Titles wrap once the window is laid out: a lesson keeps every line, a plain period
// three and a selected period two, in a box two lines high.
TEST_F(AgendaWindowTest, TitleLinesKeepTheirLimits)
{
    const std::string wide = Repeat("W", 200);
    SetAgenda({Period("P1", "2022-06-30 09:00:00", "2022-06-30 10:30:00", wide, "R",
                      {Lesson("L1", "2022-06-30 09:00:00", "2022-06-30 09:45:00", Repeat("W", 40)),
                       Lesson("L2", "2022-06-30 09:00:00", "2022-06-30 09:45:00", "Short")})},
              "P1", "L1");
    TestAgenda window(Owner());
    Open(window);
    AgendaPeriodUI* period = window.GetPeriodCards()[0];
    std::vector<CLabelUI*> plain = Lines(period->GetPlainTitleBox());
    std::vector<CLabelUI*> selected = Lines(period->GetSelectedTitleBox());
    EXPECT_EQ(plain.size(), 3u);
    EXPECT_EQ(selected.size(), 2u);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(period->GetSelectedTitleBox()->GetFixedHeight(), 2 * selected[0]->GetFixedHeight());
    EXPECT_GT(selected[0]->GetFixedHeight(), 0);
    for (CLabelUI* line : plain) {
        EXPECT_EQ(line->GetFixedWidth(), 110);
        EXPECT_EQ(std::wstring(line->GetText().GetData()).find(L'\n'), std::wstring::npos);
    }

    std::vector<CLabelUI*> longTitle = Lines(window.GetLessonCards()[0]->GetTitleBox());
    std::vector<CLabelUI*> shortTitle = Lines(window.GetLessonCards()[1]->GetTitleBox());
    EXPECT_GE(longTitle.size(), 2u);
    std::wstring joined;
    for (CLabelUI* line : longTitle)
        joined += line->GetText().GetData();
    EXPECT_EQ(joined, std::wstring(40, L'W'));
    ASSERT_EQ(shortTitle.size(), 1u);
    EXPECT_EQ(std::wstring(shortTitle[0]->GetText().GetData()), L"Short");
}

// The selected and plain looks, in the control tree and on the window's pixels.
TEST_F(AgendaWindowTest, SelectedAndPlainLooks)
{
    SetAgenda({Period("P1", "2022-06-30 09:00:00", "2022-06-30 10:30:00", "One", "R",
                      {Lesson("L1", "2022-06-30 09:00:00", "2022-06-30 09:45:00", "First"),
                       Lesson("L2", "2022-06-30 09:45:00", "2022-06-30 10:30:00", "Second")}),
               Period("P2", "2022-06-30 11:00:00", "2022-06-30 12:00:00", "Two", "R", {})},
              "P1", "L1");
    TestAgenda window(Owner());
    Open(window);
    AgendaLessonUI* chosen = window.GetLessonCards()[0];
    AgendaLessonUI* other = window.GetLessonCards()[1];
    struct Look {
        AgendaLessonUI* card;
        DWORD back;
        DWORD text;
        DWORD title;
    } looks[] = {{chosen, 0xFF2961C7, 0xFFFFFFFF, 0xFFFFFFFF}, {other, 0xFFF0F3F8, 0xFF1A2138, 0xFF000000}};
    UiTest::Pixels picture = Capture(window);
    SavePicture(picture, L"agenda_looks.png");
    for (const Look& look : looks) {
        SCOPED_TRACE(look.card->GetLessonId());
        EXPECT_EQ(In(look.card, L"box_lsbk")->GetBkColor(), look.back);
        EXPECT_EQ(In<CLabelUI>(look.card, L"lab_time")->GetTextColor(), look.text);
        EXPECT_EQ(In<CLabelUI>(look.card, L"lab_speaker")->GetTextColor(), look.text);
        for (CLabelUI* line : Lines(look.card->GetTitleBox()))
            EXPECT_EQ(line->GetTextColor(), look.title);
        const RECT rc = look.card->GetBounds();
        EXPECT_TRUE(UiTest::PixelIs(picture, rc.right - 6, rc.bottom - 6, look.back & 0xFFFFFF, 6));
    }

    // A period card never selected keeps the layout's look, in which its holder shows
    // the plain box; the current one shows the selected box alone.
    AgendaPeriodUI* current = window.GetPeriodCards()[0];
    AgendaPeriodUI* untouched = window.GetPeriodCards()[1];
    EXPECT_TRUE(In(current, L"box_selttbk")->IsVisible());
    EXPECT_FALSE(In(current, L"box_ttbk")->IsVisible());
    EXPECT_EQ(current->GetFixedWidth(), 600);
    EXPECT_EQ(current->GetParent()->GetFixedWidth(), 600);
    EXPECT_EQ(untouched->GetParent()->GetFixedWidth(), 140);
    const RECT sel = current->GetParent()->GetBounds();
    const RECT pl = untouched->GetParent()->GetBounds();
    EXPECT_TRUE(UiTest::PixelIs(picture, sel.right - 6, sel.bottom - 6, 0x013399, 6));
    EXPECT_TRUE(UiTest::PixelIs(picture, pl.right - 6, pl.bottom - 6, 0x2A61C5, 6));

    // Choosing the other period turns the first plain.
    window.SwitchPeriod(untouched, true);
    Settle(window);
    EXPECT_FALSE(In(current, L"box_selttbk")->IsVisible());
    EXPECT_TRUE(In(current, L"box_ttbk")->IsVisible());
    EXPECT_EQ(current->GetFixedWidth(), 140);
    EXPECT_TRUE(In(untouched, L"box_selttbk")->IsVisible());
    EXPECT_FALSE(In(untouched, L"box_ttbk")->IsVisible());
    window.SwitchPeriod(current, true);
    Settle(window);

    // Clicking the other lesson swaps the looks.
    window.SwitchLesson(other);
    EXPECT_EQ(In(chosen, L"box_lsbk")->GetBkColor(), 0xFFF0F3F8u);
    EXPECT_EQ(In(other, L"box_lsbk")->GetBkColor(), 0xFF2961C7u);
}

// The wheel over a lesson card scrolls the lesson list; over a period card nothing moves.
TEST_F(AgendaWindowTest, WheelOverLessonCardScrollsButNotOverPeriodCard)
{
    std::vector<json> lessons;
    for (int i = 0; i < 9; ++i)
        lessons.push_back(Lesson("L" + std::to_string(i), "2022-06-30 09:00:00", "2022-06-30 09:10:00", "T"));
    std::vector<json> periods = {Period("P0", "2022-06-30 09:00:00", "2022-06-30 10:00:00", "T", "R", lessons)};
    for (int i = 1; i < 10; ++i)
        periods.push_back(Period("P" + std::to_string(i), "2022-06-30 09:00:00", "2022-06-30 10:00:00", "T", "R", {}));
    SetAgenda(periods, "P0");
    TestAgenda window(Owner());
    Open(window);
    CContainerUI* list = static_cast<CContainerUI*>(window.Find(L"box_lesson"));
    CContainerUI* strip = static_cast<CContainerUI*>(window.Find(L"box_period"));
    ASSERT_GT(list->GetScrollExtent().cy, 0) << "the list must be able to scroll";
    ASSERT_GT(strip->GetScrollExtent().cx, 0) << "the strip must be able to scroll";

    const SIZE stripBefore = strip->GetScrollOffset();
    Wheel(window, window.GetPeriodCards()[1], -120);
    EXPECT_EQ(strip->GetScrollOffset().cx, stripBefore.cx);
    EXPECT_EQ(strip->GetScrollOffset().cy, stripBefore.cy);
    EXPECT_EQ(list->GetScrollOffset().cy, 0);

    Wheel(window, window.GetLessonCards()[0], -120);
    EXPECT_GT(list->GetScrollOffset().cy, 0);
}
