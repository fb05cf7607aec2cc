// The countdown overlay window: its class, skin, scaling, timers and the hand-off of
// pipe messages. The object lives on WinMain's stack; everything here runs on the UI
// thread (the pipe listener only fills the window's inbox and wakes it). Display:
// CountdownDisplay.cpp; placement and watchdog: CountdownPlacement.cpp.
#include "countdown_overlay/CountdownUI.h"

#include <windowsx.h>

#include <memory>
#include <new>
#include <vector>

#include "countdown_overlay/CountdownMessages.h"
#include "countdown_overlay/CountdownPipeProtocol.h"
#include "countdown_overlay/PipeListener.h"
#include "kernel/AppMessages.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CRichEditUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/UserPresence.h"
#include "utils/UserAwayEvent.h"

using namespace SkinUI;

namespace {

// Created hidden: the watchdog shows it once it is placed (a window created visible
// shows itself at the default place before anything has placed it). Never activated
// (a click, a drag, the window before it in the Z order going away): the meeting's
// windows keep the keyboard.
constexpr DWORD kOverlayStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kOverlayExStyle = WS_EX_TOPMOST | WS_EX_WINDOWEDGE | WS_EX_NOACTIVATE;

}  // namespace

CountdownUI::CountdownUI(HWND mainWindow, float scale, bool minus, int remindSeconds)
    : mainWindow(mainWindow), minus(minus), remindSeconds(remindSeconds), m_pipeName(kCountdownPipeName)
{
    m_state.overlayScale = scale;
}

LPCWSTR CountdownUI::GetWndClassName() const { return L"VelmoraCountdown"; }
CUiString CountdownUI::GetSkinDirectory() { return CUiString(L""); }
CUiString CountdownUI::GetLayoutFileName() { return CUiString(L"skin/countdown_ui.xml"); }
SkinSourceKind CountdownUI::GetSkinSourceKind() { return SkinSourceKind::ZipResource; }
CUiString CountdownUI::GetSkinZipName() { return CUiString(L""); }
CUiResId CountdownUI::GetSkinResourceId() { return CUiResId(101); }

HWND CountdownUI::Create()
{
    return CreateNativeWindow(nullptr, L"倒计时", kOverlayStyle, kOverlayExStyle);
}

LRESULT CountdownUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HandleDrag(message, wParam))
        return 0;
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        // Not handed on to the default handling: it would give this window the focus.
        PassActivationOn(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    // Nothing thrown here may leave the window procedure.
    try {
        if (message == WM_TIMER) {
            if (wParam == kCountTimerId) {
                CountTick();
            } else if (wParam == kBlinkTimerId) {
                ToggleBlink();
            } else if (wParam == kWatchdogTimerId) {
                OnWatchdogTick();
            }
        } else if (message == WM_COUNTDOWN_PIPE_WAKE) {
            TakePipeMessages();
            return 0;
        }
    } catch (const std::exception&) {
        // Out of memory while handling one message: that message is lost, the
        // overlay goes on.
    }
    return WindowImplBase::ProcessMessage(message, wParam, lParam);
}

void CountdownUI::OnFinalMessage(HWND) { ::PostQuitMessage(0); }

// The wake carries nothing: whoever posts it, only what the listener put in the inbox
// is handled, in the order it came.
void CountdownUI::TakePipeMessages()
{
    if (!m_inbox)
        return;
    const PipeInbox::Batch batch = m_inbox->Take();
    for (const std::string& text : batch.texts)
        HandlePipeMessage(text);
    if (batch.ended) {
        // The pipe cannot be served (another overlay holds its name): this one ends.
        StopCountTimers();
        RequestClose(1);
    }
}

void CountdownUI::InitWindow()
{
    labelMin1 = m_manager.FindControlByName(L"label_min1");
    labelMin2 = m_manager.FindControlByName(L"label_min2");
    labelSec1 = m_manager.FindControlByName(L"label_sec1");
    labelSec2 = m_manager.FindControlByName(L"label_sec2");
    box = m_manager.FindControlByName(L"box");
    // A click takes neither activation nor the keyboard.
    m_manager.SetNoActivate(true);

    // No task-bar button: the window is created without the tool-window style.
    const LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, exStyle ^ WS_EX_TOOLWINDOW);

    // Scaled before it is ever placed or shown: the watchdog places it by its width, and
    // a window that is never shown gets no paint (so no "windowinit") before it is. The
    // skin is laid out at the window's size first, so that floating controls have their
    // places to scale.
    if (CControlUI* root = m_manager.GetRootControl()) {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        root->SetBounds(client, false);
    }
    ScaleControlsByClass();

    if (!m_pipeName.empty()) {
        m_inbox = std::make_shared<PipeInbox>(m_hWnd);
        StartPipeListener(m_inbox, m_pipeName);
    }
    // The window stays hidden: only the watchdog shows it, placed, without activation.
    ::SetTimer(m_hWnd, kWatchdogTimerId, 500, nullptr);
}

LRESULT CountdownUI::HandleDefaultKey(WPARAM key)
{
    if (key == VK_ESCAPE)
        return 0;  // the overlay is closed by its watchdog only
    return WindowImplBase::HandleDefaultKey(key);
}

LRESULT CountdownUI::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    StopCountTimers();
    return WindowImplBase::OnWmClose(message, wParam, lParam, handled);
}

// The overlay is started once per meeting: Alt+F4 or its window menu's Close would end
// it for the rest of the meeting. Only a WM_CLOSE ends it (its watchdog, "quit", the
// launcher replacing an overlay of an earlier meeting).
LRESULT CountdownUI::OnWmSysCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        handled = TRUE;
        return 0;
    }
    return WindowImplBase::OnWmSysCommand(message, wParam, lParam, handled);
}

namespace {

bool CanTakeActivation(HWND window, HWND overlay)
{
    if (!window || window == overlay || !::IsWindow(window) || !::IsWindowVisible(window) ||
        !::IsWindowEnabled(window))
        return false;
    return !(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) &&
           !(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
}

DWORD ProcessOf(HWND window)
{
    DWORD pid = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &pid);
    return pid;
}

}  // namespace

bool CountdownUI::UserInAnotherProgram()
{
    return SkinUI::UserPresence::SharedAway(kUserAwayName);
}

// The system may activate the overlay all the same (Wine activates the next window in
// the Z order when the active one goes, whatever its style; Windows passes over a window
// that takes no activation): the activation goes on at once, without the keyboard (kept,
// it would give the overlay the display's keyboard). While the user is in the program,
// to the window it came from, else to the meeting window, else to the next window below
// the overlay that can take it. While the user is in another program (the state the
// program's processes share), where Windows would have given it: to the next window
// below the overlay that can take it and is none of the meeting's program (the window
// the user was in last stands first there), else to nobody (the desktop window, which
// Wine makes the foreground one when the display's keyboard goes to a window that is
// none of its). The meeting's program waits for the user: a window of it activated from
// here would take the keyboard from the program the user is in, and the meeting's
// program would take that for the user's return.
void CountdownUI::PassActivationOn(HWND previous)
{
    if (m_passingActivation)
        return;
    m_passingActivation = true;
    const bool away = UserInAnotherProgram();
    const DWORD meetingProgram = away ? ProcessOf(mainWindow) : 0;
    HWND to = nullptr;
    if (!away) {
        to = CanTakeActivation(previous, m_hWnd) ? previous : nullptr;
        if (!to && CanTakeActivation(mainWindow, m_hWnd))
            to = mainWindow;
    }
    for (HWND next = ::GetWindow(m_hWnd, GW_HWNDNEXT); !to && next; next = ::GetWindow(next, GW_HWNDNEXT)) {
        if (CanTakeActivation(next, m_hWnd) && !(meetingProgram && ProcessOf(next) == meetingProgram))
            to = next;
    }
    if (to)
        ::SetForegroundWindow(to);
    else if (away)
        ::SetForegroundWindow(::GetDesktopWindow());
    m_passingActivation = false;
}

// Dragged by hand: the system's move loop activates the window it moves. A press
// anywhere (all of it is caption) takes the mouse; the window follows the pointer,
// without activation, until the button goes up or the capture is lost.
bool CountdownUI::HandleDrag(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN: {
        if (wParam != HTCAPTION)
            return false;
        const DWORD at = ::GetMessagePos();
        RECT rc = {};
        ::GetWindowRect(m_hWnd, &rc);
        m_dragOffset = POINT{GET_X_LPARAM(at) - rc.left, GET_Y_LPARAM(at) - rc.top};
        m_dragging = true;
        ::SetCapture(m_hWnd);
        return true;
    }
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        if (!m_dragging)
            return false;
        const bool held = message == WM_MOUSEMOVE ? (wParam & MK_LBUTTON) != 0 : ::GetKeyState(VK_LBUTTON) < 0;
        if (!held) {
            // The button went up where the overlay did not hear it.
            m_dragging = false;
            ::ReleaseCapture();
            return true;
        }
        const DWORD at = ::GetMessagePos();
        ::SetWindowPos(m_hWnd, nullptr, GET_X_LPARAM(at) - m_dragOffset.x, GET_Y_LPARAM(at) - m_dragOffset.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        if (!m_dragging)
            return false;
        m_dragging = false;
        ::ReleaseCapture();
        return true;
    case WM_CAPTURECHANGED:
        m_dragging = false;
        return false;
    default:
        return false;
    }
}

// The whole client area is caption: the overlay can be dragged anywhere.
LRESULT CountdownUI::OnWmNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    RECT caption = m_manager.GetCaptionArea();
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    if (caption.bottom == -1)
        caption.bottom = client.bottom;
    if (pt.x >= client.left && pt.x < client.right && pt.y >= caption.top && pt.y < caption.bottom)
        return HTCAPTION;
    return WindowImplBase::OnWmNcHitTest(message, wParam, lParam, handled);
}

// Nothing to do on any notification: the window is scaled as it is created, and
// "windowinit" comes with the first paint after the watchdog has shown it (hiding or
// scaling it then would undo that show).
void CountdownUI::Notify(tagTNotifyUI&) {}

// ---- Scaling ---------------------------------------------------------------------

namespace {

int Scaled(int value, float scale) { return static_cast<int>(static_cast<float>(value) * scale); }

RECT Scaled(RECT rc, float scale)
{
    return RECT{Scaled(rc.left, scale), Scaled(rc.top, scale), Scaled(rc.right, scale), Scaled(rc.bottom, scale)};
}

std::vector<CControlUI*> ControlsOfClass(CSkinManager& manager, LPCWSTR word)
{
    std::vector<CControlUI*> found;
    if (!manager.GetRootControl())
        return found;
    CUiPtrArray* list = manager.CollectControlsOfClass(manager.GetRootControl(), word);
    for (int i = 0; list && i < list->GetSize(); ++i)
        found.push_back(static_cast<CControlUI*>(list->GetAt(i)));
    return found;
}

// A floating control is moved and sized; one in the layout flow has its padding scaled.
void ScalePosition(CControlUI* control, const RECT& bounds, float scale)
{
    if (control->IsFloat())
        control->SetBounds(Scaled(bounds, scale), true);
    else
        control->SetPadding(Scaled(control->GetPadding(), scale));
}

}  // namespace

// Font ids are size x 10 + style digit: the scaled size keeps the style digit and the
// old entry's face and flags, as a font of this window.
void CountdownUI::ScaleFont(CControlUI*, int& font)
{
    if (font < 0)
        return;  // the default font keeps its size
    const float scale = m_state.overlayScale;
    const int size = font / 10;
    const int style = font % 10;
    const int newSize = Scaled(size, scale);
    const int newId = newSize * 10 + style;
    TUiFont* entry = m_manager.GetFontEntry(font);
    if (!entry)
        return;
    const CUiString face = entry->faceName;
    m_manager.CreateFontEntry(newId, face.GetData(), newSize, entry->bold, entry->underline, entry->italic, false);
    font = newId;
}

void CountdownUI::ScaleControlsByClass()
{
    const float scale = m_state.overlayScale;

    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, Scaled(window.right - window.left, scale),
                   Scaled(window.bottom - window.top, scale), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);

    for (LPCWSTR word : {L"Container", L"VerticalLayout", L"HorizontalLayout", L"List", L"ListContainerElement"}) {
        for (CControlUI* control : ControlsOfClass(m_manager, word)) {
            ScalePosition(control, control->GetBounds(), scale);
            auto* container = dynamic_cast<CContainerUI*>(control);
            if (container)
                container->SetInset(Scaled(container->GetInset(), scale));
            const RECT border = Scaled(control->GetBorderSides(), scale);
            control->SetBorderSides(border.left, border.top, border.right, border.bottom);
            control->SetFixedWidth(Scaled(control->GetFixedWidth(), scale));
            control->SetFixedHeight(Scaled(control->GetFixedHeight(), scale));
            if (container)
                container->SetChildPadding(Scaled(container->GetChildPadding(), scale));
        }
    }
    for (CControlUI* control : ControlsOfClass(m_manager, L"Control")) {
        ScalePosition(control, control->GetBounds(), scale);
        const float width = static_cast<float>(control->GetFixedWidth()) * scale;
        const float height = static_cast<float>(control->GetFixedHeight()) * scale;
        control->SetFixedWidth(width < 1.0f ? 1 : static_cast<int>(width));
        control->SetFixedHeight(height < 1.0f ? 1 : static_cast<int>(height));
    }
    // A rich edit is scaled as a label, with its own text padding and font.
    for (CControlUI* control : ControlsOfClass(m_manager, L"RichEdit")) {
        auto* edit = dynamic_cast<CRichEditUI*>(control);
        if (edit)
            edit->SetTextPadding(Scaled(edit->GetTextPadding(), scale));
        control->SetFixedWidth(Scaled(control->GetFixedWidth(), scale));
        control->SetFixedHeight(Scaled(control->GetFixedHeight(), scale));
        ScalePosition(control, control->GetRelativeBounds(), scale);
        if (edit) {
            int font = edit->GetFont();
            ScaleFont(control, font);
            edit->SetFont(font);
        }
    }
    for (LPCWSTR word : {L"Edit", L"Text", L"Label", L"Button", L"Option", L"CheckBox"}) {
        for (CControlUI* control : ControlsOfClass(m_manager, word)) {
            auto* label = dynamic_cast<CLabelUI*>(control);
            if (label)
                label->SetTextPadding(Scaled(label->GetTextPadding(), scale));
            control->SetFixedWidth(Scaled(control->GetFixedWidth(), scale));
            control->SetFixedHeight(Scaled(control->GetFixedHeight(), scale));
            ScalePosition(control, control->GetRelativeBounds(), scale);
            if (label) {
                int font = label->GetFont();
                ScaleFont(control, font);
                label->SetFont(font);
            }
        }
    }
}
