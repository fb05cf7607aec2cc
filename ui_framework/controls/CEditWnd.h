#pragma once
#include "ui_framework/core/CWindowWnd.h"
#include "ui_framework/core/GdiHandle.h"

namespace SkinUI {

class CEditUI;
class CSkinManager;

// The native pop-up of an edit control: a superclass of the system "Edit"
// class, placed over the control's text area while it has the focus. Made
// with new by its CEditUI, it deletes itself when its window is destroyed
// (it closes itself when it loses the focus). UI thread only.
class CEditWnd : public CWindowWnd {
public:
    // Own timer of the caret blink drawn on layered host windows.
    static constexpr UINT_PTR CaretTimerId = 20;

    CEditWnd() = default;

    // Creates and shows the window for `owner`, gives it the focus and selects
    // as the owner asks. False when the window could not be made (the object
    // then deletes itself).
    bool Init(CEditUI* owner);
    // The owner is going away: destroy the window now, without calling back.
    void DetachAndDestroy();

    LPCWSTR GetWndClassName() const override;
    LPCWSTR GetSuperclassName() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

private:
    ~CEditWnd() override = default;  // only OnFinalMessage deletes
    bool IsLayeredHost() const;
    void MarkHostAreaDirty();
    HBRUSH ColorMessage(HDC hdc);
    void DrawLayeredCaret(HDC hdc);

    CEditUI* m_owner = nullptr;         // not owned; null once the owner is gone
    CSkinManager* m_manager = nullptr;  // the owner's manager, for the child-window list
    GdiHandle<HBRUSH> m_brush;
    GdiHandle<HBITMAP> m_brushPicture;  // what a translucent colour's brush is made of
    bool m_initialised = false;
    bool m_caretShown = false;
    bool m_closing = false;             // WM_CLOSE or destruction under way
};

}  // namespace SkinUI
