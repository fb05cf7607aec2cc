// Entry of Tallowick, the countdown overlay: reads its one argument, creates the
// overlay window and pumps messages until the window is gone.
#include <windows.h>

#include <string>

#include "countdown_overlay/CountdownCommandLine.h"
#include "countdown_overlay/CountdownUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/MessageLoop.h"

namespace {

// Per-monitor awareness (version 2) where the system offers it; silently nothing else.
void BecomeDpiAware()
{
    HMODULE user32 = ::LoadLibraryW(L"USER32.dll");
    if (!user32)
        return;
    typedef DPI_AWARENESS_CONTEXT(WINAPI * SetContext)(DPI_AWARENESS_CONTEXT);
    auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    if (set)
        set(reinterpret_cast<DPI_AWARENESS_CONTEXT>(static_cast<INT_PTR>(-4)));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    SkinUI::CSkinManager::SetModuleInstance(instance);
    BecomeDpiAware();
    const CountdownCommandLine line = CountdownCommandLine::Parse(commandLine ? commandLine : "");
    CountdownUI overlay(line.mainWindow, line.scale, line.minus, line.remindSeconds);
    overlay.Create();
    SkinUI::MessageLoop();
    return 0;
}
