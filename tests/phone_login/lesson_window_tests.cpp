// The phone user's lesson window against the fake back end: the cards made from a
// sign-in reply written relative to today, the tabs and their lesson counts, the
// display name, joins handed to the login window, programme pages, and a picture.
#include <windows.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "tests/login_panels/HistoryRows.h"
#include "tests/phone_login/PhoneFixture.h"
#include "tests/ui_harness/ChildShowWatch.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/GifLoadingUI.h"
#include "windows/LoginPhonePeriodUI.h"

using nlohmann::json;
using namespace PhoneTest;

namespace {

// Drives the phone user's lesson window from sign-in to join against the fake back end and checks
// what it shows and hands on. A test usually opens the login window, signs in with a reply it has
// built, then reads controls by name or clicks them. The cards are looked up in the window's
// control tree on demand. Posted clicks and painting need the message loop, so such steps are
// followed by a Pump on a condition. A join ends in the counting login window, whose LoginInfo is
// then read. Settings such as the history and the screen scale are written before the window that
// uses them is made.
const std::string kTwelve = "心血管疾病诊疗进展研讨会";        // 12 characters
const std::string kThirteen = "心血管疾病诊疗进展研讨会议";    // 13 characters

// Gives the reply's form of a moment, a date without padding, a blank and the time, such as
// "2030-1-5 08:05:00". The day is counted from today, so what falls on today stays true whenever
// the tests run.
std::string At(int days, const char* time)
{
    return DayText(days) + " " + time;
}

// The lessons share one day and one time and differ in the number in their title, counted from 1.
// A count of 0 gives an empty list, which makes a period without lessons.
std::vector<json> Lessons(int days, int count)
{
    std::vector<json> lessons;
    for (int i = 0; i < count; ++i)
        lessons.push_back(Lesson("第" + std::to_string(i + 1) + "讲：临床进展", At(days, "08:05:00"), At(days, "09:30:00")));
    return lessons;
}

class LessonWindow : public PhoneFixture {
protected:
    // Walks the children of the card box in order and keeps those that answer to the card's class
    // name, hidden cards included. The pointers belong to the window's control tree, so they must
    // not be used once the window is closed.
    std::vector<LoginPhonePeriodUI*> Cards()
    {
        std::vector<LoginPhonePeriodUI*> cards;
        // If the box is missing or is no container this is null, the loop below does not run and
        // the list comes back empty. A test that goes on to index the cards therefore asserts
        // their number first.
        auto* box = dynamic_cast<SkinUI::CContainerUI*>(FindPhone(L"box_period"));
        for (int i = 0; box && i < box->GetChildCount(); ++i)
            if (auto* card = static_cast<LoginPhonePeriodUI*>(
                    box->GetChildAt(i)->QueryInterfaceByName(LoginPhonePeriodUI::kCardClass)))
                cards.push_back(card);
        return cards;
    }
    SkinUI::CControlUI* InCard(LoginPhonePeriodUI* card, const wchar_t* name)
    {
        // Each card has controls of the same names, so the search starts at the card; the name
        // alone would not say which card's control is meant.
        return card->GetManager()->FindNamedControlBelow(card, name);
    }
    // One entry for each card, in card order. A hidden card gives false and keeps its place, so
    // one comparison checks both the number of cards and which of them are hidden.
    std::vector<bool> Visible()
    {
        std::vector<bool> shown;
        for (LoginPhonePeriodUI* card : Cards())
            shown.push_back(card->IsVisible());
        return shown;
    }
    // Usable only while the lesson window exists, that is after a successful SignIn.
    SkinUI::CSkinManager& PhoneManager() { return login->GetPhoneWindow()->GetManager(); }
    // Signs in at the given screen scale and waits for the lesson window's first paint;
    // null when either fails (the failure is already reported).
    LoginPhoneUI* SignedInAt(float factor)
    {
        // The scale comes before Open, so that both the login window and the lesson window are
        // made with it.
        BaseWindow::SetScreenScaleForTesting(factor);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a pointer cannot do.
        EXPECT_NE(Open(), nullptr);
        // No agenda items: the callers are after the number edit and its history, not the cards.
        LoginPhoneUI* phone = SignIn(SignInReply("刘晓燕", "", {}));
        EXPECT_NE(phone, nullptr);
        if (!phone)
            return nullptr;
        // This local hides the fixture's hwnd of the same name; here it is the lesson window's
        // handle.
        const HWND hwnd = phone->GetWindowHandle();
        // GetUpdateRect returns zero when no part of the window is waiting to be painted, so the
        // wait ends once the paint is done.
        EXPECT_TRUE(Pump([&] { return !::GetUpdateRect(hwnd, nullptr, FALSE); }));
        // The history combo is checked here, so callers that have asserted the result may use the
        // combo without a test of their own.
        return phone->GetHistoryCombo() ? phone : nullptr;
    }
    // Lays the window out again and paints it (the cards size themselves on its first paint).
    static void Settle(LoginPhoneUI* phone)
    {
        ::InvalidateRect(phone->GetWindowHandle(), nullptr, TRUE);
        ::UpdateWindow(phone->GetWindowHandle());
    }
};

}  // namespace

// Today: one period with three lessons and one without; tomorrow: one with two.
TEST_F(LessonWindow, CountsLessonsNotPeriodsAndShowsTodaysCardsFirst)
{
    ASSERT_NE(Open(), nullptr);
    const json reply = SignInReply(
        "刘晓燕", "北京协和医院",
        {Item("2026 学术年会",
              {Room("第一会议室", "86123456789", "520131",
                    {Period("上午场", At(0, "08:05:00"), At(0, "09:30:00"), Lessons(0, 3)),
                     Period("午间场", At(0, "12:00:00"), At(0, "13:00:00"), {})}),
               Room("第二会议室", "86987654321", "", {Period("明日场", At(1, "08:00:00"), At(1, "10:00:00"), Lessons(1, 2))})})});
    LoginPhoneUI* phone = SignIn(reply);
    ASSERT_NE(phone, nullptr);
    // Only the first period adds to today's count: 3 lessons and 0 from the midday one. The total
    // is 3 + 0 + 2 = 5, while counting periods would have given 2 and 3.
    EXPECT_EQ(phone->GetTodayLessonCount(), 3);
    EXPECT_EQ(phone->GetTotalLessonCount(), 5);
    SkinUI::CControlUI* today = FindPhone(L"opt_today");
    SkinUI::CControlUI* total = FindPhone(L"opt_total");
    EXPECT_TRUE(today->IsVisible());
    EXPECT_TRUE(total->IsEnabled());
    EXPECT_EQ(TextOf(today), Utility::translate(L"%[today agenda(n)]") + L"(3)");
    EXPECT_EQ(TextOf(total), Utility::translate(L"%[all agenda(m)]") + L"(5)");
    EXPECT_TRUE(FindPhone(L"box_period")->IsVisible());
    EXPECT_FALSE(FindPhone(L"box_noperiod")->IsVisible());
    // One card for each period, through all rooms in the order of the reply: morning, midday,
    // tomorrow. The assertion comes before the comparison of the flags that rely on this order.
    ASSERT_EQ(Cards().size(), 3u);
    // The midday card shows although it has no lessons: the filter goes by the day of the period,
    // not by what it holds. Only tomorrow's card is hidden.
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false}));

    // The two tabs only switch visibility; the same three cards are there after each click. Going
    // back to today must hide tomorrow's card again.
    ClickPhone(total);
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, true}));
    ClickPhone(today);
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false}));
}

TEST_F(LessonWindow, WithoutLessonsTodayEveryCardShows)
{
    ASSERT_NE(Open(), nullptr);
    // The period today is empty on purpose. It makes today's lesson count 0 while there is still a
    // card for today, the case in which the two ways of counting would differ.
    const json reply = SignInReply(
        "刘晓燕", "",
        {Item("青年医师论坛", {Room("第三会议室", "86555000111", "",
                                    {Period("今日空场", At(0, "19:00:00"), At(0, "20:30:00"), {}),
                                     Period("后日场", At(2, "19:00:00"), At(2, "20:30:00"), Lessons(2, 2))})})});
    LoginPhoneUI* phone = SignIn(reply);
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->GetTodayLessonCount(), 0);
    EXPECT_EQ(phone->GetTotalLessonCount(), 2);
    // Had the window filtered by today, this would be true, false. With no lesson today it starts
    // with all cards, the one two days ahead included.
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true}));
}

TEST_F(LessonWindow, AReplyWithoutPeriodsShowsTheEmptyPanel)
{
    ASSERT_NE(Open(), nullptr);
    LoginPhoneUI* phone = SignIn(SignInReply("刘晓燕", "北京协和医院", {}));
    ASSERT_NE(phone, nullptr);
    // The reply is a good one with a name and no agenda items, so the sign-in succeeds and the
    // window has to cope with an empty list.
    EXPECT_TRUE(Cards().empty());
    EXPECT_TRUE(FindPhone(L"box_noperiod")->IsVisible());
    EXPECT_FALSE(FindPhone(L"box_period")->IsVisible());
    EXPECT_FALSE(FindPhone(L"opt_today")->IsVisible());
    SkinUI::CControlUI* total = FindPhone(L"opt_total");
    // With nothing to list the total tab stays in view but cannot be clicked, and its caption
    // still carries the count, here "(0)".
    EXPECT_FALSE(total->IsEnabled());
    EXPECT_EQ(TextOf(total), Utility::translate(L"%[all agenda(m)]") + L"(0)");

    // The empty-agenda picture is drawn (its blue page head), left to be looked at.
    Settle(phone);
    const UiTest::Pixels shot = UiTest::CaptureWindow(phone->GetWindowHandle());
    // An empty capture ends the test here, so that neither the saved picture nor the pixel count
    // below works on nothing.
    ASSERT_FALSE(shot.Empty());
    shot.SaveBmp(WindowsBaseTest::PictureFolder() + L"phone_lesson_window_empty.bmp");
    const RECT picture = FindPhone(L"pic_noperiod")->GetBounds();
    // Counts the pixels close to the given colour inside the picture's bounds. More than 500 are
    // asked for, so a few stray pixels do not pass for a drawn picture.
    EXPECT_GT(shot.CountNear(picture, 0x4787FF, 16), 500);
}

TEST_F(LessonWindow, TheDisplayNameAndTheBadgeComeFromTheNames)
{
    // Name and hospital are joined by "-" only when both are there; otherwise the one that is
    // present stands alone. The badge is the first character of the real name and stays empty
    // without one, even when the hospital serves as the display name. In the last row that
    // character is four bytes in UTF-8 and two units in UTF-16, so taking a single unit would give
    // half of it.
    const struct {
        const char* realname;
        const char* hospital;
        std::wstring name;
        std::wstring badge;
    } cases[] = {
        {"刘晓燕", "北京协和医院", L"刘晓燕-北京协和医院", L"刘"},
        {"刘晓燕", "", L"刘晓燕", L"刘"},
        {"", "北京协和医院", L"北京协和医院", L""},
        {"\xF0\xA0\x80\x8B晓", "医院", L"\U0002000B晓-医院", L"\U0002000B"},
    };
    for (const auto& c : cases) {
        // Each case gets its own login window and sign-in, since the names arrive with the reply.
        // The Close at the end of the pass makes room for the next Open.
        ASSERT_NE(Open(), nullptr);
        LoginPhoneUI* phone = SignIn(SignInReply(c.realname, c.hospital, {}));
        ASSERT_NE(phone, nullptr) << c.realname;
        EXPECT_EQ(phone->GetDefaultName(), c.name);
        // The default name must be both kept by the window and put into the edit; the line above
        // checks the first, this one the second.
        EXPECT_EQ(phone->EnteredText(FindPhone(L"edit_disname")), c.name);
        EXPECT_EQ(TextOf(FindPhone(L"btn_head")), c.badge);
        Close();
    }
}

// CutTitle is static and needs no window, so this is a plain test without the fixture.
TEST(LessonCards, TitlesAreCutByCharactersNeverInsideASurrogatePair)
{
    const std::wstring twelve = L"心血管疾病诊疗进展研讨会";
    const std::wstring wide = L"\U0002000B";  // one character, two UTF-16 units
    // The limit is 12 characters, not 12 units. Eleven letters and the wide character are 12
    // characters in 13 units and stay whole. With an X behind them they are 13 characters, so the
    // cut comes after the pair. With two wide characters it falls between the pairs, after unit 13
    // of 15.
    const struct {
        std::wstring title;
        std::wstring shown;
    } cases[] = {
        {L"", L""},
        {twelve, twelve},
        {twelve + L"议", twelve + L"..."},
        {L"ABCDEFGHIJK" + wide, L"ABCDEFGHIJK" + wide},
        {L"ABCDEFGHIJK" + wide + L"X", L"ABCDEFGHIJK" + wide + L"..."},
        {L"ABCDEFGHIJK" + wide + wide, L"ABCDEFGHIJK" + wide + L"..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginPhonePeriodUI::CutTitle(c.title), c.shown) << c.title.size();
}

TEST_F(LessonWindow, CardsShowTheirPeriodAndAreSizedToTheirLessons)
{
    ASSERT_NE(Open(), nullptr);
    // Fixed dates instead of days counted from today, so that the exact date and time texts can be
    // expected below. Month and day have one digit here, which shows whether the date gets padded.
    const std::vector<json> three = {Lesson("早期识别", "2030-1-5 08:05:00", "2030-1-5 09:30:00"),
                                     Lesson("药物治疗", "2030-1-5 09:30:00", "2030-1-5 10:00:00"),
                                     Lesson("讨论与答疑", "2030-1-5 10:00:00", "2030-1-5 10:20:00")};
    // The title lengths are crossed: the first card has a 12-character agenda title and a
    // 13-character period title, the second the reverse, so both labels are seen whole and cut.
    // The third period has neither meeting number nor password.
    const json reply = SignInReply(
        "刘晓燕", "北京协和医院",
        {Item(kTwelve, {Room("国际厅", "86123456789", "520131",
                              {Period(kThirteen, "2030-1-5 08:05:00", "2030-1-5 09:30:00", three)})}),
         Item(kThirteen, {Room("第二会议室", "8612345678", "", {Period(kTwelve, "2030-11-25 14:00:00", "2030-11-25 16:30:00", {})}),
                          Room("第三会议室", "", "", {Period("病例分享", "2030-1-6 19:00:00", "2030-1-6 20:30:00", {})})})});
    ASSERT_NE(SignIn(reply), nullptr);
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 3u);
    // The reply carries UTF-8 and the controls hold UTF-16, so the expected title is converted
    // once here.
    const std::wstring twelve = Utf8ToWide(kTwelve);

    // Titles: 12 characters whole, 13 cut to 12 and "..."; times padded, dates not.
    EXPECT_EQ(TextOf(InCard(cards[0], L"lab_agenda_title")), twelve);
    EXPECT_EQ(TextOf(InCard(cards[1], L"lab_agenda_title")), twelve + L"...");
    // The line is the period's title after cutting, the room's title and the times without their
    // seconds, parted by " | ". The cut applies to the title alone, not to the whole line.
    EXPECT_EQ(TextOf(InCard(cards[0], L"lab_period_name")), twelve + L"... | 国际厅 | 08:05-09:30");
    EXPECT_EQ(TextOf(InCard(cards[1], L"lab_period_name")), twelve + L" | 第二会议室 | 14:00-16:30");
    EXPECT_EQ(TextOf(InCard(cards[0], L"lab_agenda_date")), L"2030/1/5");
    EXPECT_EQ(TextOf(InCard(cards[1], L"lab_agenda_date")), L"2030/11/25");

    // Lesson rows in order, with their times.
    EXPECT_EQ(cards[0]->GetLessonCount(), 3);
    SkinUI::CContainerUI* rows = cards[0]->GetLessonBox();
    ASSERT_NE(rows, nullptr);
    // The row count is asserted because rows 0 and 2 are fetched by index below.
    ASSERT_EQ(rows->GetChildCount(), 3);
    auto* first = dynamic_cast<SkinUI::CContainerUI*>(rows->GetChildAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->QueryInterfaceByName(L"LoginPhoneLesson"), nullptr);
    // The row is a container in C++ terms, as the cast above proves, yet it must not answer to the
    // name "Container"; it answers to its own class name instead.
    EXPECT_EQ(first->QueryInterfaceByName(L"Container"), nullptr);
    EXPECT_EQ(TextOf(PhoneManager().FindNamedControlBelow(first, L"lab_lesson_time")), L"08:05-09:30");
    EXPECT_EQ(TextOf(PhoneManager().FindNamedControlBelow(first, L"lab_lesson_title")), L"早期识别");
    EXPECT_EQ(TextOf(PhoneManager().FindNamedControlBelow(rows->GetChildAt(2), L"lab_lesson_time")), L"10:00-10:20");

    // Meeting number grouped, password or not, or the contact hint.
    EXPECT_EQ(TextOf(InCard(cards[0], L"lab_meeting_number")), L"861 2345 6789");
    EXPECT_EQ(TextOf(InCard(cards[0], L"lab_meeting_psw")), L"520131");
    EXPECT_TRUE(InCard(cards[0], L"box_meeting_psw")->IsVisible());
    EXPECT_EQ(TextOf(InCard(cards[1], L"lab_meeting_number")), L"861 234 5678");
    // Without a password only the password part is hidden and the meeting number stays. Without a
    // number, as on the third card, the whole meeting part gives way to the contact hint.
    EXPECT_FALSE(InCard(cards[1], L"box_meeting_psw")->IsVisible());
    EXPECT_TRUE(InCard(cards[1], L"box_meeting_info")->IsVisible());
    EXPECT_FALSE(InCard(cards[2], L"box_meeting_info")->IsVisible());
    EXPECT_TRUE(InCard(cards[2], L"box_no_meeting_psw")->IsVisible());
    EXPECT_TRUE(InCard(cards[1], L"box_no_meeting_psw")->IsVisible() == false);

    // Buttons carry the card's index.
    for (size_t i = 0; i < cards.size(); ++i) {
        // The index runs through the whole reply and does not start again with each agenda item or
        // room: the second and third cards, both of the second item, carry 1 and 2. A click
        // handler can find its period by this tag.
        EXPECT_EQ(InCard(cards[i], L"btn_join_period")->GetTag(), i);
        EXPECT_EQ(InCard(cards[i], L"btn_detail_period")->GetTag(), i);
    }

    // Heights at scale 1: three lessons 193 + 16 + 107, none 193 + 16 + 1.
    EXPECT_EQ(cards[0]->GetLessonBox()->GetFixedHeight(), 107);
    // 193 + 16 + 107 = 316 for the card with three lessons. The card without lessons keeps a
    // lesson box of height 1 and so comes to 193 + 16 + 1 = 210.
    EXPECT_EQ(cards[0]->GetFixedHeight(), 316);
    EXPECT_EQ(cards[1]->GetLessonBox()->GetFixedHeight(), 1);
    EXPECT_EQ(cards[1]->GetFixedHeight(), 210);
    EXPECT_EQ(cards[0]->QueryInterfaceByName(L"IContainer"), nullptr);
}

// At every scale a card is as high as what it holds: its lesson rows lie inside the
// lesson box, the white box inside the card, and the next card starts below it.
TEST_F(LessonWindow, CardsHoldTheirContentAtEveryScale)
{
    // The empty period stands between two filled ones, so a card of the smallest height has
    // neighbours on both sides when the gaps are checked.
    const json reply = SignInReply(
        "刘晓燕", "北京协和医院",
        {Item("年会", {Room("一厅", "86123456789", "520131",
                            {Period("上午场", At(0, "08:00:00"), At(0, "11:00:00"), Lessons(0, 3)),
                             Period("空场", At(0, "12:00:00"), At(0, "13:00:00"), {}),
                             Period("下午场", At(0, "14:00:00"), At(0, "15:00:00"), Lessons(0, 1))})})});
    // 1.25: the largest step at which the window (835 high) still fits the 1080-pixel screen.
    for (float scale : {1.0f, 1.25f}) {
        BaseWindow::SetScreenScaleForTesting(scale);
        ASSERT_NE(Open(), nullptr);
        LoginPhoneUI* phone = SignIn(reply);
        ASSERT_NE(phone, nullptr) << scale;
        // The window can take a smaller scale than the one asked for. This makes sure that the
        // bounds below are really measured at the scale named in the messages.
        EXPECT_FLOAT_EQ(phone->GetScale(), scale);
        // The bounds are read only after this: the cards get their sizes while the window is
        // painted, and earlier values could be those of the layout file.
        Settle(phone);
        const auto cards = Cards();
        ASSERT_EQ(cards.size(), 3u);
        for (size_t i = 0; i < cards.size(); ++i) {
            const RECT card = cards[i]->GetBounds();
            const RECT white = InCard(cards[i], L"box_meeting_period")->GetBounds();
            const RECT lessons = cards[i]->GetLessonBox()->GetBounds();
            EXPECT_LE(white.bottom, card.bottom) << scale << " card " << i;
            EXPECT_LE(lessons.bottom, white.bottom) << scale << " card " << i;
            for (int r = 0; r < cards[i]->GetLessonCount(); ++r) {
                const RECT row = cards[i]->GetLessonBox()->GetChildAt(r)->GetBounds();
                // A row squeezed to no height would still lie inside the lesson box, so its height
                // is checked apart from its place.
                EXPECT_GT(row.bottom, row.top) << scale << " card " << i << " row " << r;
                EXPECT_LE(row.bottom, lessons.bottom) << scale << " card " << i << " row " << r;
            }
            // The last card has no card below it to compare with.
            if (i + 1 < cards.size())
                EXPECT_LE(card.bottom, cards[i + 1]->GetBounds().top) << scale << " card " << i;
        }
        if (scale > 1.0f) {
            // 316 is the height of a three-lesson card at scale 1, so a card that ignored the
            // scale would fail here.
            EXPECT_GT(cards[0]->GetFixedHeight(), 316);
            const UiTest::Pixels shot = UiTest::CaptureWindow(phone->GetWindowHandle());
            shot.SaveBmp(WindowsBaseTest::PictureFolder() + L"phone_lesson_window_125.bmp");
        }
        Close();
    }
}

TEST_F(LessonWindow, TheNumberEditGroupsWhatIsTypedAndStartsFromTheHistory)
{
    // Written before the window is made, because the number edit takes its first text from it. The
    // first entry is the one shown, grouped as 869 8765 4321.
    Utility::setValue<Utility::StringPairList>("history", {{"86987654321", "x"}, {"123", "y"}});
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(SignIn(SignInReply("刘晓燕", "", {})), nullptr);
    SkinUI::CControlUI* edit = FindPhone(L"edit_meeting_number");
    EXPECT_EQ(TextOf(edit), L"869 8765 4321");
    // The rows are typed one after another into the same edit. Of the twelve digits in the second
    // row the last is dropped, leaving the same eleven as in the first. Seven digits are grouped
    // by threes, 861 234 5, and nothing of the longer number before them may remain.
    const struct {
        const wchar_t* typed;
        const wchar_t* shown;
    } cases[] = {
        {L"86123456789", L"861 2345 6789"},
        {L"861234567891", L"861 2345 6789"},
        {L"8612345", L"861 234 5"},
        {L"请输入", L""},  // no digits left: nothing to show or join
    };
    for (const auto& c : cases) {
        Type(PhoneManager(), L"edit_meeting_number", c.typed);
        EXPECT_EQ(TextOf(edit), c.shown) << c.typed;
    }
}

// The arrow beside the number edit opens the history under the edit, at the window's
// scale; a row fills the number and closes it.
TEST_F(LessonWindow, TheArrowOpensTheHistoryUnderTheNumberEdit)
{
    Utility::setValue<Utility::StringPairList>("history", {{"86987654321", "Ward"}, {"9123456", "Clinic"}});
    for (float factor : {0.75f, 1.0f}) {
        SCOPED_TRACE(factor);
        LoginPhoneUI* phone = SignedInAt(factor);
        ASSERT_NE(phone, nullptr);
        const HWND phoneHwnd = phone->GetWindowHandle();
        EditComboxUI* combo = phone->GetHistoryCombo();
        // The drop-down's window exists from the start and is merely hidden, so its handle can be
        // asked for before it is opened.
        EXPECT_FALSE(::IsWindowVisible(combo->GetWindowHandle()));

        UiTest::PostClickOn(phoneHwnd, FindPhone(L"edit_arrow"));
        // The click is only posted, so nothing has happened yet when PostClickOn returns. The wait
        // covers the window being shown, its off-screen bitmap being there and no paint being
        // left.
        ASSERT_TRUE(Pump([&] {
            return ::IsWindowVisible(combo->GetWindowHandle()) && combo->GetManager().GetOffscreenBitmap() != nullptr &&
                   !::GetUpdateRect(combo->GetWindowHandle(), nullptr, FALSE);
        }));
        SkinUI::CListUI* list = combo->GetList();
        ASSERT_EQ(list->GetChildCount(), 2);
        // Reads a row's number label. The list shows the digits as they are stored, while the edit
        // groups them.
        auto numberOf = [](SkinUI::CControlUI* row) {
            return TextOf(static_cast<SkinUI::CContainerUI*>(row)->FindChildByName(L"lab_number"));
        };
        EXPECT_EQ(numberOf(list->GetChildAt(0)), L"86987654321");
        EXPECT_EQ(numberOf(list->GetChildAt(1)), L"9123456");
        // Starts as screen coordinates and is mapped into the lesson window's client area, since
        // the edit's bounds are given there. Passing 2 points converts both corners of the
        // rectangle at once.
        RECT shown = {};
        ::GetWindowRect(combo->GetWindowHandle(), &shown);
        ::MapWindowPoints(nullptr, phoneHwnd, reinterpret_cast<POINT*>(&shown), 2);
        const RECT edit = FindPhone(L"edit_meeting_number")->GetBounds();
        // One pixel either way is allowed, as scaled positions such as those at 0.75 can be
        // rounded differently in the two windows.
        EXPECT_NEAR(shown.left, edit.left, 1);
        EXPECT_NEAR(shown.top, edit.bottom, 1);
        if (factor == 1.0f)
            UiTest::CaptureWindow(phoneHwnd).SavePng(WindowsBaseTest::PictureFolder() + L"phone_history_drop_down.png");

        // The second row is chosen because the edit already starts with the first one; picking
        // that would change nothing that could be seen.
        UiTest::PostClickOn(combo->GetWindowHandle(), list->GetChildAt(1));
        ASSERT_TRUE(Pump([&] { return !::IsWindowVisible(combo->GetWindowHandle()); }));
        EXPECT_EQ(phone->EnteredText(FindPhone(L"edit_meeting_number")), L"912 345 6");
        EXPECT_EQ(TextOf(FindPhone(L"edit_meeting_number")), L"912 345 6");
        // The arrow is an option that is selected while the history is open. Left selected, it
        // would no longer agree with the closed list.
        EXPECT_FALSE(dynamic_cast<SkinUI::COptionUI*>(FindPhone(L"edit_arrow"))->IsSelected());
        Close();
    }
}

// The history drop-down and the loading spinner, child windows of the lesson window, are
// made hidden: neither counts as shown at any moment of the window's making and first
// paint (the window list would say so to whoever looks then), and each shows once it is
// opened (which also proves that the watch sees a shown child).
TEST_F(LessonWindow, TheHistoryAndTheSpinnerCountAsShownOnlyOnceOpened)
{
    Utility::setValue<Utility::StringPairList>("history", {{"86987654321", "Ward"}});
    // Each row tells how to get a child window's handle and how to open that window. Both are
    // functions of the lesson window because it does not exist yet when the table is made.
    const struct {
        const char* what;
        std::function<HWND(LoginPhoneUI*)> window;
        std::function<void(LoginPhoneUI*)> open;
    } rows[] = {
        {"the history drop-down", [](LoginPhoneUI* phone) { return phone->GetHistoryCombo()->GetWindowHandle(); },
         [this](LoginPhoneUI* phone) { UiTest::PostClickOn(phone->GetWindowHandle(), FindPhone(L"edit_arrow")); }},
        {"the loading spinner", [](LoginPhoneUI* phone) { return phone->GetLoadingWindow()->GetWindowHandle(); },
         [](LoginPhoneUI* phone) { phone->setLoadStatus(true); }},
    };
    ASSERT_NE(Open(), nullptr);
    // Set up before the sign-in, because the lesson window and its children are made during it and
    // the watch has to see that from the beginning.
    UiTest::ChildShowWatch watch(L"login_phone");
    LoginPhoneUI* phone = SignIn(SignInReply("刘晓燕", "", {}));
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(phone->GetHistoryCombo() && phone->GetLoadingWindow());
    ASSERT_TRUE(Pump([&] { return !::GetUpdateRect(phone->GetWindowHandle(), nullptr, FALSE); }));
    // Both windows are checked in a loop of their own before either is opened, so that opening the
    // history cannot affect what is found for the spinner.
    for (const auto& row : rows)
        EXPECT_FALSE(watch.FirstShown(row.window(phone)).shown)
            << row.what << " counted as shown before it was opened: " << watch.Describe(row.window(phone));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HWND window = row.window(phone);
        row.open(phone);
        EXPECT_TRUE(Pump([&] { return watch.FirstShown(window).shown; }, 10000))
            << "opened, it was not seen shown: " << watch.Describe(window);
    }
    // The spinner's row has put the window into its loading state; this ends it before the window
    // is closed.
    phone->setLoadStatus(false);
    Close();
}

// Clicked by hand (the button held, and the window hit-tested meanwhile, as the
// framework and the system do while the pointer moves): the arrow's click closes the
// open history, a row's click chooses it, and a press on the window beside it closes it.
TEST_F(LessonWindow, HeldClicksOnTheArrowAndOnAHistoryRowAreTheHistorysOwn)
{
    Utility::setValue<Utility::StringPairList>("history", {{"86987654321", "Ward"}, {"9123456", "Clinic"}});
    enum class Where { Arrow, SecondRow, Beside };
    const struct {
        const char* name;
        Where where;
        const wchar_t* number;  // the number edit's text afterwards (null: as before)
    } rows[] = {
        {"a click on the arrow closes it", Where::Arrow, nullptr},
        {"a click on a row chooses the row", Where::SecondRow, L"912 345 6"},
        {"a press beside it, on the window, closes it", Where::Beside, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The test uses the real pointer, so each pass begins with it parked near the screen's
        // corner and not where the pass before left it.
        ASSERT_TRUE(UiTest::PutPointerAt(5, 5));
        LoginPhoneUI* phone = SignedInAt(1.0f);
        ASSERT_NE(phone, nullptr);
        const HWND phoneHwnd = phone->GetWindowHandle();
        EditComboxUI* combo = phone->GetHistoryCombo();
        const HWND comboHwnd = combo->GetWindowHandle();
        auto* arrow = dynamic_cast<SkinUI::COptionUI*>(FindPhone(L"edit_arrow"));
        ASSERT_NE(arrow, nullptr);
        // Nothing left to paint and no message waiting.
        const auto quiet = [&] {
            // The high word of GetQueueStatus tells which kinds of messages are in the queue now;
            // zero means none. Together with the two update rectangles this says that neither
            // window has work left.
            ASSERT_TRUE(Pump([&] {
                return !::GetUpdateRect(phoneHwnd, nullptr, FALSE) && !::GetUpdateRect(comboHwnd, nullptr, FALSE) &&
                       HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0;
            })) << "the windows never settled";
        };
        // The history is opened with a posted click; the real mouse is kept for the click under
        // test.
        UiTest::PostClickOn(phoneHwnd, arrow);
        ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(comboHwnd) && !::GetUpdateRect(comboHwnd, nullptr, FALSE); }))
            << "the arrow's posted click opened no history";
        quiet();

        // Read with the history already open, so the comparison at the end covers the tested click
        // alone.
        const std::wstring before = TextOf(FindPhone(L"edit_meeting_number"));
        POINT at = {};
        // The window expected to receive the press: the lesson window for the arrow and for the
        // place beside the history, the drop-down's own window for a row.
        HWND taker = phoneHwnd;
        switch (row.where) {
        case Where::Arrow:
            at = UiTest::ScreenCentreOf(phoneHwnd, arrow);
            break;
        case Where::SecondRow:
            at = UiTest::ScreenCentreOf(comboHwnd, combo->GetList()->GetChildAt(1));
            taker = comboHwnd;
            break;
        case Where::Beside: {
            RECT client = {};
            ::GetClientRect(phoneHwnd, &client);
            // Four pixels inside the lower left corner of the client area, then turned into the
            // screen coordinates that real mouse input needs.
            at = POINT{client.left + 4, client.bottom - 4};
            ::ClientToScreen(phoneHwnd, &at);
            break;
        }
        }
        // Real input goes to whatever window lies under the pointer. If another one covers the
        // spot the test stops here, before it presses the button on it.
        ASSERT_EQ(::WindowFromPoint(at), taker) << "another window covers the place of the click";
        UiTest::RealMouseAt(at);
        UiTest::RealMouseAt(at, MOUSEEVENTF_LEFTDOWN);
        if (row.where != Where::Beside) {
            // The press has been handled once the window under the pointer holds the mouse
            // capture. GetCapture reports only windows of the calling thread, so null can also
            // mean that another thread has the mouse.
            ASSERT_TRUE(Pump([&] { return ::GetCapture() == taker; }, 10000))
                << "the press never reached its window: the mouse is held by " << ::GetCapture();
        } else {
            // A press beside the history has to close it at once, with the button still down, so
            // that is what is waited for instead of the capture.
            ASSERT_TRUE(Pump([&] { return !::IsWindowVisible(comboHwnd); }, 10000))
                << "the press beside the history left it open";
        }
        // The window is hit-tested while the button is down.
        ::SendMessageW(phoneHwnd, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
        // Whatever the press and the hit test have set off is worked through before the release,
        // so the two halves of the click are handled apart.
        quiet();
        UiTest::RealMouseAt(at, MOUSEEVENTF_LEFTUP);
        // Waits for both halves of the release: the capture given up and the button reported as
        // up. The next pass presses the same button again.
        ASSERT_TRUE(Pump([&] { return ::GetCapture() == nullptr && (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; },
                         10000))
            << "the release was never handled: the mouse is held by " << ::GetCapture();
        quiet();
        // For the arrow this also catches a history that the press closes and the release opens
        // again.
        EXPECT_FALSE(::IsWindowVisible(comboHwnd)) << "the history is open after the click";
        EXPECT_FALSE(arrow->IsSelected());
        EXPECT_EQ(TextOf(FindPhone(L"edit_meeting_number")), row.number ? row.number : before);
        Close();
    }
}

// Filled again at each opening, the history keeps the window's scale (row height,
// spacing, fonts, the number's place) and shows from its first row wherever it was
// scrolled; a join started from the window closes it and puts the arrow back.
TEST_F(LessonWindow, TheHistoryKeepsItsScaleAtEveryOpeningAndAJoinClosesIt)
{
    // Ten entries are more than the drop-down shows at once, so the list can be scrolled; the
    // assertion on the scroll offset below confirms it.
    Utility::StringPairList history;
    for (int i = 0; i < 10; ++i)
        history.push_back({"8612345678" + std::to_string(i), "Ward round " + std::to_string(i)});
    Utility::setValue<Utility::StringPairList>("history", history);
    for (float factor : {0.75f, 1.5f}) {
        SCOPED_TRACE(factor);
        LoginPhoneUI* phone = SignedInAt(factor);
        ASSERT_NE(phone, nullptr);
        const HWND phoneHwnd = phone->GetWindowHandle();
        EditComboxUI* combo = phone->GetHistoryCombo();
        auto* arrow = dynamic_cast<SkinUI::COptionUI*>(FindPhone(L"edit_arrow"));
        ASSERT_NE(arrow, nullptr);
        const HWND comboHwnd = combo->GetWindowHandle();
        // Nothing left to paint is not enough on its own: before the first paint there is no
        // off-screen bitmap, and the rows' places would be read too early.
        auto painted = [&] {
            return combo->GetManager().GetOffscreenBitmap() != nullptr && !::GetUpdateRect(comboHwnd, nullptr, FALSE);
        };
        auto openedByClick = [&] {
            UiTest::PostClickOn(phoneHwnd, arrow);
            return Pump([&] { return ::IsWindowVisible(comboHwnd) && painted(); }, 5000);
        };
        ASSERT_TRUE(openedByClick());
        // Taken at the first opening, before any scrolling, and compared with the second opening
        // of the same window. The comparison therefore holds whatever scale the window has really
        // taken.
        const HistoryRows::Look first = HistoryRows::LookOf(combo);
        HistoryRows::ExpectFirstRowWholeInView(combo);
        combo->GetList()->ScrollToBottom();
        ASSERT_TRUE(Pump(painted));
        // Without a list that has really moved, finding the first row in view after the next
        // opening would prove nothing.
        ASSERT_GT(combo->GetList()->GetScrollOffset().cy, 0);

        // With the history open, a click on the arrow closes it; the click after that fills and
        // shows it anew.
        UiTest::PostClickOn(phoneHwnd, arrow);
        ASSERT_TRUE(Pump([&] { return !::IsWindowVisible(comboHwnd); }));
        ASSERT_TRUE(openedByClick());
        HistoryRows::ExpectSameLook(first, HistoryRows::LookOf(combo));
        HistoryRows::ExpectFirstRowWholeInView(combo);

        const int joins = login->joins;
        // The history is open again at this point, so the join itself has to close it and put the
        // arrow back.
        ClickPhone(L"btn_join");
        EXPECT_EQ(login->joins, joins + 1);
        EXPECT_FALSE(::IsWindowVisible(comboHwnd));
        EXPECT_FALSE(arrow->IsSelected());
        Close();
    }
}

TEST_F(LessonWindow, AManualJoinCarriesTheRememberedPasswordOnly)
{
    // Passwords are remembered under the meeting number's plain digits and stored encrypted, so
    // the value is prepared with the same key function the program offers.
    Utility::setValue<Utility::StringMap>(
        "history2", {{"86123456789", Utility::encryptToBase64("778899", Utility::getAesKey().c_str())}});
    Utility::setValue<bool>("closeaudio", true);
    ASSERT_NE(Open(), nullptr);
    LoginPhoneUI* phone = SignIn(SignInReply("刘晓燕", "北京协和医院", {}));
    ASSERT_NE(phone, nullptr);
    // The first number is typed with blanks, yet must be joined without them and find its
    // remembered password. The second has none remembered, so its password must be empty and not
    // the one of the join before. Its empty name falls back to the default name.
    const struct {
        const wchar_t* number;
        const wchar_t* name;
        std::string channel;
        std::string password;
        std::string displayName;
    } cases[] = {
        {L"861 2345 6789", L"王医生", "86123456789", "778899", "王医生"},
        {L"86987654321", L"", "86987654321", "", "刘晓燕-北京协和医院"},
    };
    for (const auto& c : cases) {
        Type(PhoneManager(), L"edit_meeting_number", c.number);
        Type(PhoneManager(), L"edit_disname", c.name);
        const int joins = login->joins;
        ClickPhone(L"btn_join");
        // Asserted before the LoginInfo is read, since without a new join the structure could
        // still hold the values of the last one.
        ASSERT_EQ(login->joins, joins + 1) << c.channel;
        const LoginInfo& info = *login->GetLoginInfo();
        EXPECT_EQ(info.channelNum, c.channel);
        EXPECT_EQ(info.meetingPassword, c.password) << c.channel;
        EXPECT_EQ(info.displayName, c.displayName) << c.channel;
        EXPECT_EQ(info.adminPassword, "");
        EXPECT_EQ(info.userType, 0);
        EXPECT_TRUE(info.useMeetingVbg);
        EXPECT_TRUE(info.closeAudio);
        EXPECT_TRUE(info.closeCamera);
        // Loading until the start-up sequence answers.
        EXPECT_FALSE(FindPhone(L"btn_join")->IsEnabled());
        EXPECT_FALSE(FindPhone(L"edit_meeting_number")->IsEnabled());
        // The login window used here only counts a join and starts nothing, so the test ends the
        // loading state itself. The next case needs the edits and the button enabled again.
        login->setLoadStatus(false);
        EXPECT_TRUE(FindPhone(L"btn_join")->IsEnabled());
    }

    // A number replaced by a letter: the edit and the join both hold no number.
    Type(PhoneManager(), L"edit_meeting_number", L"861234567");
    // A full number goes in first, so that digits kept from it would show up here and in the join.
    Type(PhoneManager(), L"edit_meeting_number", L"x");
    EXPECT_EQ(TextOf(FindPhone(L"edit_meeting_number")), L"");
    EXPECT_EQ(phone->EnteredText(FindPhone(L"edit_meeting_number")), L"");
    {
        const int before = login->joins;
        // No condition is given, so WatchBox pumps until a box has shown, reads it and closes it
        // with its OK button.
        const BoxSeen seen = WatchBox([&] { UiTest::PostClickOn(phone->GetWindowHandle(), FindPhone(L"btn_join")); });
        EXPECT_EQ(seen.text, Utility::translate(L"%[meeting number or name is null]"));
        EXPECT_EQ(login->joins, before);
    }

    // No number: the box, and the loading state ends.
    Type(PhoneManager(), L"edit_meeting_number", L"");
    const int joins = login->joins;
    const BoxSeen seen = WatchBox([&] { ClickPhone(L"btn_join"); });
    EXPECT_EQ(seen.text, Utility::translate(L"%[meeting number or name is null]"));
    EXPECT_EQ(login->joins, joins);
    // No join took place, so no start-up sequence will come to end the loading state; the window
    // has to end it itself after the box.
    EXPECT_TRUE(FindPhone(L"btn_join")->IsEnabled());
}

TEST_F(LessonWindow, ACardJoinsItsPeriodWithTheDefaultNameWhileTheNameShowsItsPrompt)
{
    ASSERT_NE(Open(), nullptr);
    const json reply = SignInReply(
        "刘晓燕", "北京协和医院",
        {Item("年会", {Room("一厅", "86123456789", "520131", {Period("上午场", At(0, "08:00:00"), At(0, "09:00:00"), {})}),
                       Room("二厅", "86987654321", "778899", {Period("下午场", At(0, "14:00:00"), At(0, "15:00:00"), {})})})});
    ASSERT_NE(SignIn(reply), nullptr);
    // The name is emptied: the edit shows its prompt.
    Type(PhoneManager(), L"edit_disname", L"");
    // Leaving the empty edit is what puts the prompt into it; emptying it alone does not count as
    // losing the focus.
    Send(PhoneManager(), FindPhone(L"edit_disname"), L"killfocus");
    // The prompt is now the control's visible text. The test depends on this, because a join that
    // took that text as the name would be the failure it looks for.
    ASSERT_EQ(TextOf(FindPhone(L"edit_disname")), Utility::translate(L"%[please input your name and company]"));

    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    // The second card is clicked, so a join that simply took the first period would give the wrong
    // number and password.
    ClickPhone(InCard(cards[1], L"btn_join_period"));
    ASSERT_EQ(login->joins, 1);
    const LoginInfo& info = *login->GetLoginInfo();
    EXPECT_EQ(info.channelNum, "86987654321");
    EXPECT_EQ(info.meetingPassword, "778899");
    EXPECT_EQ(info.displayName, "刘晓燕-北京协和医院");
    EXPECT_EQ(info.userType, 0);
    // A button whose tag names no period does nothing.
    login->setLoadStatus(false);
    SkinUI::CControlUI* join = InCard(cards[0], L"btn_join_period");
    // With two cards the tags that name a period are 0 and 1, so 7 lies beyond the list.
    join->SetTag(7);
    ClickPhone(join);
    EXPECT_EQ(login->joins, 1);
}

// A programme page opens only over https, or over http to the back end or this
// machine; a relative one is put behind the back end's base. Anything else is refused
// with a box.
TEST_F(LessonWindow, ADetailOpensOnlyAProgrammePageThatMayBeOpened)
{
    ASSERT_NE(Open(), nullptr);
    const std::string base = fake->BackendBase();
    // The base already ends in "/", so a relative address is simply put behind it. A host name
    // that merely begins with "127." is not this machine and is refused like other plain http
    // hosts. An address starting with "//" names a host without a scheme and does not count as
    // relative. The empty address of a period without a page is refused too.
    const struct {
        std::string address;
        std::string opened;  // empty: refused
    } cases[] = {
        {"https://www.velmora.cn/program/1", "https://www.velmora.cn/program/1"},
        {base + "web/program/index.html?period=08", base + "web/program/index.html?period=08"},
        {"web/program/index.html", base + "web/program/index.html"},
        {"http://localhost:8080/p", "http://localhost:8080/p"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"http://127.attacker.example/", ""},
        {"http://program.example.com/p", ""},
        {"file:///C:/windows/win.ini", ""},
        {"javascript:alert(1)", ""},
        {"//program.example.com/p", ""},
        {"", ""},
    };
    // All addresses go into one room as periods, so card i belongs to cases[i].
    std::vector<json> periods;
    for (const auto& c : cases)
        periods.push_back(Period("场次", At(0, "08:00:00"), At(0, "09:00:00"), {}, c.address));
    ASSERT_NE(SignIn(SignInReply("刘晓燕", "", {Item("年会", {Room("一厅", "86123456789", "", periods)})})), nullptr);
    const auto cards = Cards();
    // Keeps the two lists in step: the loop below uses one index for both.
    ASSERT_EQ(cards.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cases[i].address);
        // The fixture gathers the addresses of all dialogs opened, so the list is emptied to hold
        // this card's alone.
        openedPages.clear();
        if (cases[i].opened.empty()) {
            const BoxSeen seen = WatchBox([&] { ClickPhone(InCard(cards[i], L"btn_detail_period")); });
            EXPECT_TRUE(openedPages.empty());
            EXPECT_EQ(seen.text, Utility::translate(L"%[address not allowed]"));
        } else {
            ClickPhone(InCard(cards[i], L"btn_detail_period"));
            ASSERT_EQ(openedPages.size(), 1u);
            EXPECT_EQ(WideToUtf8(openedPages[0]), cases[i].opened);
            // Closed again: the dialog's window class is the message box's too.
            login->GetPhoneWindow()->GetDetailDialog()->Close();
            // The next refused address looks for a message box, and a dialog still closing could
            // be taken for it, so its window must be gone first.
            ASSERT_TRUE(Pump([] { return !::FindWindowW(L"Velmora", L"Dialog"); }));
        }
    }
}

// The page opens in the program's own web dialog (never the system's browser), one at
// a time; the dialog goes when the lesson window ends.
TEST_F(LessonWindow, AProgrammePageOpensInTheWebDialogThatGoesWithTheWindow)
{
    ASSERT_NE(Open(), nullptr);
    const std::string base = fake->BackendBase();
    const json reply = SignInReply(
        "刘晓燕", "", {Item("年会", {Room("一厅", "86123456789", "",
                                          {Period("上午场", At(0, "08:00:00"), At(0, "09:00:00"), {}, "web/program/index.html"),
                                           Period("下午场", At(0, "14:00:00"), At(0, "15:00:00"), {},
                                                  "web/program/index.html?period=2")})})});
    LoginPhoneUI* phone = SignIn(reply);
    ASSERT_NE(phone, nullptr);
    const HWND phoneHwnd = phone->GetWindowHandle();
    ASSERT_TRUE(Pump([&] { return !::GetUpdateRect(phoneHwnd, nullptr, FALSE); }));
    // Finds the dialog by window class and title, and counts it only when it is visible; one that
    // is made but not yet shown gives null.
    auto dialogWindow = [] {
        HWND dialog = ::FindWindowW(L"Velmora", L"Dialog");
        return dialog && ::IsWindowVisible(dialog) ? dialog : nullptr;
    };
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    UiTest::PostClickOn(phoneHwnd, InCard(cards[0], L"btn_detail_period"));
    ASSERT_TRUE(Pump([&] { return dialogWindow() != nullptr; }));
    const HWND first = dialogWindow();
    // The condition is never true, so this pumps for the full 300 ms; the result is of no
    // interest.
    Pump([] { return false; }, 300);  // let the page load, for the picture
    UiTest::CaptureWindow(first).SavePng(WindowsBaseTest::PictureFolder() + L"phone_programme_dialog.png");
    // Compares the whole list, so it also says that a single page was opened.
    EXPECT_EQ(openedPages, std::vector<std::wstring>{Utf8ToWide(base + "web/program/index.html")});
    ASSERT_NE(phone->GetDetailDialog(), nullptr);
    EXPECT_TRUE(phone->GetDetailDialog()->IsOpen());
    // A second page takes the first one's place.
    UiTest::PostClickOn(phoneHwnd, InCard(cards[1], L"btn_detail_period"));
    // Both halves are needed: the old window must be destroyed, not just hidden, and another one
    // must be on the screen.
    ASSERT_TRUE(Pump([&] { return !::IsWindow(first) && dialogWindow() != nullptr; }));
    const HWND second = dialogWindow();
    EXPECT_EQ(openedPages.size(), 2u);

    ClickPhone(L"btn_logout");
    // The sign-out is given no separate order to close the dialog; it has to go together with the
    // lesson window.
    ASSERT_TRUE(Pump([&] { return !::IsWindow(phoneHwnd) && !::IsWindow(second); }));
    EXPECT_TRUE(::IsWindowVisible(hwnd));
}

TEST_F(LessonWindow, ACaptionWithoutALanguageTextKeepsItsLayoutWidth)
{
    ASSERT_NE(Open(), nullptr);
    LoginPhoneUI* phone = SignIn(SignInReply("刘晓燕", "", {}));
    ASSERT_NE(phone, nullptr);
    auto* label = dynamic_cast<SkinUI::CLabelUI*>(FindPhone(L"label_audio"));
    ASSERT_NE(label, nullptr);
    // Fitted to its text at start: "入会时关闭麦克风" is eight characters of 18 pixels,
    // narrower than the layout's 200.
    const int fitted = label->GetFixedWidth();
    // The lower bound allows 16 pixels a character, 8 * 16 = 128, so small differences in the
    // font's measure do not matter. The upper bound shows that the label was narrowed at all.
    EXPECT_GE(fitted, 8 * 16);
    EXPECT_LT(fitted, 200);
    // A numbered placeholder and a keyed one without a language text, and a text that is no
    // placeholder at all.
    for (const wchar_t* text : {L"%{99999}", L"%[no such key]", L"plain"}) {
        // Set back on each pass, so that a label wrongly fitted to one text cannot affect the
        // result for the next.
        label->SetFixedWidth(200);
        label->SetText(text);
        phone->FitLabelWidth(label);
        EXPECT_EQ(label->GetFixedWidth(), 200) << text;
    }
}

// Pictures of the window with cards in Chinese and English, left beside the executable to
// be looked at.
TEST_F(LessonWindow, PicturesOfTheWindowWithCards)
{
    // Both titles of the first card are longer than 12 characters, so the pictures show them cut.
    // The second room has no meeting number, so they also show the contact hint.
    const json reply = SignInReply(
        "刘晓燕", "北京协和医院",
        {Item("2026 全国心血管与影像学术年会",
              {Room("第一会议室（国际厅）", "86123456789", "520131",
                    {Period("上午第一场：心血管疾病诊疗进展", At(0, "08:30:00"), At(0, "10:00:00"),
                            {Lesson("急性冠脉综合征的早期识别与处理", At(0, "08:30:00"), At(0, "09:00:00")),
                             Lesson("心力衰竭药物治疗新指南解读", At(0, "09:00:00"), At(0, "09:30:00")),
                             Lesson("讨论与答疑", At(0, "09:40:00"), At(0, "10:00:00"))})}),
               Room("第三会议室", "", "", {Period("晚间专场：病例分享", At(0, "19:00:00"), At(0, "20:30:00"), {})})})});
    // 1.5 asked: the window takes the largest scale that fits the screen (1.25 at 1080).
    const struct {
        int language;
        float scale;
        const wchar_t* file;
    } looks[] = {{0, 1.0f, L"phone_lesson_window_zh_100.bmp"},
                 {1, 1.0f, L"phone_lesson_window_en_100.bmp"},
                 {0, 1.5f, L"phone_lesson_window_zh_150.bmp"},
                 {1, 1.5f, L"phone_lesson_window_en_150.bmp"}};
    for (const auto& look : looks) {
        // Language and scale are both set before the window is made, so its captions and its
        // layout start out with them.
        ASSERT_TRUE(WindowsBaseTest::LoadLanguage(look.language));
        BaseWindow::SetScreenScaleForTesting(look.scale);
        ASSERT_NE(Open(), nullptr);
        LoginPhoneUI* phone = SignIn(reply);
        ASSERT_NE(phone, nullptr);
        Settle(phone);
        // The whole window is on the screen, whatever scale it took.
        EXPECT_TRUE(UiTest::WithinWorkArea(phone->GetWindowHandle()));
        // The number edit's prompt ends before the arrow drawn over the edit; the join
        // button's caption fits the button with a blank's room on each side.
        auto* number = dynamic_cast<SkinUI::CLabelUI*>(FindPhone(L"edit_meeting_number"));
        ASSERT_NE(number, nullptr);
        const RECT arrow = FindPhone(L"edit_arrow")->GetBounds();
        // The arrow covers the right end of the edit, so its left edge is the limit for the text
        // and not the edit's own bounds.
        EXPECT_TRUE(UiTest::TextFits(PhoneManager(), number, TextOf(number), arrow.left));
        auto* joinButton = dynamic_cast<SkinUI::CLabelUI*>(FindPhone(L"btn_join"));
        ASSERT_NE(joinButton, nullptr);
        // Two blanks are added to the caption, one for each side of the button.
        EXPECT_TRUE(UiTest::TextFits(PhoneManager(), joinButton, TextOf(joinButton) + L"  "));
        const UiTest::Pixels shot = UiTest::CaptureWindow(phone->GetWindowHandle());
        ASSERT_FALSE(shot.Empty());
        shot.SaveBmp(WindowsBaseTest::PictureFolder() + look.file);
        // The first card's grey frame and the blue join button are drawn.
        auto* card = Cards().at(0);
        // The sample point lies 5 pixels in from the card's left edge and 40 below its top, on the
        // grey frame and outside the white box.
        const RECT frame = card->GetBounds();
        EXPECT_TRUE(UiTest::PixelIs(shot, frame.left + 5, frame.top + 40, 0xF3F3F3, 6)) << look.language;
        const RECT join = InCard(card, L"btn_join_period")->GetBounds();
        // A third of the button's area in the button's colour is enough, as the caption is drawn
        // over part of it.
        EXPECT_GT(shot.CountNear(join, 0x4787FF, 24), (join.right - join.left) * (join.bottom - join.top) / 3)
            << look.language;
        Close();
    }
}
