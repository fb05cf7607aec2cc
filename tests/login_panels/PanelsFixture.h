#pragma once
// The login window with its settings panel and history drop-down made (both come
// from the message the window posts itself at start-up), and what the panel tests
// share: real clicks on a window's controls, the system message boxes of this
// thread, and pictures left to be looked at.
#include <windows.h>

#include <string>

#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "windows/BaseWindow.h"

class EditComboxUI;
class LoginSettingUI;

namespace PanelsTest {

// The login window with a scale of the test's own: the test screen holds the
// 650 x 820 window only up to a factor of 1080 / 820.
class ScaledLogin : public LoginTest::TestLogin {
public:
    void PinScale(float factor) { scale = factor; }
};

class PanelsFixture : public LoginTest::LoginFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the login window and waits for its panel and drop-down.
    bool OpenWithPanels(LoginTest::TestLogin* window = nullptr);
    // Opens it with its panels as after the key reply (the phone page offered, with a code
    // address it may use): the form can be used.
    bool OpenReady(LoginTest::TestLogin* window = nullptr);
    LoginSettingUI* Panel() const;
    EditComboxUI* Combo() const;
    // A control of the settings panel or of the drop-down.
    SkinUI::CControlUI* InPanel(const wchar_t* name) const;
    // Shows the panel (the gear selected) and waits for its first paint.
    bool ShowPanel();
    // Shows the drop-down (the arrow selected) and waits for its first paint.
    bool ShowCombo();
};

// The window is painted (its layout is done) and nothing of it waits to be drawn.
bool Painted(BaseWindow* window);
// A press and release in the middle of `control` of `window`, as the mouse gives them.
void ClickControl(BaseWindow* window, SkinUI::CControlUI* control);
// The newest visible window of this thread whose class is `className`, or null.
HWND FindThreadWindow(const wchar_t* className);
// The contact window shows, painted, as the newest skinned window of this thread.
bool ContactWindowShown();
// A press and release in the middle of the control `name` of the newest skinned window
// of this thread, posted as the mouse gives them; fails the running test when it has none.
void PostClickInTopWindow(const wchar_t* name);
// The newest visible system message box (class "#32770") of this thread, or null.
HWND FindSystemBox();
// The text a system message box shows.
std::wstring SystemBoxText(HWND box);
// Leaves `shot` as a PNG in the test's "pictures" folder.
void SavePicture(const UiTest::Pixels& shot, const std::wstring& name);
// Every one-line text shown in `manager`'s tree (captions, prompts, rows) fits the
// room its control gives it; returns how many were measured.
int ExpectShownTextsFit(SkinUI::CSkinManager& manager);

}  // namespace PanelsTest
