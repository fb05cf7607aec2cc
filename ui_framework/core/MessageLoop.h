#pragma once

namespace SkinUI {

// The message pump of a program whose only loop is the UI framework's: runs until
// WM_QUIT. Each message is offered to the skin managers' pre-translation first
// (CSkinManager::PreDispatchMessage) and dispatched only when they leave it. UI thread.
void MessageLoop();

}  // namespace SkinUI
