#pragma once
#include <windows.h>

#include <vector>

#include "windows/BaseWindow.h"

namespace SkinUI {
class CContainerUI;
class CControlUI;
}  // namespace SkinUI

// The spinning "loading" picture shown over a window while it waits: a 52 x 52 child
// window whose twelve frames (cuts of one strip image) are shown one at a time,
// switched by the window's timer 1. Made once by its owner, hidden and shown as the
// owner's loading state changes; the frame survives stops and starts. UI thread only.
class GifLoadingUI : public BaseWindow {
public:
    static constexpr int kFrameCount = 12;
    static constexpr UINT_PTR kTimerId = 1;

    GifLoadingUI(float scale, HWND owner, UINT frameInterval);
    ~GifLoadingUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    void StartLoading();
    void StopLoading();
    // Centres the window on its owner (coordinates in the owner's client area).
    void CenterOnOwner();

    int GetFrameIndex() const { return frameIndex; }
    UINT GetFrameInterval() const { return frameInterval; }
    SkinUI::CContainerUI* GetFrameBox() const { return boxLoading; }

private:
    int frameIndex = 0;
    HWND owner = nullptr;
    UINT frameInterval = 0;
    std::vector<SkinUI::CControlUI*> frames;  // kept empty: the box holds the frames
    SkinUI::CContainerUI* boxLoading = nullptr;
};
