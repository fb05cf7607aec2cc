/*
 * Opens the login window for the panel tests, brings up its settings panel and history drop-down,
 * and feeds them mouse messages. OpenWithPanels comes first, since the other fixture helpers work
 * on the panel and drop-down it waits for; ShowPanel or ShowCombo then makes one visible and
 * painted, so that its controls have bounds to click. Waiting is done by pumping this thread's
 * messages until a condition holds. The free functions look up windows of the calling thread, so
 * they must run on the UI thread.
 */
#include "tests/login_panels/PanelsFixture.h"

#include <thread>

#include <nlohmann/json.hpp>

#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginSettingUI.h"

namespace PanelsTest {

void PanelsFixture::SetUp()
{
    LoginFixture::SetUp();
    // Set before any window opens; a test that wants another value writes it between here and its
    // own call to open.
    Utility::setValue<bool>("IsBroadcast", false);
    Utility::setValue<bool>("IsOpenLogin", false);
    version->downloading = false;
    version->getVersionInfo().declined = false;
}

void PanelsFixture::TearDown()
{
    LoginFixture::TearDown();
    // A panel cut loose from its login window frees itself from the UI task queue.
    Pump([] { return false; }, 50);
}

// A null window leaves the choice of login window to the base fixture's Open().
bool PanelsFixture::OpenWithPanels(LoginTest::TestLogin* window)
{
    if (!(window ? Open(window) : Open()))
        return false;
    return Pump([this] { return login->GetLoginSettingWindow() && login->GetHistoryCombo(); }, 10000);
}

bool PanelsFixture::OpenReady(LoginTest::TestLogin* window)
{
    if (!OpenWithPanels(window))
        return false;
    // The reply is fired from a second thread, and join keeps this one blocked until Fire has
    // returned: a handler that waited for the UI thread here would hang. What the handlers leave
    // for this thread is done in the Pump below.
    std::thread([] {
        nlohmann::json reply = {{"code", "0"}, {"PhoneUri", "https://x/"}, {"IsOpenPhoneLogin", "1"}};
        room->zoomKeyResultEvent.Fire(&reply);
    }).join();
    return Pump([this] { return login->Find(L"btn_join")->IsEnabled() && login->Find(L"opt_phone")->IsVisible(); },
                60000);
}

LoginSettingUI* PanelsFixture::Panel() const
{
    return login ? login->GetLoginSettingWindow() : nullptr;
}

EditComboxUI* PanelsFixture::Combo() const
{
    return login ? login->GetHistoryCombo() : nullptr;
}

// The panel is searched first, so a name present in both gives the panel's control.
SkinUI::CControlUI* PanelsFixture::InPanel(const wchar_t* name) const
{
    if (SkinUI::CControlUI* control = Panel() ? Panel()->GetManager().FindControlByName(name) : nullptr)
        return control;
    return Combo() ? Combo()->GetManager().FindControlByName(name) : nullptr;
}

bool PanelsFixture::ShowPanel()
{
    auto* gear = login->FindAs<SkinUI::COptionUI>(L"check_setting");
    if (!gear || !Panel())
        return false;
    gear->Select(true, true);
    return Pump([this] { return ::IsWindowVisible(Panel()->GetWindowHandle()) && Painted(Panel()); }, 10000);
}

bool PanelsFixture::ShowCombo()
{
    auto* arrow = login->FindAs<SkinUI::COptionUI>(L"edit_arrow");
    if (!arrow || !Combo())
        return false;
    arrow->Select(true, true);
    return Pump([this] { return ::IsWindowVisible(Combo()->GetWindowHandle()) && Painted(Combo()); }, 10000);
}

bool Painted(BaseWindow* window)
{
    // The bitmap exists only after a paint, and IsInPaint rules out a check made from inside one.
    // GetUpdateRect with FALSE only asks, leaving the pending region as it is.
    return window && window->GetManager().GetOffscreenBitmap() != nullptr && !window->GetManager().IsInPaint() &&
           !::GetUpdateRect(window->GetWindowHandle(), nullptr, FALSE);
}

void ClickControl(BaseWindow* window, SkinUI::CControlUI* control)
{
    ASSERT_NE(window, nullptr);
    ASSERT_NE(control, nullptr);
    const RECT rc = control->GetBounds();
    // Bounds of 10 to 51 across and 20 to 40 down give the point (30, 30).
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // Kept before the press, because `window` itself may no longer be usable after it.
    const HWND hwnd = window->GetWindowHandle();
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The window may be gone once the press is handled.
    if (::IsWindow(hwnd))
        ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

namespace {
struct ClassSearch {
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindOfClass(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<ClassSearch*>(lParam);
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    if (wcscmp(name, search->className) == 0 && ::IsWindowVisible(hwnd))
        search->found = hwnd;
    // The enumeration goes on after a match, so of two matching windows the one enumerated later
    // is returned.
    return TRUE;
}
}  // namespace

HWND FindThreadWindow(const wchar_t* className)
{
    ClassSearch search = {className, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool ContactWindowShown()
{
    const HWND contact = FindThreadWindow(L"dialog");
    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
    return contact && top && top->GetHostWindow() == contact && top->GetOffscreenBitmap() != nullptr;
}

void PostClickInTopWindow(const wchar_t* name)
{
    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
    SkinUI::CControlUI* control = top ? top->FindControlByName(name) : nullptr;
    ASSERT_NE(control, nullptr) << "the newest window has no control " << name;
    const RECT rc = control->GetBounds();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // Posting returns before the press is handled, so a modal box it opens does not hold up the
    // caller.
    const HWND window = top->GetHostWindow();
    ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

HWND FindSystemBox()
{
    return FindThreadWindow(L"#32770");
}

// Text beyond 511 characters is cut, and a box without that control gives an empty string.
std::wstring SystemBoxText(HWND box)
{
    // The box's text is its static control 0xFFFF.
    wchar_t text[512] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 512);
    return text;
}

void SavePicture(const UiTest::Pixels& shot, const std::wstring& name)
{
    EXPECT_TRUE(shot.SavePng(WindowsBaseTest::PictureFolder() + name));
}

int ExpectShownTextsFit(SkinUI::CSkinManager& manager)
{
    return UiTest::ExpectShownTextsFit(manager, [](const std::wstring& text) { return Utility::translate(text); });
}


}  // namespace PanelsTest
