#pragma once
#include "ui_framework/core/CWindowWnd.h"

namespace SkinUI {

class CDateTimeUI;
class CSkinManager;

// The system date picker that a CDateTimeUI opens over itself: a superclass
// of "SysDateTimePick32", child of the control's window. It deletes itself
// when its window is gone. The owner cuts the link (ForgetOwner) before it
// closes the picker from its destructor, so a closing picker never touches a
// control that is being destroyed. UI thread only.
class CDateTimeWnd : public CWindowWnd {
public:
    CDateTimeWnd();

    // Stores the owner, creates the window when there is none yet, gives it
    // the owner's date (the local time when the owner's text is empty) and
    // the focus. False when the window cannot be created.
    bool Init(CDateTimeUI* owner);
    // The owner is going away: nothing reaches it any more.
    void ForgetOwner() { m_owner = nullptr; }

    LPCWSTR GetWndClassName() const override;
    LPCWSTR GetSuperclassName() const override;
    UINT GetWndClassStyle() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

private:
    ~CDateTimeWnd() override;

    CDateTimeUI* m_owner = nullptr;
    CSkinManager* m_manager = nullptr;  // the owner's, kept for the window's end
    bool m_initialised = false;
    bool m_closing = false;
};

}  // namespace SkinUI
