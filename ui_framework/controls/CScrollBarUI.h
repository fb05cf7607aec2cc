#pragma once
#include "ui_framework/core/CControlUI.h"

namespace SkinUI {

class CContainerUI;

// The scroll bar a container shows along its right edge (vertical) or bottom
// edge (horizontal): two arrow buttons, a track and a thumb whose length
// shows the visible share of the content. A bar with an owner scrolls the
// owner's content; a bar without one changes its own position and reports
// "scroll". Owned by its container (or its parent for a "ScrollBar" element).
// UI thread only.
class CScrollBarUI : public CControlUI {
public:
    // State bits of the buttons and the thumb.
    enum : UINT {
        StateDisabled = 0x04,
        StateHot = 0x08,
        StatePushed = 0x10,
        StateCaptured = 0x40,
    };
    // Own timer id of the press repeat and the thumb drag.
    enum : UINT { RepeatTimerId = 10 };
    enum { DefaultThickness = 16 };

    CScrollBarUI();
    ~CScrollBarUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    // A bar that leaves its window (taken out with keep, or moved to another) is
    // no longer the window's pressed or hovered control: no release or leave will
    // reach it, so a press ends there, and with it the repeat (whose timer the
    // window forgot) and the hot look. Put back, it waits for a new press.
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void TakeFocus() override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

    CContainerUI* GetOwner() const { return m_owner; }
    void SetOwner(CContainerUI* owner) { m_owner = owner; }
    bool IsHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal = true);
    int GetRange() const { return m_range; }
    void SetRange(int range);
    int GetScrollPosition() const { return m_position; }
    void SetScrollPosition(int position, bool notify = true);
    int GetLineSize() const { return m_lineSize; }
    void SetLineSize(int size);
    int GetScrollUnit() const { return m_scrollUnit; }
    void SetScrollUnit(int unit);
    // Step of the arrow buttons of a bar without owner.
    int GetLineStep() const;
    bool IsShowButton1() const { return m_showButton1; }
    void SetShowButton1(bool show);
    bool IsShowButton2() const { return m_showButton2; }
    void SetShowButton2(bool show);
    DWORD GetButton1Color() const { return m_button1Color; }
    void SetButton1Color(DWORD argb);
    DWORD GetButton2Color() const { return m_button2Color; }
    void SetButton2Color(DWORD argb);
    DWORD GetThumbColor() const { return m_thumbColor; }
    void SetThumbColor(DWORD argb);

    // Images, each index: 0 normal, 1 hot, 2 pushed, 3 disabled.
    enum ImageState { ImageNormal = 0, ImageHot = 1, ImagePushed = 2, ImageDisabled = 3 };
    void SetBkImageFor(ImageState state, LPCWSTR description);
    void SetButton1Image(ImageState state, LPCWSTR description);
    void SetButton2Image(ImageState state, LPCWSTR description);
    void SetThumbImage(ImageState state, LPCWSTR description);
    void SetRailImage(ImageState state, LPCWSTR description);
    LPCWSTR GetThumbImage(ImageState state) const { return m_thumbImages[state].description; }

    // Part rectangles in window coordinates (all zero thumb: no room for one).
    const RECT& GetButton1Rect() const { return m_button1Rect; }
    const RECT& GetButton2Rect() const { return m_button2Rect; }
    const RECT& GetThumbRect() const { return m_thumbRect; }
    UINT GetButton1State() const { return m_button1State; }
    UINT GetButton2State() const { return m_button2State; }
    UINT GetThumbState() const { return m_thumbState; }
    int GetDragOffset() const { return m_dragOffset; }

private:
    void SetImage(TUiImageDraw& draw, LPCWSTR description);
    void PassOn(TUiEvent& event);
    void LineBack();
    void LineForward();
    void PageBack();
    void PageForward();
    void ApplyDrag();
    // The pixels the thumb can travel (bar length less thumb and buttons).
    int DragTravel() const;
    bool DrawPart(HDC hdc, TUiImageDraw& draw, const RECT& part);
    void DrawByState(HDC hdc, TUiImageDraw* images, UINT state, const RECT& part);

    bool m_horizontal = false;
    int m_range = 100;
    int m_position = 0;
    int m_lineSize = 8;
    int m_scrollUnit = 1;
    CContainerUI* m_owner = nullptr;  // not owned
    POINT m_dragAnchor = {};
    int m_dragStartPosition = 0;
    int m_dragOffset = 0;
    int m_repeatTicks = 0;
    TUiImageDraw m_bkImages[4];
    bool m_showButton1 = true;
    RECT m_button1Rect = {};
    UINT m_button1State = 0;
    DWORD m_button1Color = 0;
    TUiImageDraw m_button1Images[4];
    bool m_showButton2 = true;
    RECT m_button2Rect = {};
    UINT m_button2State = 0;
    DWORD m_button2Color = 0;
    TUiImageDraw m_button2Images[4];
    RECT m_thumbRect = {};
    UINT m_thumbState = 0;
    DWORD m_thumbColor = 0;
    TUiImageDraw m_thumbImages[4];
    TUiImageDraw m_railImages[4];
};

}  // namespace SkinUI
