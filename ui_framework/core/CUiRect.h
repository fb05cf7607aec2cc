#pragma once
#include <windows.h>

// Rectangle with the layout of a Win32 RECT, so it can be passed where one is expected.
class CUiRect : public tagRECT {
public:
    CUiRect();
    CUiRect(const RECT& src);
    CUiRect(int l, int t, int r, int b);

    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    bool IsNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    void Empty() { left = top = right = bottom = 0; }
    void UnionWith(const RECT& other);
    void Offset(int dx, int dy);
    void MoveToOrigin();
};
