#pragma once
#include <memory>

#include "ui_framework/core/CWindowWnd.h"

namespace SkinUI {

class CComboUI;
class CControlUI;
class CComboBodyUI;
class CSkinManager;

// The pop-up list of a combo box: a tool window under (or above) the combo
// that shows the combo's items in a CComboBodyUI for as long as it is open,
// and gives them back when it closes, is destroyed, or its combo goes away.
// Made with new by the combo; deletes itself in OnFinalMessage. UI thread only.
class CComboWnd : public CWindowWnd {
public:
    CComboWnd();

    // Places and opens the pop-up for `owner`. False when the window could not
    // be made (this object is then deleted).
    bool OpenFor(CComboUI* owner);
    // Where a pop-up of `height` goes for a combo at `combo` (screen
    // coordinates): below it, or above it when below would pass the bottom of
    // `workArea` (that of the monitor the combo's window is on). A drop box
    // width above 0 replaces the combo's width.
    static RECT PlacePopup(const RECT& combo, SIZE dropBox, int height, const RECT& workArea);
    // True while the combo's items are in the pop-up's body.
    bool HoldsItems() const { return m_itemsInside; }
    // The combo changes its items while the pop-up shows them: the body follows,
    // so that it never holds an item the combo let go. ItemLeaving comes before
    // the combo lets `item` go (which may delete it) and sends it home to the
    // combo's manager; the others come after the combo's own change.
    void ItemLeaving(CControlUI* item);
    void AllItemsLeaving();
    void ItemArrived(CControlUI* item, int index);
    void ItemsMoved(CControlUI* firstItem, int count, int newIndex);
    // The combo is going away: its items go back to it, then the window is
    // destroyed without calling back.
    void DetachAndDestroy();
    void ScrollItemIntoView(int index);

    CComboBodyUI* GetBody() const { return m_body; }
    CSkinManager& GetManager() { return *m_manager; }

    LPCWSTR GetWndClassName() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

private:
    ~CComboWnd() override;  // only OnFinalMessage (or a failed open) deletes
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Escape: back to the item selected at opening, or to no selection when
    // that item has left the combo meanwhile.
    void RestoreOpenedSelection();
    void ScrollListBy(int dx, int dy);
    // Moves the items back to the combo and its window; nothing once done.
    void ReturnItems();

    std::unique_ptr<CSkinManager> m_manager;
    CComboUI* m_owner = nullptr;     // not owned; null once it let go
    CComboBodyUI* m_body = nullptr;  // the pop-up manager's root
    // The item selected at opening (not its index: items added or removed
    // while open move the indices); null when nothing was, or once it left.
    CControlUI* m_openedItem = nullptr;
    // Messages of this window being handled now (they nest): the window's end
    // then leaves the delete to the outermost one, which still reads members.
    int m_handling = 0;
    bool m_finalSeen = false;
    bool m_scrollBarPressed = false;
    bool m_itemsInside = false;
};

}  // namespace SkinUI
