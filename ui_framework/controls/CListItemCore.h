#pragma once
#include "ui_framework/controls/IListUI.h"

namespace SkinUI {

// What every row of a list or combo box keeps and does, whatever control it
// is (a text row or a container row embed one): its index, display row,
// selected and hot state and owner, selection through the owner, the rules
// for hiding and disabling, activation, and the press and hover events. UI
// thread only.
class CListItemCore {
public:
    enum : UINT { Hot = 0x08 };

    explicit CListItemCore(CControlUI& self) : m_self(self) {}
    CListItemCore(const CListItemCore&) = delete;
    CListItemCore& operator=(const CListItemCore&) = delete;

    void SetOwner(CControlUI* owner);
    // The owner let the row go: removed (deleted later or kept), or going away.
    void ClearOwner();
    bool Select(bool select, bool takeFocus);
    // After the row's visibility changed: a hidden selected row lets the
    // owner's selection go (no notification results).
    void AfterVisibilityChange();
    // After the row was disabled or enabled: a disabled row is not hot.
    void AfterEnableChange();
    // The row's Trigger after the base rule allowed it: "itemactivate".
    void SendActivate();
    // Double click and Return (when keyboard-enabled): activation. True when
    // the event was one of them and is used up.
    bool HandleActivation(TUiEvent& event);
    // Presses ("itemclick", then selection), move and release (used up),
    // mouse enter and leave (hot tracking). True when used up.
    bool HandlePressAndHover(TUiEvent& event);
    void DrawBackground(HDC hdc);
    bool IsHot() const { return (state & Hot) != 0; }

    // The row's position in its owner. Read through Index(): an owner may
    // renumber its rows only when an index is asked for.
    int Index() const;
    void SetIndex(int position) { m_index = position; }

    int row = 0;
    bool selected = false;
    UINT state = 0;
    IListOwnerUI* owner = nullptr;

private:
    // The owner still holds this row at its index (a handler may have removed
    // or moved it while an event of the row was under way).
    bool OwnerHoldsSelf() const;

    CControlUI& m_self;
    int m_index = -1;
    CControlUI* m_ownerControl = nullptr;  // the owner as a control; null with owner
};

}  // namespace SkinUI
