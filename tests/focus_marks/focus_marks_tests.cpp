// A tab stop shows that it holds the keyboard. The framework's focus border draws over
// every state of a button, option and check box (normal, hot, pushed, selected) and
// nothing while the control is not focused; and every button, option and check box
// reached by Tab in the windows of the sign-in phase (the login window's two pages with
// their page options, the lesson window with a period card, the three kinds of message
// box, the settings panel, the contact window; and the meeting's agenda window with the
// fake back end's agenda: its dates, period cards and lesson cards) shows a mark when it
// takes the keyboard, in both languages at 1.0 and 1.5, with the pointer away from it (a
// hot control paints its hot look first). The mark contrasts at least 3:1 (relative
// luminance) with the same pixels unfocused and with what lies beside it; a period card's
// mark is the card's own edge. Pictures of each focused control are left in the test's
// "pictures" folder to be looked at.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "fake_servers/backend/FakeBackend.h"
#include "services/AgendaReply.h"
#include "tests/focus_marks/MarkContrast.h"
#include "tests/login_panels/PanelsFixture.h"
#include "tests/program/ProgramHarness.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/AgendaPeriodUI.h"
#include "windows/AgendaUI.h"
#include "windows/ContactUI.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginSettingUI.h"
#include "windows/MessageBoxUI.h"

using SkinUI::CButtonUI;
using SkinUI::CControlUI;
using SkinUI::COptionUI;
using SkinUI::CSkinManager;

namespace {

// ---------------------------------------------------------------------------------
// The framework: the focus border over each state
// ---------------------------------------------------------------------------------

struct StateRow {
    const char* name;
    const wchar_t* control;  // markup of the control, named "c", 120 x 40 at (20, 20)
    enum { Normal, Hot, Pushed } state;
};

const StateRow kStates[] = {
    {"PlainButton", L"<Button name=\"c\" float=\"true\" pos=\"20,20,140,60\" text=\"ok\"", StateRow::Normal},
    {"HotButtonWithImage",
     L"<Button name=\"c\" float=\"true\" pos=\"20,20,140,60\" normalimage=\"file='n.bmp'\" hotimage=\"file='h.bmp'\"",
     StateRow::Hot},
    {"HotButtonWithColour", L"<Button name=\"c\" float=\"true\" pos=\"20,20,140,60\" hotbkcolor=\"#FF00FF00\"",
     StateRow::Hot},
    {"PushedButton",
     L"<Button name=\"c\" float=\"true\" pos=\"20,20,140,60\" normalimage=\"file='n.bmp'\" pushedimage=\"file='h.bmp'\"",
     StateRow::Pushed},
    {"SelectedOption",
     L"<Option name=\"c\" float=\"true\" pos=\"20,20,140,60\" selected=\"true\" selectedimage=\"file='h.bmp'\"",
     StateRow::Normal},
    {"SelectedHotOption",
     L"<Option name=\"c\" float=\"true\" pos=\"20,20,140,60\" selected=\"true\" selectedimage=\"file='n.bmp'\" "
     L"selectedhotimage=\"file='h.bmp'\"",
     StateRow::Hot},
    {"SelectedCheckBox",
     L"<CheckBox name=\"c\" float=\"true\" pos=\"20,20,140,60\" selected=\"true\" selectedbkcolor=\"#FF4787FF\"",
     StateRow::Normal},
};

void PrintTo(const StateRow& row, std::ostream* out)
{
    *out << row.name;
}

class FocusBorder : public ::testing::TestWithParam<StateRow> {};

// Pixels of `rc` whose colour differs between `a` and `b` by more than `tolerance` in a
// channel.
int ChangedPixels(const UiTest::Pixels& a, const UiTest::Pixels& b, const RECT& rc, int tolerance = 24)
{
    int changed = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (!UiTest::ColorNear(a.At(x, y), b.At(x, y), tolerance))
                ++changed;
    return changed;
}

// The control painted in its state, focused or not, with or without a focus border.
UiTest::Pixels PaintInState(const StateRow& row, bool withFocusBorder, bool focused)
{
    UiTest::TestArchive archive;
    archive.Add("n.bmp", UiTest::MakeBmp(8, 8, {}, 0xFFC0C0C0));
    archive.Add("h.bmp", UiTest::MakeBmp(8, 8, {}, 0xFF4787FF));
    UiTest::UiHost host(200, 100);
    host.UseArchive(archive);
    const std::wstring border = withFocusBorder ? L" focusbordercolor=\"#FF1D3F91\" bordersize=\"2\"" : L"";
    const std::wstring markup = UiTest::WindowMarkup(
        L"<VerticalLayout bkcolor=\"#FFFFFFFF\">" + std::wstring(row.control) + border + L"/></VerticalLayout>", 200,
        100);
    if (!host.Build(markup.c_str()))
        return UiTest::Pixels();
    host.Settle();
    CControlUI* control = host.Find(L"c");
    if (!control)
        return UiTest::Pixels();
    if (row.state == StateRow::Hot)
        host.MouseMove(80, 40);
    else if (row.state == StateRow::Pushed)
        host.LeftDown(80, 40);
    // The window gives its first tab stop the keyboard as it opens, a press the control
    // pressed. The window holds the keyboard: a focus mark shows only there.
    ::SetFocus(host.Hwnd());
    host.Manager().SetFocusControl(focused ? control : nullptr, false);
    return host.Capture();
}

TEST_P(FocusBorder, ShowsOverTheStateAndOnlyWhileFocused)
{
    const StateRow& row = GetParam();
    const RECT box = {20, 20, 140, 60};
    const UiTest::Pixels plain = PaintInState(row, false, false);
    const UiTest::Pixels unfocused = PaintInState(row, true, false);
    const UiTest::Pixels focused = PaintInState(row, true, true);
    ASSERT_FALSE(plain.Empty());
    ASSERT_FALSE(unfocused.Empty());
    ASSERT_FALSE(focused.Empty());
    // No border at all while the control does not hold the keyboard.
    EXPECT_EQ(ChangedPixels(plain, unfocused, RECT{0, 0, 200, 100}, 0), 0);
    // The whole frame, two pixels wide, once it does: the state painted first does not hide it.
    EXPECT_GE(ChangedPixels(unfocused, focused, box), 2 * 2 * (120 + 40) - 16);
    EXPECT_TRUE(UiTest::PixelIs(focused, 21, 40, 0x1D3F91));
    EXPECT_TRUE(UiTest::PixelIs(focused, 80, 58, 0x1D3F91));
}

INSTANTIATE_TEST_SUITE_P(EveryState, FocusBorder, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// The windows of the sign-in phase
// ---------------------------------------------------------------------------------

enum class Window {
    LoginMeetingPage,
    LoginPhonePage,
    Lesson,
    MessageBox,
    TwoButtonBox,
    LargeBox,
    SettingsPanel,
    Contact,
    Agenda,
};

const char* NameOf(Window window)
{
    switch (window) {
    case Window::LoginMeetingPage: return "LoginMeetingPage";
    case Window::LoginPhonePage: return "LoginPhonePage";
    case Window::Lesson: return "Lesson";
    case Window::MessageBox: return "MessageBox";
    case Window::TwoButtonBox: return "TwoButtonBox";
    case Window::LargeBox: return "LargeBox";
    case Window::SettingsPanel: return "SettingsPanel";
    case Window::Contact: return "Contact";
    case Window::Agenda: return "Agenda";
    }
    return "?";
}

void PrintTo(Window window, std::ostream* out)
{
    *out << NameOf(window);
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Window, int>>& info)
{
    const WindowsBaseTest::PictureLook& look = WindowsBaseTest::PictureLooks()[std::get<1>(info.param)];
    const std::wstring suffix = look.Suffix();
    return std::string(NameOf(std::get<0>(info.param))) + "_" + std::string(suffix.begin(), suffix.end());
}

std::string Narrow(const std::wstring& text)
{
    return UiTest::ToUtf8(text);
}

// What the window's manager paints, all of it drawn anew now.
UiTest::Pixels Render(CSkinManager& manager)
{
    const HWND hwnd = manager.GetHostWindow();
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    UiTest::Pixels shot = UiTest::Pixels::FromBitmap(manager.GetOffscreenBitmap());
    if (shot.Width() != client.right || shot.Height() != client.bottom)
        return UiTest::Pixels();
    return shot;
}

// The part of `shot` around `rc` (a margin of 6 pixels), for a picture.
UiTest::Pixels Around(const UiTest::Pixels& shot, const RECT& rc)
{
    const int left = (std::max)(0, static_cast<int>(rc.left) - 6);
    const int top = (std::max)(0, static_cast<int>(rc.top) - 6);
    const int right = (std::min)(shot.Width(), static_cast<int>(rc.right) + 6);
    const int bottom = (std::min)(shot.Height(), static_cast<int>(rc.bottom) + 6);
    UiTest::Pixels part((std::max)(1, right - left), (std::max)(1, bottom - top));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            part.Ref(x - left, y - top) = shot.At(x, y);
    return part;
}

// A period card's focus mark is the card's own edge: the card (the button's card) is as
// wide as its look (140 or 600 at 1.0), the button covers it, and every pixel that
// changes in the window as the button takes the keyboard lies on the card's edge, no
// further in than `edge` pixels; the edge changes all round. Returns the faults; `looks`
// gets the card's width.
std::vector<std::string> PeriodCardFaults(CControlUI* button, const UiTest::Pixels& before,
                                          const UiTest::Pixels& now, float scale, int edge, std::set<int>& looks)
{
    std::vector<std::string> faults;
    CControlUI* card = button->GetParent() ? button->GetParent()->GetParent() : nullptr;
    if (!dynamic_cast<AgendaPeriodUI*>(card))
        return {"btn_ttbk lies on no period card"};
    const RECT rc = card->GetBounds();
    const int width = rc.right - rc.left;
    const int plain = static_cast<int>(140 * scale);
    const int selected = static_cast<int>(600 * scale);
    looks.insert(width);
    std::ostringstream line;
    if (width != plain && width != selected)
        line << "a period card is " << width << " wide, neither " << plain << " nor " << selected << "; ";
    const RECT own = button->GetBounds();
    if (!::EqualRect(&own, &rc))
        line << "its button covers (" << own.left << "," << own.top << ")-(" << own.right << "," << own.bottom
             << ") of the card's (" << rc.left << "," << rc.top << ")-(" << rc.right << "," << rc.bottom << "); ";
    int onEdge = 0;
    int within = 0;
    int outside = 0;
    for (int y = 0; y < now.Height(); ++y) {
        for (int x = 0; x < now.Width(); ++x) {
            if (UiTest::ColorNear(before.At(x, y), now.At(x, y), 4))
                continue;
            if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom)
                ++outside;
            else if (x < rc.left + edge || x >= rc.right - edge || y < rc.top + edge || y >= rc.bottom - edge)
                ++onEdge;
            else
                ++within;
        }
    }
    const int frame = 2 * (width + (rc.bottom - rc.top));
    if (within > 0 || outside > 0 || onEdge < frame)
        line << onEdge << " pixels change on the card's edge (the frame has " << frame << "), " << within
             << " inside it, " << outside << " outside it";
    if (!line.str().empty())
        faults.push_back("period card " + std::to_string(card->GetTag()) + ": " + line.str());
    return faults;
}

// Pixels that differ between two pictures (every pixel when their sizes differ).
int Differing(const UiTest::Pixels& a, const UiTest::Pixels& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return (std::max)(a.Width() * a.Height(), b.Width() * b.Height());
    int count = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            count += UiTest::ColorNear(a.At(x, y), b.At(x, y), 4) ? 0 : 1;
    return count;
}

// Walks the window's tab stops as Tab does, from no focus round to the first stop
// again. Every button, option and check box among them (the edits show their caret)
// must show a mark as it takes the keyboard, against the window with no control
// focused: at least half its frame's pixels change with a contrast of 3:1 or more
// against the same pixels unfocused, and the mark contrasts 3:1 or more with what lies
// beside it on one side (the control inside its edge, or what is around it). Returns
// one line per stop that does not. `stops` receives the names of the stops checked;
// `picture` names the pictures of each (and of the whole window with the first of them
// focused). A period card of the agenda window (btn_ttbk) is checked as
// PeriodCardFaults says, with `scale` its window's; `cardLooks` gets the cards' widths.
std::vector<std::string> StopsWithoutMark(CSkinManager& manager, const std::wstring& picture,
                                          std::vector<std::wstring>& stops, float scale, std::set<int>& cardLooks)
{
    std::vector<std::string> faults;
    manager.SetFocusControl(nullptr, false);
    UiTest::Pixels before = Render(manager);
    if (before.Empty())
        return {"the window could not be captured"};
    // The window may still be settling as the display places it (a late move or size):
    // the picture without focus counts once a render a moment later shows the same.
    int changing = 0;
    const bool settled = UiTest::PumpUntil([&] {
        ::Sleep(100);
        UiTest::Pixels again = Render(manager);
        changing = Differing(before, again);
        before = std::move(again);
        return changing == 0;
    }, 10000);
    if (!settled)
        return {"the window without focus did not settle: " + std::to_string(changing) +
                " pixels changed between its last two renders"};
    std::set<CControlUI*> seen;
    for (int i = 0; i < 64; ++i) {
        manager.MoveFocusToNextTabStop(true);
        UiTest::PumpPending();
        CControlUI* stop = manager.GetFocusControl();
        if (!stop || !seen.insert(stop).second)
            break;
        if (!dynamic_cast<CButtonUI*>(stop))
            continue;
        const std::wstring name = stop->GetName().IsEmpty() ? L"<unnamed>" : stop->GetName().GetData();
        stops.push_back(name);
        const UiTest::Pixels now = Render(manager);
        const RECT rc = stop->GetBounds();
        const FocusTest::MarkMeasure mark = FocusTest::MeasureMark(before, now, rc);
        const int needed = (rc.right - rc.left) + (rc.bottom - rc.top);
        if (mark.contrasting < needed || mark.Beside() < 3.0) {
            std::ostringstream line;
            line << Narrow(name) << ": " << mark.Describe() << "; at least " << needed
                 << " pixels should contrast, and the mark 3:1 with one side";
            faults.push_back(line.str());
        }
        if (name == L"btn_ttbk") {
            const int edge = static_cast<int>(stop->GetBorderSides().left);
            for (const std::string& fault : PeriodCardFaults(stop, before, now, scale, edge, cardLooks))
                faults.push_back(fault);
        }
        const std::wstring shot = picture + L"_" + name + (name == L"btn_ttbk" || name == L"btn_lsbk" || name == L"btn_date"
                                                               ? L"_" + std::to_wstring(stops.size())
                                                               : std::wstring());
        PanelsTest::SavePicture(Around(now, rc), shot + L".png");
        if (stops.size() == 1)
            PanelsTest::SavePicture(now, picture + L".png");
    }
    manager.SetFocusControl(nullptr, false);
    if (!faults.empty())
        PanelsTest::SavePicture(before, picture + L"_unfocused.png");  // what the stops were weighed against
    return faults;
}

// A period of today with its meeting, for a card with "join" and "detail".
AgendaPeriodInfo TodaysPeriod()
{
    const std::time_t now = std::time(nullptr);
    AgendaPeriodInfo period;
    period.id = "p1";
    period.startTime = *std::localtime(&now);
    period.startTime.tm_mon += 1;  // the service keeps months from 1, as the reply gives them
    period.startTime.tm_hour = 8;
    period.startTime.tm_min = 30;
    period.endTime = period.startTime;
    period.endTime.tm_hour = 23;
    period.title = "上午第一场";
    period.roomName = "第一会议室";
    period.agendaTitle = "心血管疾病诊疗进展";
    period.roomNumber = "86123456789";
    period.roomPassword = "520131";
    period.programUrl = "http://127.0.0.1:9/programme";
    AgendaLessonInfo lesson;
    lesson.id = "l1";
    lesson.startTime = period.startTime;
    lesson.endTime = period.endTime;
    lesson.title = "急性冠脉综合征";
    period.lessons.push_back(lesson);
    return period;
}

// Where the display has the pointer ("x,y"), as the X server of the test's screen says: the
// place Wine keeps for it (GetCursorPos) is not always where it is.
std::string DisplayPointer()
{
    const std::string said = HostOutput("xdotool getmouselocation --shell", {});
    const size_t x = said.find("X=");
    const size_t y = said.find("Y=");
    if (x == std::string::npos || y == std::string::npos)
        return "unread (xdotool said: \"" + said + "\")";
    return std::to_string(std::atoi(said.c_str() + x + 2)) + "," + std::to_string(std::atoi(said.c_str() + y + 2));
}

// The agenda window at the look's scale (the meeting gives the window its factor).
class ScaledAgenda : public AgendaUI {
public:
    ScaledAgenda(HWND owner, float factor) : AgendaUI(owner, std::string()) { scale = factor; }
};

class FocusMarks : public PanelsTest::PanelsFixture,
                   public ::testing::WithParamInterface<std::tuple<Window, int>> {
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        // No control may be hot: the pointer rests in the screen's corner, where no control
        // of a test's window lies (the agenda's window, put in that corner, has its rounded
        // edge and caption there), on the display too: a window that opens over the place
        // where the runner put the pointer before the test takes a move there, and the
        // control there would turn hot at a moment of the display's choosing.
        ASSERT_TRUE(UiTest::PutPointerAt(0, 0));
        ASSERT_EQ(DisplayPointer(), "0,0") << "the display's pointer is not where GetCursorPos says it is";
        look = std::make_unique<WindowsBaseTest::ScopedPictureLook>(Look());
        ASSERT_TRUE(look->Loaded());
        Utility::setValue<bool>("IsOpenLogin", true);  // the page options show
    }
    void TearDown() override
    {
        contact.reset();
        agenda.reset();
        if (::IsWindow(meetingWindow))
            ::DestroyWindow(meetingWindow);
        PanelsFixture::TearDown();
        phone->SetResult(PhoneLoginResult());
        look.reset();
    }
    const WindowsBaseTest::PictureLook& Look() const
    {
        return WindowsBaseTest::PictureLooks()[std::get<1>(GetParam())];
    }
    std::wstring PictureName() const
    {
        const std::string window = NameOf(std::get<0>(GetParam()));
        return L"focus_" + std::wstring(window.begin(), window.end()) + L"_" + Look().Suffix();
    }
    // The login window with its panels, its start-up over (the form usable).
    bool OpenLogin()
    {
        if (!OpenWithPanels())
            return false;
        login->setLoadStatus(false);
        UiTest::PumpPending();
        return true;
    }
    // Checks the window and reports its faults; returns the stops' names.
    std::vector<std::wstring> ExpectMarks(CSkinManager& manager, size_t atLeast, float scale = 1.0f)
    {
        std::vector<std::wstring> stops;
        const std::vector<std::string> faults = StopsWithoutMark(manager, PictureName(), stops, scale, cardLooks);
        std::wstring names;
        for (const std::wstring& name : stops)
            names += L" " + name;
        EXPECT_TRUE(faults.empty()) << UiTest::JoinLines(faults);
        EXPECT_GE(stops.size(), atLeast) << "stops:" << Narrow(names);
        return stops;
    }
    // Runs a message box of `kind` over the login window and checks it while it shows.
    void CheckBox(int kind, size_t atLeast)
    {
        bool checked = false;
        UiTest::ScriptedStep check(
            [this] {
                CSkinManager* top = UiTest::TopSkinManager();
                return top && ::GetWindow(top->GetHostWindow(), GW_OWNER) == hwnd;
            },
            [&] {
                CSkinManager* top = UiTest::TopSkinManager();
                ExpectMarks(*top, atLeast);
                checked = true;
                ::PostMessageW(top->GetHostWindow(), WM_CLOSE, 1, 0);
            },
            20000);
        MessageBoxUI::Run(hwnd, Utility::translate(L"%[info]"), Utility::translate(L"%[is last version]"),
                          Utility::translate(L"%[ok]"), kind);
        EXPECT_TRUE(checked);
    }

    std::unique_ptr<WindowsBaseTest::ScopedPictureLook> look;
    std::unique_ptr<ContactUI> contact;
    std::unique_ptr<AgendaUI> agenda;
    HWND meetingWindow = nullptr;
    std::set<int> cardLooks;  // the widths of the period cards checked
};

TEST_P(FocusMarks, EveryButtonOptionAndCheckBoxShowsThatItHoldsTheKeyboard)
{
    const Window kind = std::get<0>(GetParam());
    if (kind == Window::Lesson) {
        PhoneLoginResult result;
        result.realname = "刘晓燕";
        result.periods.push_back(TodaysPeriod());
        phone->SetResult(result);
    }
    ASSERT_TRUE(OpenLogin());
    switch (kind) {
    case Window::LoginMeetingPage:
        // The page options, the arrow, three switches, join, gear, minimise and close.
        ExpectMarks(login->GetManager(), 10);
        break;
    case Window::LoginPhonePage: {
        auto* phonePage = login->FindAs<COptionUI>(L"opt_phone");
        ASSERT_NE(phonePage, nullptr);
        phonePage->Select(true, true);
        ASSERT_TRUE(Pump([this] { return login->Find(L"ver_phone")->IsVisible(); }));
        // The page options, send code, sign in, gear, minimise and close.
        ExpectMarks(login->GetManager(), 7);
        break;
    }
    case Window::Lesson: {
        login->OpenPhoneLoginWindow();
        LoginPhoneUI* lesson = login->GetPhoneWindow();
        ASSERT_NE(lesson, nullptr);
        ASSERT_TRUE(Pump([lesson] { return PanelsTest::Painted(lesson); }));
        // Log out, the initial, minimise, close, the arrow, join, three switches, the
        // tab of today's lessons, the card's join and detail.
        ExpectMarks(lesson->GetManager(), 13);
        break;
    }
    case Window::MessageBox:
        CheckBox(0, 1);
        break;
    case Window::LargeBox:
        CheckBox(1, 1);
        break;
    case Window::TwoButtonBox:
        CheckBox(2, 2);
        break;
    case Window::SettingsPanel:
        ASSERT_TRUE(ShowPanel());
        // Four options, the update check and the contact window.
        ExpectMarks(Panel()->GetManager(), 6);
        break;
    case Window::Contact:
        // As the settings panel opens it, without its modal loop.
        contact = std::make_unique<ContactUI>();
        ASSERT_TRUE(contact->CreateNativeWindow(nullptr, L"", 0x96C80000, WS_EX_WINDOWEDGE));
        contact->InitWindow();
        contact->CenterOnOwner();
        ASSERT_TRUE(Pump([this] { return PanelsTest::Painted(contact.get()); }));
        // Close and copy.
        ExpectMarks(contact->GetManager(), 2);
        break;
    case Window::Agenda: {
        // The fake back end's agenda: a date, a period chosen (its card in the selected
        // look) and one not, the chosen period's lessons, one of them chosen.
        fake_backend::FakeBackend backend;
        const AgendaSelectorReply reply = ReadAgendaSelectorReply(backend.AgendaSelectorReply()["data"], time(nullptr));
        AgendaInfo& info = room->getAgendaInfo();
        info.clearSelection();
        ApplyAgendaSelectorReply(reply, &info);
        ASSERT_EQ(info.periods.size(), 2u);
        // As AgendaUI::Run makes it over the meeting's window, without its modal loop.
        meetingWindow = UiTest::CreatePlainWindow(100, 100, 600, 400);
        agenda = std::make_unique<ScaledAgenda>(meetingWindow, Look().scale);
        ASSERT_TRUE(agenda->CreateNativeWindow(meetingWindow, L"Agenda", 0x96C80000, WS_EX_WINDOWEDGE | WS_EX_TOPMOST));
        agenda->CenterOnOwner();
        ASSERT_TRUE(Pump([this] { return PanelsTest::Painted(agenda.get()); }));
        ASSERT_NE(agenda->GetCurrentLesson(), nullptr);
        ASSERT_EQ(agenda->GetScale(), Look().scale);
        // Close, the page arrows, the date, two period cards, three lesson cards, skip
        // and next.
        const std::vector<std::wstring> stops = ExpectMarks(agenda->GetManager(), 11, agenda->GetScale());
        EXPECT_EQ(std::count(stops.begin(), stops.end(), std::wstring(L"btn_date")), 1);
        EXPECT_EQ(std::count(stops.begin(), stops.end(), std::wstring(L"btn_ttbk")), 2);
        // Both looks of a period card were looked at.
        EXPECT_EQ(cardLooks.size(), 2u);
        info.clearSelection();
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWindow, FocusMarks,
    ::testing::Combine(::testing::Values(Window::LoginMeetingPage, Window::LoginPhonePage, Window::Lesson,
                                         Window::MessageBox, Window::TwoButtonBox, Window::LargeBox,
                                         Window::SettingsPanel, Window::Contact, Window::Agenda),
                       ::testing::Range(0, 4)),
    RowName);

}  // namespace
