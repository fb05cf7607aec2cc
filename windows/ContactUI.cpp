// ContactUI: the contact window. The object lives on the stack of the settings
// panel's click handler for the length of its modal loop; the window has no owner.
// UI thread only.
#include "windows/ContactUI.h"

#include <cstring>

#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CRichEditUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/HeldKeyGuard.h"
#include "utils/Log.h"
#include "utils/Utility.h"

using namespace SkinUI;

namespace {

constexpr DWORD kClipboardWaitMs = 1000;
constexpr DWORD kClipboardRetryMs = 20;

// The clipboard is opened by one window at a time: another program (or thread) that
// holds it is waited for a bounded time.
bool OpenClipboardWithin(HWND owner, DWORD waitMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    for (;;) {
        if (::OpenClipboard(owner))
            return true;
        if (::GetTickCount64() >= deadline)
            return false;
        ::Sleep(kClipboardRetryMs);
    }
}

}  // namespace

bool CopyTextToClipboard(const char* text, HWND owner)
{
    if (!text)
        return false;
    const size_t bytes = std::strlen(text) + 1;
    if (!OpenClipboardWithin(owner, kClipboardWaitMs)) {
        LOG_ERROR(L"the clipboard cannot be opened, error " << ::GetLastError());
        return false;
    }
    bool copied = false;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (block) {
        if (void* data = ::GlobalLock(block)) {
            std::memcpy(data, text, bytes);
            ::GlobalUnlock(block);
            // The clipboard owns the block once it accepts it.
            copied = ::EmptyClipboard() && ::SetClipboardData(CF_TEXT, block) != nullptr;
        }
        if (!copied) {
            LOG_ERROR(L"the clipboard did not take the text, error " << ::GetLastError());
            ::GlobalFree(block);
        }
    }
    ::CloseClipboard();
    return copied;
}

ContactUI::ContactUI()
{
    SetShadow(false, true);
}

ContactUI::~ContactUI() = default;

LPCWSTR ContactUI::GetWndClassName() const
{
    return L"dialog";
}

CUiString ContactUI::GetLayoutFileName()
{
    return CUiString(L"skin/contact_ui.xml");
}

void ContactUI::InitWindow()
{
    // Its first tab stop is the close button, then "copy": a key pressed as the window
    // opens presses neither.
    OpenWithoutFocus();
    lab_title = m_manager.FindControlByName(L"lab_title");
    lab_content = m_manager.FindControlByName(L"lab_content");
    btn_copy = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_copy"));
    btn_close = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_close"));
    // Escape closes the window as its close button does.
    SetEscapeControl(btn_close);
}

bool ContactUI::CopyAddress()
{
    if (!CopyTextToClipboard(kSupportAddress, m_hWnd))
        return false;
    // The box takes the focus, which closes this window (OnWmKillFocus) while the box
    // still runs: nothing of the window is touched after it. The key that pressed "copy"
    // does not end the box by its repeats.
    SkinUI::HeldKeyGuard heldKeys;
    ::MessageBoxW(nullptr, Utility::translate(L"%[copy success]").c_str(), Utility::translate(L"%[info]").c_str(),
                  MB_OK);
    return true;
}

void ContactUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        HandleClick(msg);
        if (msg.pSender && msg.pSender == btn_copy)
            CopyAddress();
        else if (msg.pSender && msg.pSender == btn_close)
            RequestClose(1);
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
    }
}

void ContactUI::HandleClick(tagTNotifyUI&)
{
    // Only a rich edit has a selection to clear; the address shown by a label has none.
    if (lab_content && lab_content->QueryInterfaceByName(L"RichEdit"))
        if (auto* rich = dynamic_cast<CRichEditUI*>(lab_content))
            rich->SelectNone();
}

LRESULT ContactUI::OnWmKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = TRUE;
    RequestClose(1);
    return 0;
}

// Sent before the focus goes when another program's window is activated (the
// program's own windows all live on this thread).
LRESULT ContactUI::HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (message == WM_ACTIVATEAPP && !wParam)
        leftForAnotherProgram = true;
    return BaseWindow::HandleOtherMessage(message, wParam, lParam, handled);
}
