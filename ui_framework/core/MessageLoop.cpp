// The plain message pump of the overlay program (the main program runs its own loop,
// which also serves the kernel's tasks). Runs on the UI thread until WM_QUIT.
#include "ui_framework/core/MessageLoop.h"

#include <windows.h>

#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

void MessageLoop()
{
    MSG msg = {};
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got == -1) {
            // An invalid argument: nothing was retrieved, so there is nothing to
            // dispatch; yield instead of spinning on the error.
            ::Sleep(1);
            continue;
        }
        if (!CSkinManager::PreDispatchMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

}  // namespace SkinUI
