// CUiRect: plain rectangle value used throughout the UI framework (UI thread).
#include "ui_framework/core/CUiRect.h"

#include <algorithm>

CUiRect::CUiRect()
{
    left = top = right = bottom = 0;
}

CUiRect::CUiRect(const RECT& src)
{
    left = src.left;
    top = src.top;
    right = src.right;
    bottom = src.bottom;
}

CUiRect::CUiRect(int l, int t, int r, int b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

// Plain min/max of the edges: an empty rectangle is not skipped.
void CUiRect::UnionWith(const RECT& other)
{
    left = (std::min)(left, other.left);
    top = (std::min)(top, other.top);
    right = (std::max)(right, other.right);
    bottom = (std::max)(bottom, other.bottom);
}

void CUiRect::Offset(int dx, int dy)
{
    ::OffsetRect(this, dx, dy);
}

void CUiRect::MoveToOrigin()
{
    ::OffsetRect(this, -left, -top);
}
