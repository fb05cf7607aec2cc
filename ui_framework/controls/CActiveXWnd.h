#pragma once
#include "ui_framework/core/CWindowWnd.h"

namespace SkinUI {

class CActiveXCtrl;
class CSkinManager;

// The native child window of a hosted control that cannot run windowless.
// Owned by its site (CActiveXCtrl), which destroys the window and deletes
// the object once; the window registers itself with the owner's paint
// manager as a child window while it exists. UI thread only.
class CActiveXWnd : public CWindowWnd {
public:
    explicit CActiveXWnd(CActiveXCtrl* site);
    ~CActiveXWnd() override;

    LPCWSTR GetWndClassName() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

    // Creates the window as a child of the owner's paint manager window.
    HWND Init(HWND parent);
    // Number of these objects alive in the process (diagnostics and tests).
    static LONG GetLiveCount();

private:
    void ActivateControl(LONG verb);
    void PrintInto(HDC hdc);

    CActiveXCtrl* m_site;           // not counted
    CSkinManager* m_manager = nullptr;  // the manager the window registered with
    int m_caretTicks = 0;
    bool m_caretShown = false;
};

}  // namespace SkinUI
