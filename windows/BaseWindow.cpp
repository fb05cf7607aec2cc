// BaseWindow: what every top-level window of the program shares: skin source, drop
// shadow, Escape as the window's Cancel, caption dragging and text translation (scaling lives in
// BaseWindowScale.cpp). Owned by whoever creates the window (a caller's stack for
// modal boxes, the owner for child windows, itself for the login window). UI thread only.
#include "windows/BaseWindow.h"

#include <climits>
#include <cwctype>

#include <nlohmann/json.hpp>

#include "ui_framework/core/CControlUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace SkinUI;

BaseWindow::BaseWindow() = default;

// The shadow member goes after this body: it closes its window then.
BaseWindow::~BaseWindow()
{
    m_manager.RemoveNotifyReceiver(&m_typingWatch);
}

void BaseWindow::TypingWatch::Notify(tagTNotifyUI& msg)
{
    if (msg.pSender && msg.sType == L"textchanged" && wcscmp(msg.pSender->GetClassTag(), L"Edit") == 0)
        m_typed.insert(msg.pSender);
}

void BaseWindow::SetShadow(bool withShadow, bool shownAtStart)
{
    hasShadow = withShadow;
    shadowShown = shownAtStart;
}

void BaseWindow::ShowShadow(bool show)
{
    if (!hasShadow)
        return;
    // Size 0 leaves a transparent shadow window: nothing shows.
    shadow.SetShadowSize(show ? 10 : 0);
}

CUiString BaseWindow::GetSkinDirectory()
{
    return CUiString();
}

SkinSourceKind BaseWindow::GetSkinSourceKind()
{
    return SkinSourceKind::ZipResource;
}

CUiString BaseWindow::GetSkinZipName()
{
    return CUiString();
}

CUiResId BaseWindow::GetSkinResourceId()
{
    return CUiResId(130u);
}

// The framework hands the keyboard to the first tab stop at the first paint; a focus
// given before that (here: none) drops that move. A key pressed as the window appears
// then presses nothing, while Tab still starts at the first tab stop. Message boxes keep
// the move: their first button is their safe answer.
void BaseWindow::OpenWithoutFocus()
{
    m_manager.SetFocusControl(nullptr, false);
}

// Escape is the window's Cancel: it presses the control the window named for it (a
// box's Cancel, a dialog's close button) as a click would, when that control is shown
// and enabled. A window without one, or whose Cancel cannot be pressed now, keeps
// Escape: nothing closes.
LRESULT BaseWindow::HandleDefaultKey(WPARAM key)
{
    if (key == VK_ESCAPE)
        return escapeControl && escapeControl->Trigger() ? 1 : 0;
    return WindowImplBase::HandleDefaultKey(key);
}

void BaseWindow::SetEscapeControl(CControlUI* control)
{
    escapeControl = control;
}

namespace {
struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindRunningOwned(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<OwnedSearch*>(lParam);
    if (::GetWindow(hwnd, GW_OWNER) == search->owner && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible, enabled window that `owner` owns: the modal box that disabled it.
HWND RunningModalWindow(HWND owner)
{
    OwnedSearch search = {owner, nullptr};
    ::EnumThreadWindows(::GetWindowThreadProcessId(owner, nullptr), FindRunningOwned,
                        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Ends a box as its Cancel would, from its own loop: a system box (a dialog) hears its
// Cancel button; the program's own boxes take a close as their Cancel.
void EndAsCancel(HWND box)
{
    wchar_t name[16] = {};
    ::GetClassNameW(box, name, 16);
    if (wcscmp(name, L"#32770") == 0) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, IDCANCEL)));
    } else {
        ::PostMessageW(box, WM_CLOSE, 0, 0);
    }
}

// The program's own modal windows that run now (RunAsBox), the last begun last. UI
// thread only.
std::vector<HWND>& RunningBoxes()
{
    static std::vector<HWND> boxes;
    return boxes;
}

BOOL CALLBACK FindShownSystemBox(HWND hwnd, LPARAM lParam)
{
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    if (wcscmp(name, L"#32770") == 0 && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A box of this thread that runs now, the one a close ends first: a system box (its
// caller waits for nothing but the answer), else the program's own modal window begun
// last (a box opened from inside the agenda or the contact window ends before them,
// whose handlers wait on it). A system box that has ended is hidden until its loop has
// returned: it no longer counts.
HWND RunningBoxOfThread()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindShownSystemBox, reinterpret_cast<LPARAM>(&found));
    if (found)
        return found;
    const std::vector<HWND>& boxes = RunningBoxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (::IsWindow(*it))
            return *it;
    return nullptr;
}

// Rounds a close may wait for a box that does not end (a box of a box ends first).
constexpr int kCloseRoundsForABox = 20;
}  // namespace

UINT BaseWindow::RunAsBox()
{
    const HWND box = m_hWnd;
    RunningBoxes().push_back(box);
    // The window may be gone with its object when the loop returns: only the handle is used.
    const UINT result = RunModal();
    std::vector<HWND>& boxes = RunningBoxes();
    for (auto it = boxes.end(); it != boxes.begin();) {
        --it;
        if (*it == box) {
            boxes.erase(it);
            break;
        }
    }
    return result;
}

void BaseWindow::CloseWaitsForEveryBox()
{
    closeWaitsForEveryBox = true;
}

// While a box runs modally, a handler waits in the box's loop: closing now would free
// the window under that handler. The box is ended as its Cancel would end it, and the
// close is asked again behind that: it comes once the box's loop has ended and its
// handler has gone on with the Cancel (a handler that opens another box meets the same
// again). A window closes so when a box it owns runs (it is disabled meanwhile); a
// window whose close waits for every box (CloseWaitsForEveryBox) when any box of the
// program runs, whoever owns it and whether or not the window shows.
// WM_CLOSE arrives so from the task bar, from Alt+F4 or posted by code.
LRESULT BaseWindow::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    HWND box = nullptr;
    if (m_hWnd && closeWaitsForEveryBox)
        box = RunningBoxOfThread();
    else if (m_hWnd && !::IsWindowEnabled(m_hWnd))
        box = RunningModalWindow(m_hWnd);
    if (box) {
        handled = TRUE;
        closeRoundsForBox = box == boxEndedForClose ? closeRoundsForBox + 1 : 0;
        if (closeRoundsForBox == 0)
            EndAsCancel(box);
        if (closeRoundsForBox < kCloseRoundsForABox) {
            boxEndedForClose = box;
            ::PostMessageW(m_hWnd, WM_CLOSE, wParam, lParam);
            return 0;
        }
        // A box that outlives every round keeps its window: the close is dropped (a later
        // close tries again from the start).
        boxEndedForClose = nullptr;
        closeRoundsForBox = 0;
        OnCloseDropped();
        return 0;
    }
    boxEndedForClose = nullptr;
    closeRoundsForBox = 0;
    return WindowImplBase::OnWmClose(message, wParam, lParam, handled);
}

void BaseWindow::OnCloseDropped() {}

bool BaseWindow::IsLeftPress(UINT message, LPARAM lParam, CControlUI*& pressed)
{
    pressed = nullptr;
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        pressed = m_manager.FindControlAt(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return true;
    }
    return message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK;
}

LRESULT BaseWindow::PassToNative(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

LRESULT BaseWindow::OnWmNcActivate(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return PassToNative(message, wParam, lParam);
}

LRESULT BaseWindow::OnWmNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return PassToNative(message, wParam, lParam);
}

LRESULT BaseWindow::OnWmNcPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    TranslateControls();
    return PassToNative(message, wParam, lParam);
}

LRESULT BaseWindow::OnWmNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    RECT caption = m_manager.GetCaptionArea();
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(m_hWnd, &pt);
    if (caption.bottom == -1)
        caption.bottom = client.bottom;
    const bool inBand = pt.x >= client.left && pt.x < client.right && pt.y >= caption.top && pt.y < caption.bottom;
    if (inBand && IsDragSurface(m_manager.FindControlAt(pt)))
        return HTCAPTION;
    LRESULT answer = WindowImplBase::OnWmNcHitTest(message, wParam, lParam, handled);
    // Buttons, edits, options and every other control in the band stay clickable.
    if (inBand && answer == HTCAPTION)
        return HTCLIENT;
    return answer;
}

bool BaseWindow::IsDragSurface(CControlUI* control)
{
    if (!control)
        return false;
    std::wstring tag = control->GetClassTag();
    for (wchar_t& ch : tag)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return tag == L"horizontallayout" || tag == L"verticallayout" || tag == L"text" || tag == L"label";
}

LRESULT BaseWindow::OnWmCreate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // A new load reads the language keys again, and has no typed edits yet.
    m_textIdsLoaded = false;
    m_textIds.clear();
    m_typedEdits.clear();
    if (hasShadow) {
        LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
        style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
        shadow.Attach(m_hWnd);
        shadow.SetShadowColor(0xFFCCCCCC);  // only the low 24 bits count
        shadow.SetShadowSize(10);
        shadow.SetShadowOffset(0, 0);
        shadow.SetShadowSharpness(20);
        ShowShadow(shadowShown);
    }
    const LRESULT result = WindowImplBase::OnWmCreate(message, wParam, lParam, handled);
    m_manager.RemoveNotifyReceiver(&m_typingWatch);
    m_manager.AddNotifyReceiver(&m_typingWatch);
    return result;
}

const std::map<std::string, int>& BaseWindow::TextIds()
{
    if (m_textIdsLoaded)
        return m_textIds;
    m_textIdsLoaded = true;
    try {
        nlohmann::json ids = Utility::loadJsonFile(Utility::getLanguageDir() + "txt_id.json");
        if (ids.is_object()) {
            for (auto it = ids.begin(); it != ids.end(); ++it) {
                // A value that is not a whole number leaves its texts as they are.
                if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() <= INT_MAX)
                    m_textIds[it.key()] = static_cast<int>(it->get<long long>());
            }
        }
    } catch (...) {
        m_textIds.clear();
    }
    return m_textIds;
}

void BaseWindow::TranslateControls()
{
    static const wchar_t* const kClasses[] = {L"Label", L"Edit", L"Text", L"Button", L"Option", L"CheckBox",
                                              L"RichEdit"};
    for (const wchar_t* word : kClasses) {
        const bool edits = wcscmp(word, L"Edit") == 0;
        for (CControlUI* control : FindControlsOfClass(word)) {
            if (edits && m_typedEdits.count(control))
                continue;
            TranslateText(control);
        }
    }
}

void BaseWindow::TranslateText(CControlUI* control)
{
    if (!control)
        return;
    std::wstring text = control->GetText().GetData();
    const size_t open = text.find(L"%[");
    const size_t close = text.find(L']');
    if (open == std::wstring::npos || close == std::wstring::npos)
        return;
    // The text is expected to begin with "%[": the key runs from its third character.
    if (close < 2)
        return;
    const std::string key = WideToUtf8(text.substr(2, close - 2));
    const auto& ids = TextIds();
    auto it = ids.find(key);
    if (it == ids.end())
        return;
    wchar_t placeholder[32] = {};
    swprintf(placeholder, 32, L"%%{%d}", it->second);
    control->SetText(placeholder);
}

std::vector<CControlUI*> BaseWindow::FindControlsOfClass(LPCWSTR classWord)
{
    return ControlsOfClassBelow(m_manager.GetRootControl(), classWord);
}

std::vector<CControlUI*> BaseWindow::ControlsOfClassBelow(CControlUI* top, LPCWSTR classWord)
{
    std::vector<CControlUI*> found;
    if (!top)
        return found;
    CUiPtrArray* list = m_manager.CollectControlsOfClass(top, classWord);
    if (!list)
        return found;
    for (int i = 0; i < list->GetSize(); ++i)
        found.push_back(static_cast<CControlUI*>(list->GetAt(i)));
    return found;
}
