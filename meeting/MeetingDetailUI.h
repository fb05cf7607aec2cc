#pragma once
// The narrow tab at the edge of the work panel that shows or hides the web panel
// (WM_SHOW_WEB_PANEL to the companion window). Made by the companion window; frees
// itself when its native window is gone. UI thread only.
#include <windows.h>

#include "windows/BaseWindow.h"
#include "windows/WindowRef.h"

namespace SkinUI {
class CButtonUI;
class CContainerUI;
}  // namespace SkinUI

class MeetingDetailUI : public BaseWindow {
public:
    explicit MeetingDetailUI(HWND ownerWindow);
    ~MeetingDetailUI() override;

    LPCWSTR GetWndClassName() const override { return L"meeting_detail"; }
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    void OnFinalMessage(HWND hwnd) override;

    bool IsExpanded() const { return m_expanded; }
    // Flips the tab as a click does.
    void Toggle();
    SkinUI::CButtonUI* GetArrowButton() const { return m_btnArrow; }
    SkinUI::CContainerUI* GetTextColumn() const { return m_horText; }
    WindowLifetime& Lifetime() { return m_lifetime; }

private:
    HWND m_owner = nullptr;
    SkinUI::CContainerUI* m_horText = nullptr;
    SkinUI::CButtonUI* m_btnArrow = nullptr;
    SkinUI::CContainerUI* m_horBox = nullptr;
    bool m_expanded = true;
    WindowLifetime m_lifetime{this};
};
