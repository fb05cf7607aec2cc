// The agenda window fixture (see AgendaWindowFixture.h). Test (UI) thread only.
#include "tests/agenda_window/AgendaWindowFixture.h"

#include <cstdio>
#include <ctime>

#include "kernel/AppMessages.h"
#include "kernel/CKernel.h"
#include "services/AgendaReply.h"
#include "services/RoomService.h"
#include "tests/support/EndOfTests.h"
#include "tests/ui_harness/PngFixture.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"

using nlohmann::json;

namespace AgendaTest {

namespace {

// Kept at file level because the window procedure is a plain function with no access to the
// fixture. SetUp empties it, so each test sees only its own messages.
std::vector<Sent> g_sent;
RoomService* g_room = nullptr;

// Notes whether the agenda window still exists at the moment the message arrives, since that can't
// be found out afterwards.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RESET_COUNTDOWN_TIME) {
        Sent sent;
        // WPARAM is unsigned; going through INT_PTR keeps the sign, so a sent -1 is recorded as
        // -1.
        sent.seconds = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Finds the window by its title alone, which must stay the same as the one passed in Open.
        HWND agenda = ::FindWindowW(L"Agenda", nullptr);
        sent.agendaWindowAlive = agenda && ::IsWindow(agenda);
        g_sent.push_back(sent);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

const wchar_t kOwnerClass[] = L"AgendaTestOwner";

}  // namespace

// The base class runs first, so once the count rises its own "windowinit" work is done.
void TestAgenda::Notify(SkinUI::tagTNotifyUI& msg)
{
    AgendaUI::Notify(msg);
    if (msg.sType == L"windowinit")
        ++windowInits;
}

SkinUI::CControlUI* TestAgenda::Find(const wchar_t* name)
{
    return m_manager.FindControlByName(name);
}

// Requires a handled "windowinit", an existing offscreen bitmap and no paint in progress;
// otherwise a test could look at a half-built window.
bool TestAgenda::Painted()
{
    return windowInits > 0 && m_manager.GetOffscreenBitmap() != nullptr && !m_manager.IsInPaint();
}

json Lesson(const std::string& id, const std::string& start, const std::string& end, const std::string& title,
            std::vector<std::string> speakers, int speakerType)
{
    // Starts as an array so that a lesson without speakers sends [] and not null.
    json regists = json::array();
    for (const std::string& name : speakers)
        regists.push_back({{"realname", name}});
    return {{"id", id},          {"startTime", start},   {"endTime", end},         {"title", title},
            {"roomName", "R1"}, {"speakerType", speakerType}, {"subRegists", regists}};
}

json Period(const std::string& id, const std::string& start, const std::string& end, const std::string& title,
            const std::string& room, std::vector<json> lessons)
{
    return {{"id", id},     {"startTime", start}, {"endTime", end}, {"title", title},
            {"roomName", room}, {"sysSpeakerDTOList", lessons}};
}

void AgendaWindowTest::SetUpTestSuite()
{
    IKernel* kernel = CKernel::instance();  // this thread is the UI thread
    // The suite can be set up more than once in a process, but the service is created and
    // registered only the first time.
    if (!g_room) {
        g_room = new RoomService;  // lives as long as the process, like the program's
        ASSERT_TRUE(kernel->RegisterService(static_cast<IRoomService*>(g_room)));
        // The kernel and the room end after the last test: no worker of the kernel may
        // still run when the program ends.
        AtEndOfTests([] {
            // Stop comes before destroy so that the workers have ended before the kernel goes.
            CKernel::instance()->Stop();
            CKernel::destroy();
            g_room = nullptr;
        });
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kOwnerClass;
    ::RegisterClassW(&wc);
}

void AgendaWindowTest::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
    g_sent.clear();
    g_room->reset();
    owner = ::CreateWindowExW(0, kOwnerClass, L"meeting", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
}

void AgendaWindowTest::TearDown()
{
    // Messages still queued for the owner are delivered while it exists; the second pump handles
    // what its destruction leaves behind.
    UiTest::PumpPending();
    if (owner)
        ::DestroyWindow(owner);
    UiTest::PumpPending();
}

IRoomService* AgendaWindowTest::Room()
{
    return g_room;
}

std::vector<Sent>& AgendaWindowTest::SentToOwner()
{
    return g_sent;
}

void AgendaWindowTest::SetAgenda(std::vector<json> periods, const std::string& periodId,
                                 const std::string& speakerId)
{
    json data = {{"defaultSelectedPeriodId", periodId},
                 {"defaultSelectedSpeakerId", speakerId},
                 {"date", "2022-06-30 08:00:00"},
                 {"periodList", periods}};
    AgendaInfo& info = g_room->getAgendaInfo();
    // Applying a reply appends periods and dates, so without this a second call in one test would
    // show both agendas.
    info.clearSelection();
    // The date above is readable, so the clock passed here is not used for it.
    ApplyAgendaSelectorReply(ReadAgendaSelectorReply(data, time(nullptr)), &info);
}

// A failed ASSERT leaves only this function, not the calling test, which then carries on with an
// unopened window.
void AgendaWindowTest::Open(TestAgenda& window)
{
    ASSERT_NE(window.CreateNativeWindow(owner, L"Agenda", 0x96C80000, 0x108), nullptr);
    window.CenterOnOwner();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return window.Painted(); }, 10000));
    Settle(window);
}

// Handling messages and painting can each cause more of the other, so a few rounds are run.
// RDW_UPDATENOW paints before the call returns.
void AgendaWindowTest::Settle(TestAgenda& window)
{
    for (int i = 0; i < 3; ++i) {
        UiTest::PumpPending();
        ::RedrawWindow(window.GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    UiTest::PumpPending();
}

void AgendaWindowTest::Click(TestAgenda& window, SkinUI::CControlUI* control)
{
    ASSERT_NE(control, nullptr);
    const RECT rc = control->GetBounds();
    // The centre in client coordinates: edges at 100 and 300 give 200.
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    HWND hwnd = window.GetWindowHandle();
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
    Settle(window);
}

void AgendaWindowTest::Wheel(TestAgenda& window, SkinUI::CControlUI* control, int delta)
{
    ASSERT_NE(control, nullptr);
    const RECT rc = control->GetBounds();
    // The point serves twice: mouse moves take client coordinates, but WM_MOUSEWHEEL takes screen
    // coordinates, so it is converted between the two messages. A negative delta turns the wheel
    // towards the user.
    POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    HWND hwnd = window.GetWindowHandle();
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    ::ClientToScreen(hwnd, &pt);
    ::SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(pt.x, pt.y));
    Settle(window);
}

UiTest::Pixels AgendaWindowTest::Capture(TestAgenda& window)
{
    // Brings the offscreen bitmap up to date before it is copied.
    Settle(window);
    return UiTest::Pixels::FromBitmap(window.Manager().GetOffscreenBitmap());
}

void AgendaWindowTest::SavePicture(const UiTest::Pixels& picture, const std::wstring& name)
{
    std::vector<DWORD> argb;
    argb.reserve(static_cast<size_t>(picture.Width()) * picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        // Row by row from the top, with alpha forced to opaque: 0x013399 becomes 0xFF013399.
        for (int x = 0; x < picture.Width(); ++x)
            argb.push_back(0xFF000000u | picture.At(x, y));
    }
    std::vector<unsigned char> png = UiTest::MakePng(picture.Width(), picture.Height(), argb);
    // Binary mode matters, as text mode would write each 0x0A byte as two and spoil the PNG.
    FILE* file = _wfopen((WindowsBaseTest::PictureFolder() + name).c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(png.data(), 1, png.size(), file);
    fclose(file);
}

}  // namespace AgendaTest
