#pragma once
#include <windows.h>

namespace SkinUI {

class CControlUI;

// Kinds of input event the manager hands to controls. The numbers are fixed:
// controls test ranges (MouseMove .. ScrollWheel are the mouse events).
enum class TUiEventType : int {
    KeyDown = 3,
    KeyUp = 4,
    Char = 5,
    SysKey = 6,
    MouseMove = 9,
    MouseLeave = 10,
    MouseEnter = 11,
    MouseHover = 12,
    ButtonDown = 13,
    ButtonUp = 14,
    RightButtonDown = 15,
    DoubleClick = 16,
    ContextMenu = 17,
    ScrollWheel = 18,
    KillFocus = 20,
    SetFocus = 21,
    WindowSize = 22,
    SetCursor = 23,
    Timer = 24,
};

inline bool IsMouseEvent(TUiEventType type)
{
    return type >= TUiEventType::MouseMove && type <= TUiEventType::ScrollWheel;
}

// A key-down message of a key that was already down (bit 30 of its lParam, the
// previous key state): the system's auto-repeat of a held key, or a key pressed
// before the window that gets it took the keyboard.
inline bool IsKeyRepeat(LPARAM lParam)
{
    return (static_cast<DWORD>(lParam) & 0x40000000u) != 0;
}

// One input event for CControlUI::DispatchEvent. Lives on the stack of the
// manager's message handling; UI thread only.
struct TUiEvent {
    TUiEventType Type = TUiEventType::MouseMove;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {};      // client coordinates
    WCHAR chKey = 0;         // key code or character of key events
    WORD wKeyState = 0;      // MK_ flags or CSkinManager::GetModifierKeys bits
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

}  // namespace SkinUI
