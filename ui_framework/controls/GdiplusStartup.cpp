// GDI+ for controls that only need it running (animated images): one session
// held for the rest of the process, on the same single start-up as the labels'.
#include "ui_framework/controls/GdiplusStartup.h"

#include "ui_framework/controls/GdiplusSession.h"

namespace SkinUI {

bool EnsureGdiplus()
{
    static GdiplusSession session;  // released at the process's end
    return session.Ensure();
}

}  // namespace SkinUI
