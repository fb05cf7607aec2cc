#pragma once
#include <exception>

#include "ui_framework/core/UiThread.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"

// Runs the body of an SDK callback so that no exception thrown by an event subscriber
// travels back into the SDK: it is logged with the callback's name and dropped. The SDK
// calls back on the thread that initialised it, the UI thread (asserted).
template <class Body>
void GuardCallback(const wchar_t* callback, Body body)
{
    SKINUI_ASSERT_UI_THREAD();
    try {
        body();
    } catch (const std::exception& e) {
        LOG_ERROR(callback << L": " << Utf8ToWide(e.what()));
    } catch (...) {
        LOG_ERROR(callback << L": unknown exception");
    }
}
