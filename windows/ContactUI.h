#pragma once
#include <windows.h>

#include "windows/BaseWindow.h"

namespace SkinUI {
class CButtonUI;
class CControlUI;
}  // namespace SkinUI

// Puts `text` (narrow, zero-terminated) on the clipboard as CF_TEXT, with `owner`
// as the clipboard's owner. The clipboard held by someone else is asked again for
// about a second before it fails (false: nothing copied).
bool CopyTextToClipboard(const char* text, HWND owner);

// The small modal window with the support e-mail address and a button that copies
// it. Made on the opener's stack (the settings panel) and run modally; it closes
// on its close button or when it loses the keyboard focus. No shadow. UI thread only.
class ContactUI : public BaseWindow {
public:
    // The support address, the same as the language table's "%[mail]".
    static constexpr const char* kSupportAddress = "help@velmora.example";

    ContactUI();
    ~ContactUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    // Clears the address's selection when it is shown by a rich edit; the caption
    // buttons of the base do not apply here.
    void HandleClick(SkinUI::tagTNotifyUI& msg) override;
    LRESULT OnWmKillFocus(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    // The window ended because another program was activated: the opener gives the
    // keyboard to none of its windows then.
    bool LeftForAnotherProgram() const { return leftForAnotherProgram; }

    // Copies the address and confirms it with a system box; false when the clipboard
    // could not be had.
    bool CopyAddress();

private:
    SkinUI::CControlUI* lab_title = nullptr;
    SkinUI::CControlUI* lab_content = nullptr;
    SkinUI::CButtonUI* btn_copy = nullptr;
    SkinUI::CButtonUI* btn_close = nullptr;
    bool leftForAnotherProgram = false;
};
