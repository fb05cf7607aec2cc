// WorkPanel: keeps the meeting's content panel clear of the companion's web panel.
//
// The SDK places its panel over and over (often with the same rectangle, and with
// move-only or size-only changes). The work panel remembers the rectangle the SDK asked
// for and always derives the panel's place from it, so a repeated change, or a change
// that carries the already shifted place, never shifts the panel twice.
#include "meeting/WorkPanel.h"

#include <algorithm>

#include "meeting/WebWindow.h"

namespace {

int Width(const RECT& rc)
{
    return rc.right - rc.left;
}

}  // namespace

WorkPanel::WorkPanel(IWorkPanelOwner* owner) : m_owner(owner)
{
    if (!m_owner)
        return;
    HWND panel = m_owner->GetContentPanelWindow();
    if (!panel || !::IsWindow(panel))
        return;
    if (!AttachToHwnd(panel))
        return;
    m_requested = CurrentRect();
}

// Freed while the content panel lives on (the SDK keeps its meeting window after the
// meeting and shows it again for the next one): the panel goes back to the place the SDK
// last asked for. Left shifted, the next meeting's work panel would take the shifted
// place for the SDK's wish and shift it once more.
WorkPanel::~WorkPanel()
{
    if (!m_owner)
        return;
    const HWND panel = m_hWnd;  // null once the panel was destroyed
    const HWND bar = m_owner->GetControlBarWindow();
    DetachFromHwnd();
    if (panel && ::IsWindow(panel))
        GiveBackRequestedPlace(panel, bar);
}

// Out of the panel's chain already: this change is the SDK's own place, unshifted. The
// control bar takes the panel's width as while attached (the SDK's own layout may do the
// same on the size change).
void WorkPanel::GiveBackRequestedPlace(HWND panel, HWND bar)
{
    RECT current = {};
    ::GetWindowRect(panel, &current);
    ::MapWindowPoints(nullptr, ::GetParent(panel), reinterpret_cast<POINT*>(&current), 2);
    if (::EqualRect(&current, &m_requested))
        return;
    ::SetWindowPos(panel, nullptr, m_requested.left, m_requested.top, Width(m_requested),
                   m_requested.bottom - m_requested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    FitControlBar(panel, bar);
}

LPCWSTR WorkPanel::GetWndClassName() const
{
    return L"WorkPanel";
}

void WorkPanel::OnFinalMessage(HWND)
{
    if (m_owner)
        m_owner->OnWorkPanelGone(this);
    delete this;
}

LRESULT WorkPanel::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING && lParam)
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
    else if (message == WM_WINDOWPOSCHANGED && lParam)
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

RECT WorkPanel::CurrentRect() const
{
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void WorkPanel::OnWindowPosChanging(WINDOWPOS* pos)
{
    if (!m_owner)
        return;
    WebWindow* web = m_owner->GetWebPanelWindow();
    HWND webHwnd = web ? web->GetWindowHandle() : nullptr;
    int shift = 0;
    if (webHwnd && (::GetWindowLongPtrW(webHwnd, GWL_STYLE) & WS_VISIBLE)) {
        RECT client = {};
        ::GetClientRect(webHwnd, &client);
        shift = Width(client);
    }

    // Where the SDK wants the panel now. A field the change leaves alone keeps what the
    // SDK asked for last; so does a field given as the panel's present (shifted) value,
    // which is the earlier wish coming back, not a new one.
    const RECT current = CurrentRect();
    int left = m_requested.left;
    int top = m_requested.top;
    int width = Width(m_requested);
    int height = m_requested.bottom - m_requested.top;
    if (!(pos->flags & SWP_NOMOVE)) {
        if (m_shift == 0 || pos->x != current.left)
            left = pos->x;
        top = pos->y;
    }
    if (!(pos->flags & SWP_NOSIZE)) {
        if (m_shift == 0 || pos->cx != Width(current))
            width = pos->cx;
        height = pos->cy;
    }
    m_requested = RECT{left, top, left + width, top + height};
    m_shift = shift;

    // The panel's place: the wish, shifted. A flag is lifted only when the field it
    // protects must change for the panel to end up there.
    const int x = left + shift;
    const int cx = (std::max)(0, width - shift);
    if (!(pos->flags & SWP_NOMOVE)) {
        pos->x = x;
    } else if (x != current.left) {
        pos->flags &= ~SWP_NOMOVE;
        pos->x = x;
        pos->y = current.top;
    }
    if (!(pos->flags & SWP_NOSIZE)) {
        pos->cx = cx;
    } else if (cx != Width(current)) {
        pos->flags &= ~SWP_NOSIZE;
        pos->cx = cx;
        pos->cy = current.bottom - current.top;
    }

    HWND ownerWindow = m_owner->GetOwnerWindow();
    if (web && ownerWindow)
        ::PostMessageW(ownerWindow, WM_BRING_TO_TOP, 0, 0);
}

void WorkPanel::OnWindowPosChanged(WINDOWPOS*)
{
    FitControlBar(m_hWnd, m_owner ? m_owner->GetControlBarWindow() : nullptr);
}

void WorkPanel::FitControlBar(HWND panel, HWND bar)
{
    if (!bar || !::IsWindow(bar))
        return;
    RECT panelRect = {};
    RECT barRect = {};
    ::GetWindowRect(panel, &panelRect);
    ::GetWindowRect(bar, &barRect);
    // The panel's width as it now is (the record's width is not set by a move-only change).
    ::SetWindowPos(bar, nullptr, barRect.left - panelRect.left, barRect.top - panelRect.top, Width(panelRect),
                   barRect.bottom - barRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
