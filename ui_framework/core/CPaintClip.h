#pragma once
#include <windows.h>

namespace SkinUI {

// Scoped clip of a DC: containers clip their children to their own rectangle
// (or rounded rectangle) while painting, select the outer region for floating
// children that may paint outside, and get the previous clip back when the
// object ends. UI thread only.
class CPaintClip {
public:
    CPaintClip() = default;
    ~CPaintClip();
    CPaintClip(const CPaintClip&) = delete;
    CPaintClip& operator=(const CPaintClip&) = delete;

    static void ClipToRect(HDC hdc, const RECT& rc, CPaintClip& clip);
    static void ClipToRoundRect(HDC hdc, const RECT& rc, const RECT& roundRect, int cornerWidth,
                                int cornerHeight, CPaintClip& clip);
    static void SelectOuterRegion(HDC hdc, CPaintClip& clip);
    static void SelectInnerRegion(HDC hdc, CPaintClip& clip);

private:
    void Restore();

    RECT m_rcItem = {0, 0, 0, 0};
    HDC m_hDC = nullptr;
    HRGN m_hRgn = nullptr;     // this clip's own region
    HRGN m_hOldRgn = nullptr;  // the clip box found on entry
};

}  // namespace SkinUI
