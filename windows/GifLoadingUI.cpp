// GifLoadingUI: the loading animation window. Owned by the window that shows it (a
// member created once at its "windowinit"); a child of that window, scaled and centred
// on it as it is made. UI thread only.
#include "windows/GifLoadingUI.h"

#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"

using namespace SkinUI;

GifLoadingUI::GifLoadingUI(float windowScale, HWND ownerWindow, UINT interval)
    : owner(ownerWindow), frameInterval(interval)
{
    scale = windowScale;
}

GifLoadingUI::~GifLoadingUI() = default;

LPCWSTR GifLoadingUI::GetWndClassName() const
{
    return L"loading";
}

CUiString GifLoadingUI::GetLayoutFileName()
{
    return CUiString(L"skin/gif_loading_ui.xml");
}

void GifLoadingUI::InitWindow()
{
    boxLoading = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"box_loading"));
    // Scaled and centred before it is first shown: showing it then moves nothing (a move
    // of the shown window would leave its owner a part to paint again).
    ScaleBeforeShow();
    CenterOnOwner();
}

void GifLoadingUI::StartLoading()
{
    ShowNative(true, true);
    ::SetTimer(m_hWnd, kTimerId, frameInterval, nullptr);
}

void GifLoadingUI::StopLoading()
{
    ShowNative(false);
    ::KillTimer(m_hWnd, kTimerId);
}

void GifLoadingUI::CenterOnOwner()
{
    RECT ownerRect = {};
    RECT ownRect = {};
    ::GetWindowRect(owner, &ownerRect);
    ::GetWindowRect(m_hWnd, &ownRect);
    const int x = ((ownerRect.right - ownerRect.left) - (ownRect.right - ownRect.left)) / 2;
    const int y = ((ownerRect.bottom - ownerRect.top) - (ownRect.bottom - ownRect.top)) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT GifLoadingUI::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (message == WM_TIMER && boxLoading && boxLoading->GetChildCount() >= kFrameCount) {
        boxLoading->GetChildAt(frameIndex)->SetVisible(false);
        frameIndex = (frameIndex + 1) % kFrameCount;
        boxLoading->GetChildAt(frameIndex)->SetVisible(true);
    }
    return WindowImplBase::FilterMessage(message, wParam, lParam, handled);
}
