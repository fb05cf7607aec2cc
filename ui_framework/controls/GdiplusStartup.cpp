// One GDI+ start-up for the whole process. GDI+ is not shut down: the
// process's end releases it, and a shutdown from a static destructor would
// run after other modules may already be gone.
#include "ui_framework/controls/GdiplusStartup.h"

#include <windows.h>

// GDI+ needs the OLE declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objbase.h>
#include <objidl.h>
#include <propidl.h>
#include <gdiplus.h>

namespace SkinUI {

bool EnsureGdiplus()
{
    // A function-local static is initialised once, even with several threads.
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

}  // namespace SkinUI
