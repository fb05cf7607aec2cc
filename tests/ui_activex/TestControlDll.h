#pragma once
// What the test ActiveX control library (built next to the tests, never
// shipped) shares with the tests: its class ids and the statistics it keeps.
#include <windows.h>

namespace ActiveXTest {

// {6B1E5C20-0D4A-4F3B-9E61-2A7C51D00001}: draws itself windowless.
constexpr CLSID kClsidWindowless = {0x6b1e5c20, 0x0d4a, 0x4f3b, {0x9e, 0x61, 0x2a, 0x7c, 0x51, 0xd0, 0x00, 0x01}};
// ...0002: lives in a window of its own.
constexpr CLSID kClsidWindowed = {0x6b1e5c20, 0x0d4a, 0x4f3b, {0x9e, 0x61, 0x2a, 0x7c, 0x51, 0xd0, 0x00, 0x02}};
// ...0003: invisible at run time.
constexpr CLSID kClsidInvisible = {0x6b1e5c20, 0x0d4a, 0x4f3b, {0x9e, 0x61, 0x2a, 0x7c, 0x51, 0xd0, 0x00, 0x03}};

// Colours the control paints with (COLORREF).
constexpr COLORREF kWindowlessColour = RGB(220, 20, 60);
constexpr COLORREF kWindowedColour = RGB(30, 60, 200);
// ...0004: windowless, and wants its client site before it is initialised.
constexpr CLSID kClsidSiteFirst = {0x6b1e5c20, 0x0d4a, 0x4f3b, {0x9e, 0x61, 0x2a, 0x7c, 0x51, 0xd0, 0x00, 0x04}};

struct Stats {
    LONG liveObjects;          // controls, class factories and the like alive
    LONG draws;                // IViewObject::Draw calls
    LONG activations;          // successful in-place activations
    LONG deactivations;        // in-place deactivations
    LONG messages;             // OnWindowMessage calls
    UINT lastMessage;          // the last one's message number
    LONG initNewCalls;         // IPersistStreamInit::InitNew
    BOOL siteAtInitNew;        // whether the client site was set when InitNew came
    LONG lastSiteRelease;      // what the client site's Release answered when the control let go
    LONG extentCx;             // the last SetExtent (HIMETRIC)
    LONG extentCy;
    HWND ownWindow;            // the windowed control's own window
    HWND frameWindow;          // GetWindowContext's frame window
    UINT frameAccelerators;    // its accelerator count
    WCHAR containerApp[32];    // SetHostNames' container name
};

// Exported as "TestControlStats": the library's statistics.
typedef Stats*(WINAPI* StatsProc)();

}  // namespace ActiveXTest
