#pragma once
#include <windows.h>

#include "ui_framework/core/CUiString.h"

namespace SkinUI {

class CControlUI;

// One notification from a control to its window ("click", "setfocus",
// "windowinit", ...). Queued copies are owned by the manager's queue.
struct tagTNotifyUI {
    CUiString sType;
    CUiString sVirtualWnd;      // empty unless virtual windows are on
    CControlUI* pSender = nullptr;  // null when the sender died while queued
    DWORD dwTimestamp = 0;
    POINT ptMouse = {};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
using TNotifyUI = tagTNotifyUI;

// Receiver of a window's notifications; every window implements it. Called on
// the UI thread.
class INotifyUI {
public:
    virtual void Notify(tagTNotifyUI& msg) = 0;

protected:
    ~INotifyUI() = default;
};

}  // namespace SkinUI
