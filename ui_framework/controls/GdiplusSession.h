#pragma once

namespace SkinUI {

// GDI+ for the controls that draw with it (text effects of labels, animated
// GIF frames). GDI+ is started once for the whole process, by the first user
// that needs it, and stays started while the process runs: a window full of
// labels costs one start-up, not one per control. Each user holds a
// GdiplusSession for as long as it keeps GDI+ objects; at the end of the
// process GDI+ is shut down when no session is left.
//
// Any thread may start sessions (the start-up is serialised), but drawing
// stays on the UI thread as everything else in the framework.
class GdiplusSession {
public:
    GdiplusSession() = default;
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    // Starts GDI+ for the process when that has not happened yet and holds it
    // for this session. False when GDI+ could not be started (the caller then
    // draws without it). Cheap after the first call.
    bool Ensure();
    bool IsHeld() const { return m_held; }

    // Tests and diagnostics: how often this process started GDI+ (0 or 1 in a
    // sound program), and how many sessions hold it now.
    static int StartupCount();
    static int HolderCount();

private:
    bool m_held = false;
};

}  // namespace SkinUI
