#pragma once
// Test control of the stand-in web engine (node.dll): exports beyond the engine's own,
// looked up by name with GetProcAddress. They drive what a page would do (bridge calls,
// notifications), set what the page answers (cursor, caret) and read back what the
// program did (scripts run, input given, view settings). UI thread only, like the engine.
#include "sdk/WkeApi.h"

// The stand-in's picture of a page (wkePaint): a band across the top with the page's
// title and address in white, a checkerboard below it. Colours as 0xAARRGGBB.
constexpr int kNodeBandHeight = 48;
constexpr unsigned kNodeBandColor = 0xFF203A5Cu;        // a loaded page (or none yet)
constexpr unsigned kNodeFailedBandColor = 0xFF8B1E1Eu;  // the last load failed
constexpr int kNodeCheckerSize = 32;
constexpr unsigned kNodeCheckerLight = 0xFFE3ECF7u;     // squares with (x / 32 + y / 32) even
constexpr unsigned kNodeCheckerDark = 0xFF9DC3E6u;      // the others

// The type of the script block a page may carry: a JSON array of calls, each an array
// of texts (the arguments of "qtCmdHandler.clientCall", 0 to 5 of them), sent in order
// through the page's bridge once the document is ready, e.g.
//   <script type="application/x-client-calls">[["getUserInfo", "{\"a\":1}"], ["ready"]]</script>
#define NODE_CLIENT_CALLS_SCRIPT_TYPE "application/x-client-calls"
// The type of the script block by which a page moves itself on: its text is the address
// (absolute, or relative to the page) that the page's script goes to once its document
// is ready (after its address is reported, its calls made, before its load finishes),
// given to the host as a navigation of the kind "other", e.g.
//   <script type="application/x-navigate-to">https://other.example/page.html</script>
// The first link of a page (<a href="...">) is followed by nodeTestFollowLink.
#define NODE_NAVIGATE_TO_SCRIPT_TYPE "application/x-navigate-to"

// A test holds the engine's start (wkeInitializeEx) in the program it starts by giving
// it this variable, set to a name: the stand-in then sets the event "<name>_held" (made
// by the test) and waits until the test sets "<name>_release", two minutes at most. The
// program's thread that starts the engine is held meanwhile, as a slow start holds it.
#define NODE_START_HOLD_VARIABLE L"NODE_STANDIN_START_HOLD"
#define NODE_START_HELD_SUFFIX L"_held"
#define NODE_START_RELEASE_SUFFIX L"_release"

extern "C" {

struct NodeTestViewState {
    int width;
    int height;
    float zoom;
    int transparent;
    int focused;
    int callbacksRegistered;   // notifications with a callback set
    int loadsStarted;          // wkeLoadURLW calls
    int loadsFinished;         // loading-finished notifications given
    int documentsReady;        // document-ready notifications given
    int faviconRequests;       // wkeNetGetFavicon calls
    int devtoolsOpened;        // wkeShowDevtools calls
    char name[64];             // wkeSetName
    char userAgent[256];       // wkeSetUserAgent
    wchar_t url[1024];         // the address of the current document (after redirects)
    wchar_t title[256];        // its title
    wchar_t devtoolsPath[512]; // the last path given to wkeShowDevtools
};

// Calls "qtCmdHandler.clientCall" of the view's page with the texts as arguments, as a
// page script would: reads the property, calls the function, drops it. The call's
// integer answer, or -1 when the page has no bridge (or no such function).
typedef int(WKE_CALL* nodeTestClientCall_fn)(wkeWebView view, int argc, const char* const* argv);
// Reads a property of "qtCmdHandler" as text into buf ("undefined" for none). 1 when
// the page has the bridge, 0 otherwise.
typedef int(WKE_CALL* nodeTestGetProperty_fn)(wkeWebView view, const char* name, char* buf, int size);
// Writes an integer property of "qtCmdHandler": the setter's answer (1/0), -1 without bridge.
typedef int(WKE_CALL* nodeTestSetProperty_fn)(wkeWebView view, const char* name, int value);
// Keeps the function value of "qtCmdHandler.clientCall" as a page would keep it in a
// variable; 1 when there was one. nodeTestCallHeld calls the kept function (-1 when
// none); nodeTestReleaseHeld drops it (finalising it).
typedef int(WKE_CALL* nodeTestHoldClientCall_fn)(wkeWebView view);
typedef int(WKE_CALL* nodeTestCallHeld_fn)(wkeWebView view, int argc, const char* const* argv);
typedef void(WKE_CALL* nodeTestReleaseHeld_fn)(wkeWebView view);
// Drops a global of the page now (finalising its record); 1 when there was one.
typedef int(WKE_CALL* nodeTestDropGlobal_fn)(wkeWebView view, const char* name);
// Gives notifications now, on this thread, as the engine would.
typedef void(WKE_CALL* nodeTestFireDocumentReady_fn)(wkeWebView view);
typedef void(WKE_CALL* nodeTestFireLoadingFinish_fn)(wkeWebView view, int result, int mainFrame);
typedef int(WKE_CALL* nodeTestFireNavigation_fn)(wkeWebView view, const wchar_t* url);  // the answer
typedef void(WKE_CALL* nodeTestFireUrlChanged_fn)(wkeWebView view, const wchar_t* url);
// A click on the first link of the page shown: a navigation of the kind "link click"
// that replaces the load under way (cancelled) and loads the link's address. 1 when the
// page has a link and the host let the navigation go on, 0 otherwise.
typedef int(WKE_CALL* nodeTestFollowLink_fn)(wkeWebView view);
// The script of the page shown moves it on ("location.href = url", the address absolute
// or relative to the page): a navigation of the kind "other" that replaces the load
// under way (cancelled) and loads the address. Only a page that loaded runs script (it
// stays shown when a later load gets no reply). 1 when there is one and the host let the
// navigation go on, 0 otherwise.
typedef int(WKE_CALL* nodeTestScriptNavigate_fn)(wkeWebView view, const wchar_t* url);
typedef void(WKE_CALL* nodeTestFireAlert_fn)(wkeWebView view, const wchar_t* text);
typedef wkeWebView(WKE_CALL* nodeTestFireCreateView_fn)(wkeWebView view, const wchar_t* url);  // the answer
typedef int(WKE_CALL* nodeTestFireDownload_fn)(wkeWebView view, const char* url);  // the answer; -1: no callback
typedef int(WKE_CALL* nodeTestFireWindowClosing_fn)(wkeWebView view);             // the answer; -1: no callback
// Scripts run by wkeRunJS, in order: count, text of one (its length; -1 when out of
// range), forget them.
typedef int(WKE_CALL* nodeTestScriptCount_fn)(wkeWebView view);
typedef int(WKE_CALL* nodeTestScriptText_fn)(wkeWebView view, int index, char* buf, int size);
typedef void(WKE_CALL* nodeTestClearScripts_fn)(wkeWebView view);
// Input given to the view, one text line per call, in order:
//   "mouse 0x201 10 20 0x1"      wkeFireMouseEvent(message, x, y, flags)
//   "contextmenu 10 20 0x8"      wkeFireContextMenuEvent(x, y, flags)
//   "wheel 10 20 120 0x0"        wkeFireMouseWheelEvent(x, y, delta, flags)
//   "keydown 65 0x1e0001 0"      wkeFireKeyDownEvent(code, flags, system key); keyup, keypress alike
//   "focus", "killfocus"         wkeSetFocus, wkeKillFocus
typedef int(WKE_CALL* nodeTestInputCount_fn)(wkeWebView view);
typedef int(WKE_CALL* nodeTestInputEntry_fn)(wkeWebView view, int index, char* buf, int size);
typedef void(WKE_CALL* nodeTestClearInput_fn)(wkeWebView view);
// What the page answers for the cursor type and the caret.
typedef void(WKE_CALL* nodeTestSetCursorType_fn)(wkeWebView view, int type);
typedef void(WKE_CALL* nodeTestSetCaret_fn)(wkeWebView view, int x, int y, int width, int height);
// The view's settings and counters; 0 for an unknown view.
typedef int(WKE_CALL* nodeTestViewState_fn)(wkeWebView view, NodeTestViewState* state);
// Views alive, native records finalised so far, wkeInitializeEx calls.
typedef int(WKE_CALL* nodeTestLiveViews_fn)();
typedef int(WKE_CALL* nodeTestFinalizedRecords_fn)();
typedef int(WKE_CALL* nodeTestInitCount_fn)();
// Starts `count` threads of the engine at once and waits for their end. For a test's
// warm-up: the threads runtime linked into the engine opens an event of its own, kept for
// the life of the process, the first time two of its threads start or end at the same
// moment (as two page loads' fetch threads may, at any meeting).
typedef void(WKE_CALL* nodeTestStartThreadsAtOnce_fn)(int count);

}  // extern "C"
