#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui_framework/core/CUiString.h"
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

// Everything the GDI+ effects of a label depend on. The rendered image is
// reused while the label's key stays the same.
struct TLabelEffectKey {
    HFONT font = nullptr;
    UINT style = 0;
    int width = 0;
    int height = 0;
    RECT textRect = {};  // relative to the control's top-left corner
    DWORD textColor = 0;
    DWORD textColor1 = 0;
    DWORD shadowColorA = 0;
    DWORD shadowColorB = 0;
    DWORD strokeColor = 0;
    float luminousFuzzy = 0;
    int gradientLength = 0;
    int gradientAngle = 0;
    bool luminousOn = false;
    bool strokeOn = false;
    bool shadowOn = false;
    TShadowOffset shadowOffset;

    bool operator==(const TLabelEffectKey& o) const;
};

// A label's effects rendered over transparency: premultiplied B,G,R,A pixels
// of the control's size, top line first.
struct TLabelEffectCache {
    TLabelEffectKey key;
    CUiString text;
    bool valid = false;
    std::vector<uint32_t> pixels;
    RECT ink = {};  // the part of `pixels` that is not fully transparent
};

}  // namespace SkinUI
