#pragma once
#include <windows.h>

namespace SkinUI {

// Sees window messages (or loop messages) before the manager does. Setting
// `handled` ends the handling with the returned value. Called on the UI thread.
class IMessageFilterUI {
public:
    virtual LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

}  // namespace SkinUI
