#pragma once

namespace SkinUI {

// Starts GDI+ the first time any control of the process needs it and keeps it
// running until the process ends, so that no control's destruction can shut
// it down under another. Later calls return at once. True while GDI+ runs.
// Any thread.
bool EnsureGdiplus();

}  // namespace SkinUI
