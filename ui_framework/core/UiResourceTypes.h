#pragma once
#include <windows.h>

#include "ui_framework/core/CUiString.h"
#include "ui_framework/core/CUiStringMap.h"

namespace SkinUI {

// A font resource of a skin. Owned by the manager's font map (or the default
// font slot) that holds it.
struct TUiFont {
    HFONT hFont = nullptr;
    CUiString faceName;
    int size = 0;               // pixels; the font is made with height -size
    bool bold = false;
    bool underline = false;
    bool italic = false;
    TEXTMETRICW tm = {};        // all zero until first measured
};

// A skin image as a 32-bit top-down premultiplied DIB section. Made by
// CSkinPainter::LoadImageData, owned by the manager's image map, released with
// CSkinPainter::ReleaseImageData.
struct TUiImage {
    HBITMAP hBitmap = nullptr;
    BYTE* bits = nullptr;       // B,G,R,A premultiplied, top-down
    BYTE* savedBits = nullptr;  // unshifted copy for HSL (malloc, width * height * 4), null when HSL is off
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool useHsl = false;
    CUiString resType;
    DWORD mask = 0;
};

// A parsed image description ("file='a.png' corner='4,4,4,4' ..."), parsed once
// by CSkinPainter::DrawImageString. The image is borrowed from the manager and
// looked up again on every draw (it is only valid until the manager replaces
// or clears the image of that name).
struct TUiImageDraw {
    CUiString description;
    CUiString imageName;
    CUiString resType;
    TUiImage* image = nullptr;  // not owned
    RECT dest = {};             // insets in the control; all 0 = whole control
    RECT source = {};           // all 0 = whole image
    bool wholeSource = false;   // the description gave no source: follow the image's size
    RECT corners = {};
    DWORD mask = 0;
    BYTE fade = 255;
    bool hole = false;
    bool xTiled = false;
    bool yTiled = false;
    bool hsl = false;
    int parseState = -1;        // -1 not parsed yet, 1 parsed, 0 failed

    // The image setters' rule: nothing when the description is unchanged and
    // its image loaded; otherwise the record is reset to the new description.
    // True when it was (the caller redraws).
    bool Replace(LPCWSTR text)
    {
        if (!text)
            text = L"";
        if (description == text && image)
            return false;
        Reset();
        description = text;
        return true;
    }

    // Clears the parsed fields (the description is kept).
    void Reset() {
        imageName.Empty();
        resType.Empty();
        image = nullptr;
        dest = source = corners = RECT{};
        wholeSource = false;
        mask = 0;
        fade = 255;
        hole = xTiled = yTiled = hsl = false;
        parseState = -1;
    }
};

// One set of skin resources: a window's own, or the process-wide shared set.
// Each map owns what its values point to (the manager frees them explicitly).
struct TUiResources {
    DWORD disabledTextColor = 0;
    DWORD textColor = 0;
    DWORD linkColor = 0;
    DWORD linkHoverColor = 0;
    DWORD selectedBkColor = 0;
    TUiFont defaultFont;
    CUiStringMap fonts{83};         // decimal id -> TUiFont*
    CUiStringMap images{83};        // name -> TUiImage*
    CUiStringMap classDefaults{83}; // class word -> CUiString* (attribute list)
    CUiStringMap languageTexts{83}; // decimal id -> CUiString* (shared set only)
};

}  // namespace SkinUI
