#pragma once
// Shared by the kernel tests (the test's thread is the UI thread).
#include <windows.h>

#include <chrono>

#include "kernel/CKernel.h"

// Pumps the UI thread's queue the way the main loop does, until pred holds.
template <typename Pred>
bool PumpUntil(Pred pred, int ms = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!filterKernelMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(1);
    }
    return true;
}
