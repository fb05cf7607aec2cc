#pragma once
// Small control classes and helpers shared by the control-core tests.
#include <cwchar>
#include <string>
#include <vector>

#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinPainter.h"

namespace UiTest {

// A control that reports its own deletion.
class TracedControl : public SkinUI::CControlUI {
public:
    explicit TracedControl(bool* deleted = nullptr, UINT behaviour = 0) : m_deleted(deleted), m_behaviour(behaviour) {}
    ~TracedControl() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    UINT GetBehaviourFlags() const override { return m_behaviour; }

private:
    bool* m_deleted;
    UINT m_behaviour;
};

// A tab stop (as edits and buttons are).
class TabStopControl : public SkinUI::CControlUI {
public:
    UINT GetBehaviourFlags() const override { return SkinUI::BehaviourTabStop; }
    bool Trigger() override
    {
        ++triggered;
        return CControlUI::Trigger();
    }
    int triggered = 0;
};

// Answers "IListItem" as list items do.
class ListItemControl : public SkinUI::CControlUI {
public:
    LPVOID QueryInterfaceByName(LPCWSTR name) override
    {
        if (name && wcscmp(name, L"IListItem") == 0)
            return this;
        return CControlUI::QueryInterfaceByName(name);
    }
};

// Paints its state and text layers as plain colour blocks so the layer order
// shows on pixels.
class LayeredControl : public SkinUI::CControlUI {
public:
    RECT stateRect = {};   // relative to the control
    DWORD stateColor = 0;
    RECT textRect = {};
    DWORD textColor = 0;

    void PaintStateImage(HDC hdc) override { Fill(hdc, stateRect, stateColor); }
    void PaintTextLayer(HDC hdc) override { Fill(hdc, textRect, textColor); }

private:
    void Fill(HDC hdc, RECT rc, DWORD argb)
    {
        ::OffsetRect(&rc, m_itemRect.left, m_itemRect.top);
        SkinUI::CSkinPainter::FillColor(hdc, rc, argb);
    }
};

inline SkinUI::CControlUI* Named(SkinUI::CControlUI* control, const wchar_t* name)
{
    control->SetName(name);
    return control;
}

inline SkinUI::CControlUI* Sized(SkinUI::CControlUI* control, int cx, int cy)
{
    if (cx >= 0)
        control->SetFixedWidth(cx);
    if (cy >= 0)
        control->SetFixedHeight(cy);
    return control;
}

}  // namespace UiTest
