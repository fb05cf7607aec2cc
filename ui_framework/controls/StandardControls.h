#pragma once
#include <windows.h>

namespace SkinUI {

class CControlUI;

// The controls library's control factory: a new control for one of this
// library's tag words (compared without regard to case, unless the word's row
// asks for exact case), null for any other word.
CControlUI* CreateStandardControl(LPCWSTR tag);

// Adds CreateStandardControl to the skin manager's control factories, once per
// process (later calls do nothing). Every program that links this library runs
// it before main, so calling it is only needed where that start-up registration
// is not wanted to be relied on.
void RegisterStandardControls();

}  // namespace SkinUI
