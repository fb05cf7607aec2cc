#pragma once
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

class CEditWnd;

// The single-line text entry of the skins ("Edit"). While it has no keyboard
// focus it is a label that paints its state image and its text (masked for
// passwords); when it gains the focus it opens a native edit window
// (CEditWnd) over its text area, takes every change of that window's text as
// its own, announces each with "textchanged" and Return with "return". The
// pop-up closes itself when it loses the Win32 focus. UI thread only.
class CEditUI : public CLabelUI {
public:
    enum : UINT {
        StateFocused = 0x01,
        StateDisabled = 0x04,
        StateHot = 0x08,
    };
    // "nativebkcolor" value that leaves the pop-up's own colours alone.
    static constexpr DWORD NativeColorsUntouched = 0xFFFFFFFF;

    CEditUI();
    ~CEditUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    HWND GetNativeHwnd() override;
    void SetText(LPCWSTR text) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void SetVisible(bool visible = true) override;
    void SetParentVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintTextLayer(HDC hdc) override;

    UINT GetState() const { return m_state; }
    UINT GetMaxChar() const { return m_maxChar; }
    void SetMaxChar(UINT limit);
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool IsPasswordMode() const { return m_password; }
    // Reaches an open pop-up at once, so that what is typed next is masked
    // (or shown) as the control now says.
    void SetPasswordMode(bool password);
    WCHAR GetPasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(WCHAR ch);
    bool IsNumberOnly() const { return (m_nativeStyle & ES_NUMBER) != 0; }
    // Takes effect when the pop-up opens next.
    void SetNumberOnly(bool numberOnly);
    bool IsAutoSelAll() const { return m_autoSelAll; }
    void SetAutoSelAll(bool selectAll) { m_autoSelAll = selectAll; }
    DWORD GetNativeBkColor() const { return m_nativeBkColor; }
    void SetNativeBkColor(DWORD argb) { m_nativeBkColor = argb; }
    DWORD GetNativeWindowStyle() const { return m_nativeStyle; }
    // EM_SETSEL to an open pop-up; nothing while none is open.
    void SetSelection(int start, int end);

    LPCWSTR GetNormalImage() const { return m_normalImage.description; }
    void SetNormalImage(LPCWSTR description) { SetImage(m_normalImage, description); }
    LPCWSTR GetHotImage() const { return m_hotImage.description; }
    void SetHotImage(LPCWSTR description) { SetImage(m_hotImage, description); }
    LPCWSTR GetFocusedImage() const { return m_focusedImage.description; }
    void SetFocusedImage(LPCWSTR description) { SetImage(m_focusedImage, description); }
    LPCWSTR GetDisabledImage() const { return m_disabledImage.description; }
    void SetDisabledImage(LPCWSTR description) { SetImage(m_disabledImage, description); }

    // Where the pop-up goes, in client coordinates: the text area, cut to one
    // line of the font and centred, clipped by every ancestor's client area;
    // empty when an ancestor is hidden or the clip leaves nothing.
    RECT GetPopupRect();

private:
    friend class CEditWnd;

    void SetImage(TUiImageDraw& draw, LPCWSTR description);
    void OpenPopup();
    // Moves an open pop-up to GetPopupRect, or hides it when that is empty.
    void PlacePopup();

    CEditWnd* m_window = nullptr;  // owns itself; deletes itself when its window goes
    UINT m_maxChar = 255;
    bool m_readOnly = false;
    bool m_password = false;
    bool m_autoSelAll = false;
    WCHAR m_passwordChar = L'*';
    UINT m_state = 0;
    DWORD m_nativeBkColor = NativeColorsUntouched;
    DWORD m_nativeStyle = 0;
    TUiImageDraw m_normalImage;
    TUiImageDraw m_hotImage;
    TUiImageDraw m_focusedImage;
    TUiImageDraw m_disabledImage;
};

}  // namespace SkinUI
