#pragma once
// WorkPanel: sits on the meeting SDK's content panel ("ContentLeftPanel") for the
// companion window. While the companion's web panel window is visible, every position
// change of the content panel is moved right and narrowed by that window's width so the
// web panel has the room at its left; the meeting's control bar follows the panel's
// width; and each position change asks the companion to raise its own windows
// (WM_BRING_TO_TOP). Allocated with new; deletes itself when the content panel goes
// (telling its owner), or is deleted by its owner, which gives a panel that lives on
// back the place the SDK last asked for. UI thread only.
#include <windows.h>

#include "kernel/AppMessages.h"
#include "ui_framework/core/CWindowWnd.h"

class WebWindow;
class WorkPanel;

// What the work panel needs of the window that makes it (the companion window).
class IWorkPanelOwner {
public:
    // The window that receives WM_BRING_TO_TOP.
    virtual HWND GetOwnerWindow() const = 0;
    // The SDK's content panel, found by the owner before the work panel is made.
    virtual HWND GetContentPanelWindow() const = 0;
    // The meeting's control bar inside the content panel (class "ZPControlPanelClass").
    virtual HWND GetControlBarWindow() const = 0;
    // The owner's web panel window; null while it has none (or it is gone).
    virtual WebWindow* GetWebPanelWindow() const = 0;
    // The work panel is about to free itself with the content panel it subclassed.
    virtual void OnWorkPanelGone(WorkPanel*) {}

protected:
    ~IWorkPanelOwner() = default;
};

class WorkPanel : public SkinUI::CWindowWnd {
public:
    // Attaches to the owner's content panel; with no owner (or no panel) it stays
    // unattached and sees no messages. The owner outlives the work panel, or deletes it.
    explicit WorkPanel(IWorkPanelOwner* owner);
    ~WorkPanel() override;

    LPCWSTR GetWndClassName() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

    bool IsAttached() const { return m_hWnd != nullptr; }
    // The panel's place as the SDK last asked for it (parent coordinates), before the shift.
    RECT GetRequestedRect() const { return m_requested; }

private:
    void OnWindowPosChanging(WINDOWPOS* pos);
    void OnWindowPosChanged(WINDOWPOS* pos);
    RECT CurrentRect() const;
    // The control bar `bar` across the panel's present width, at its present offset.
    static void FitControlBar(HWND panel, HWND bar);
    void GiveBackRequestedPlace(HWND panel, HWND bar);

    IWorkPanelOwner* m_owner = nullptr;
    // The rectangle the SDK last gave the panel, and the shift applied to it then.
    RECT m_requested = {};
    int m_shift = 0;
};
