#pragma once
#include <exception>

#include "ui_framework/core/UiThread.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"

// Runs the body of an SDK callback so that no exception travels back into the SDK: it
// is logged with the callback's name and dropped. For callbacks that may come on any
// thread of the SDK (raw frames and their status): the body touches nothing of the UI.
template <class Body>
void GuardAnyThreadCallback(const wchar_t* callback, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        LOG_ERROR(callback << L": " << Utf8ToWide(e.what()));
    } catch (...) {
        LOG_ERROR(callback << L": unknown exception");
    }
}

// The same for the callbacks that fire the wrapper's events: the SDK calls them back on
// the thread that initialised it, the UI thread (asserted).
template <class Body>
void GuardCallback(const wchar_t* callback, Body body)
{
    SKINUI_ASSERT_UI_THREAD();
    GuardAnyThreadCallback(callback, body);
}
