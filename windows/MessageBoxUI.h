#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "windows/BaseWindow.h"

namespace SkinUI {
class CButtonUI;
class CContainerUI;
class CControlUI;
class CLabelUI;
}  // namespace SkinUI

// The boxes of the layout, chosen by number.
enum MessageBoxKind : int {
    MessageBoxNotice = 0,   // title, text, one OK button
    MessageBoxLarge = 1,    // the large box
    MessageBoxRegister = 2, // cancel and OK; OK opens the web site's login page
};

// The program's own modal message box, drawn from the skin. Callers make one on their
// stack, fill it with ShowMessage and run it modally (Run does all of it); every
// button ends the box with 1. Escape answers a box that has a Cancel with Cancel and
// does nothing in a box with only OK. Return presses the button that holds the keyboard,
// else the box's default button (its first: Cancel where it has one, else OK), as in a
// dialog: a click on the box's text, which takes the keyboard from the button, leaves
// Return its answer. UI thread only.
class MessageBoxUI : public BaseWindow {
public:
    explicit MessageBoxUI(bool hasShadow);
    ~MessageBoxUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;

    // Texts are already translated. A kind without a box in the layout fills nothing.
    virtual void ShowMessage(const std::wstring& title, const std::wstring& content, const std::wstring& buttonText,
                             int kind);

    void Notify(SkinUI::tagTNotifyUI& msg) override;

    // The whole modal pattern: a box owned by `owner` (which stays disabled while the
    // box runs), filled, centred and run. Returns RunModal's result (1); 0 without
    // showing anything for a kind other than 0, 1 and 2.
    static UINT Run(HWND owner, const std::wstring& title, const std::wstring& content,
                    const std::wstring& buttonText, int kind);

    // The web site's login page, opened by kind 2's OK ("https://<WebHost>/v2/login").
    static std::wstring LoginPageUrl();
    // What opens a web page (ShellExecuteW "open" by default); tests put their own.
    using UrlOpener = std::function<void(const std::wstring& url)>;
    static void SetUrlOpener(UrlOpener opener);

    SkinUI::CButtonUI* GetOkButton() const { return m_okButton; }
    SkinUI::CButtonUI* GetCancelButton() const { return m_cancelButton; }
    SkinUI::CLabelUI* GetTitleLabel() const { return m_titleLabel; }
    SkinUI::CLabelUI* GetContentLabel() const { return m_contentLabel; }
    SkinUI::CContainerUI* GetButtonRow() const { return m_buttonRow; }
    SkinUI::CContainerUI* GetBox() const { return m_box; }
    // The box around the content label that scrolls a text too tall for the screen.
    SkinUI::CContainerUI* GetTextBox() const { return m_textBox; }

protected:
    LRESULT HandleDefaultKey(WPARAM key) override;

private:
    void FitBeforeShow();
    void FitWidth();
    SIZE MeasureContent(int wrapWidth);

    SkinUI::CButtonUI* m_okButton = nullptr;
    SkinUI::CButtonUI* m_cancelButton = nullptr;
    SkinUI::CLabelUI* m_titleLabel = nullptr;
    SkinUI::CLabelUI* m_contentLabel = nullptr;
    SkinUI::CContainerUI* m_buttonRow = nullptr;
    SkinUI::CContainerUI* m_box = nullptr;
    SkinUI::CContainerUI* m_textBox = nullptr;
};
