#pragma once
#include <windows.h>

namespace SkinUI {

// Keyboard translator offered loop messages first; 0 means consumed. Called on
// the UI thread.
class ITranslateAccelerator {
public:
    virtual LRESULT TranslateKeyMessage(MSG* msg) = 0;

protected:
    ~ITranslateAccelerator() = default;
};

}  // namespace SkinUI
