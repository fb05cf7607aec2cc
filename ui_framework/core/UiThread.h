#pragma once
#include <windows.h>

#include <cassert>

namespace SkinUI {

// The framework belongs to one thread: the one that constructs the first
// CSkinManager (or calls BindUiThread first). Debug builds assert it.
inline DWORD& UiThreadIdSlot() {
    static DWORD id = 0;
    return id;
}
inline void BindUiThread() {
    if (UiThreadIdSlot() == 0) UiThreadIdSlot() = GetCurrentThreadId();
}
inline bool IsUiThread() { return UiThreadIdSlot() == 0 || UiThreadIdSlot() == GetCurrentThreadId(); }

}  // namespace SkinUI

#define SKINUI_ASSERT_UI_THREAD() assert(::SkinUI::IsUiThread() && "UI framework used off the UI thread")
