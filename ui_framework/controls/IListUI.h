#pragma once
#include <windows.h>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/TUiEvent.h"

namespace SkinUI {

class CListHeaderUI;
class CListBodyUI;

// The most columns a list takes from its header's items.
constexpr int kMaxListColumns = 64;

// How the items of one owner (a list or a combo box) measure and paint
// themselves: one record per owner, read by every item. The column fields are
// written by the owner's layout from its header's items.
struct TListItemLook {
    int columnCount = 0;
    RECT columnBounds[kMaxListColumns] = {};
    int itemHeight = 0;                      // 0 = measure the text
    int fontIndex = -1;                      // -1 = the window's default font
    UINT textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT textPadding = {};
    DWORD textColor = 0xFF000000;
    DWORD bkColor = 0;
    TUiImageDraw bkImage;
    bool alternateBk = false;                // odd rows get no normal background
    DWORD selectedTextColor = 0xFF000000;
    DWORD selectedBkColor = 0xFFC1E3FF;
    TUiImageDraw selectedImage;
    DWORD hotTextColor = 0xFF000000;
    DWORD hotBkColor = 0xFFE9F5FF;
    TUiImageDraw hotImage;
    DWORD disabledTextColor = 0xFFCCCCCC;
    DWORD disabledBkColor = 0xFFFFFFFF;
    TUiImageDraw disabledImage;
    int hLineSize = 0;
    DWORD hLineColor = 0xFF3C3C3C;
    int vLineSize = 0;
    DWORD vLineColor = 0xFF3C3C3C;
    bool showHtml = false;
    bool multiExpanding = false;
};

// The owner of list items (a list or a combo box): it keeps the selection and
// the expanded item, hands out the look and takes the input its items do not
// use. Controls answer QueryInterfaceByName(L"IListOwner") with it.
class IListOwnerUI {
public:
    virtual TListItemLook* GetItemLook() = 0;
    virtual int GetSelectedIndex() const = 0;
    virtual bool SelectItemAt(int index, bool takeFocus = false, bool notify = true) = 0;
    virtual void HandleEvent(TUiEvent& event) = 0;
    virtual bool ExpandItemAt(int index, bool expand) = 0;
    virtual int GetExpandedIndex() const = 0;
    // Brings every item's index up to date; items call it before they read
    // their index, so an owner may put renumbering off until then.
    virtual void RefreshItemIndices() {}

protected:
    ~IListOwnerUI() = default;
};

// An optional source of cell texts, installed by the application; never owned.
class IListTextProvider {
public:
    virtual LPCWSTR GetItemText(CControlUI* item, int itemIndex, int column) = 0;

protected:
    ~IListTextProvider() = default;
};

// A full list (header, body, text provider). QueryInterfaceByName(L"IList").
class IListUI : public IListOwnerUI {
public:
    virtual CListHeaderUI* GetListHeader() const = 0;
    virtual CListBodyUI* GetListBody() const = 0;
    virtual IListTextProvider* GetTextProvider() const = 0;
    virtual void SetTextProvider(IListTextProvider* provider) = 0;

protected:
    ~IListUI() = default;
};

// A row of a list or an entry of a combo box. QueryInterfaceByName(L"IListItem").
class IListItemUI {
public:
    virtual int GetItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
    virtual int GetRowIndex() const = 0;
    virtual void SetRowIndex(int row) = 0;
    virtual IListOwnerUI* GetListOwner() const = 0;
    // Null leaves the owner unchanged; see ClearListOwner.
    virtual void SetListOwner(CControlUI* owner) = 0;
    // The owner lets the item go (removed and kept, or the owner is going away).
    virtual void ClearListOwner() = 0;
    virtual bool IsItemSelected() const = 0;
    virtual bool SelectItem(bool select, bool takeFocus = false) = 0;
    virtual bool IsItemExpanded() const = 0;
    virtual bool ExpandItem(bool expand) = 0;
    virtual void DrawItemText(HDC hdc, const RECT& rc) = 0;

protected:
    ~IListItemUI() = default;
};

}  // namespace SkinUI
