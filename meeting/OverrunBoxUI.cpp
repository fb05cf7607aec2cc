// OverrunBoxUI: the time-out box of the countdown, a message box without its modal loop.
// Allocated by the countdown; frees itself after its native window is gone. UI thread
// only.
#include "meeting/OverrunBoxUI.h"

#include "utils/Log.h"
#include "utils/Utility.h"

OverrunBoxUI::OverrunBoxUI() : MessageBoxUI(false) {}

OverrunBoxUI::~OverrunBoxUI() = default;

void OverrunBoxUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    MessageBoxUI::OnFinalMessage(hwnd);
    delete this;  // the box owns itself once its window exists
}

OverrunBoxUI* OverrunBoxUI::Open()
{
    auto* box = new OverrunBoxUI();
    if (!box->CreateNativeWindow(nullptr, L"",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
                                 WS_EX_WINDOWEDGE)) {
        LOG_ERROR(L"no time-out box, error " << ::GetLastError());
        delete box;
        return nullptr;
    }
    box->ShowMessage(Utility::translate(L"%[info]"), Utility::translate(L"%[please note that you have timed out]"),
                     Utility::translate(L"%[i know]"), MessageBoxLarge);
    box->ShowNative(true, true);
    return box;
}
