#pragma once
#include <windows.h>

#include <string>
#include <list>
#include <utility>

#include "ui_framework/core/CDelegateChain.h"
#include "ui_framework/core/CSkinBuilder.h"
#include "windows/BaseWindow.h"

namespace SkinUI {
class CListUI;
}  // namespace SkinUI

// The history drop-down under a meeting-number edit: the meetings joined before
// (cfg "history") as rows of name and number, and a button that clears them. A
// click on a row fires `selectionEvent` with the row's number (a std::wstring*) and
// hides the drop-down. Escape in the owner closes it (the owner's key filter: the
// drop-down never holds the keyboard). A child window made once by its owner and
// freed by it; no shadow. UI thread only.
class EditComboxUI : public BaseWindow {
public:
    explicit EditComboxUI(float ownerScale);
    ~EditComboxUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    // Where the window places itself at "windowinit" (owner's client coordinates).
    void SetPosition(int x, int y);
    // Hangs the window from the bottom-left corner of `anchor` (owner's client
    // coordinates), now and at its next "windowinit".
    void HangBelow(const RECT& anchor);
    // The rows of the (number, name) pairs in order (UTF-8); a number seen again
    // moves its row to the later place.
    void SetHistory(const std::list<std::pair<std::string, std::string>>& history);
    void AddRow(const std::wstring& number, const std::wstring& name, int position);
    // Removes every row and writes an empty "history".
    void ClearHistory();

    // Fired with a std::wstring* (the chosen number) on the UI thread.
    CDelegateChain selectionEvent;

    // Shown under its edit.
    bool IsOpen() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

    SkinUI::CListUI* GetList() const { return combox; }
    POINT GetPosition() const { return {x, y}; }

private:
    void OnItemClick(SkinUI::CControlUI* row);
    void RemoveAllRows();

    SkinUI::CListUI* combox = nullptr;
    SkinUI::CSkinBuilder rowBuilder;
    bool rowLayoutLoaded = false;
    // The window and its rows have been scaled ("windowinit"): rows made later are
    // scaled as they are made.
    bool scaled = false;
    int x = 0;
    int y = 0;
};
