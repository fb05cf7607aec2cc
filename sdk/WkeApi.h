#pragma once
// The web engine library "node.dll" as the program sees it: the handle and value
// types, the record that backs a native script object, the notification callbacks and
// the types of the entry points the program calls. Every function of the library and
// every callback uses the C calling convention, so a caller may pass more arguments
// than an entry point reads. Everything runs on the UI thread: the engine calls back
// only from inside a call into it or from the thread's message processing.
#include <windows.h>

#include <cstdint>

#define WKE_CALL __cdecl

extern "C" {

// An off-screen web view: the engine's own, opaque to the program.
typedef struct WkeViewTag* wkeWebView;
// A text owned by the engine, handed to callbacks; read it with wkeGetStringW.
typedef struct WkeStringTag* wkeString;
// A frame of a page; wkeIsMainFrame tells the main frame.
typedef void* wkeWebFrameHandle;
// The execution state of a page's scripts (wkeGlobalExec).
typedef struct JsExecStateTag* jsExecState;
// A script value: 64 bits, meaningful only to the engine.
typedef int64_t jsValue;

// Start-up settings of wkeInitializeEx (the program passes none).
struct wkeSettings {
    unsigned mask;
};

// A rectangle in view coordinates.
struct wkeRect {
    int x;
    int y;
    int w;
    int h;
};

// What the engine knows about the notification being delivered (wkeGetTempCallbackInfo):
// valid only inside a callback.
struct wkeTempCallbackInfo {
    int size;                 // bytes of this record
    wkeWebFrameHandle frame;  // the frame the notification is about
    const char* url;          // that frame's address, UTF-8
};

// Loading results of the loading-finished notification.
enum wkeLoadingResult { WKE_LOADING_SUCCEEDED = 0, WKE_LOADING_FAILED = 1, WKE_LOADING_CANCELED = 2 };

// Why a navigation happens (navigation and create-view notifications).
enum wkeNavigationType {
    WKE_NAVIGATION_TYPE_LINKCLICK = 0,
    WKE_NAVIGATION_TYPE_FORMSUBMITTE = 1,
    WKE_NAVIGATION_TYPE_BACKFORWARD = 2,
    WKE_NAVIGATION_TYPE_RELOAD = 3,
    WKE_NAVIGATION_TYPE_FORMRESUBMITT = 4,
    WKE_NAVIGATION_TYPE_OTHER = 5
};

// Flags of the mouse and key events, as in the window messages.
enum wkeMouseFlags {
    WKE_LBUTTON = 0x01,
    WKE_RBUTTON = 0x02,
    WKE_SHIFT = 0x04,
    WKE_CONTROL = 0x08,
    WKE_MBUTTON = 0x10
};

// The native record behind a script object or function made by the host (jsObject,
// jsFunction). The host allocates it and hands it to the engine, which owns it from
// then on and hands it back through `finalize` exactly once, when it drops the value.
// The host may append fields of its own behind this header.
struct jsData;
typedef jsValue(WKE_CALL* jsGetPropertyCallback)(jsExecState es, jsValue object, const char* propertyName);
typedef bool(WKE_CALL* jsSetPropertyCallback)(jsExecState es, jsValue object, const char* propertyName,
                                              jsValue value);
typedef void(WKE_CALL* jsFinalizeCallback)(jsData* data);
// A call of a function value: `args` holds `argCount` values (jsArg reads them too).
typedef jsValue(WKE_CALL* jsCallAsFunctionCallback)(jsExecState es, jsValue object, jsValue* args,
                                                   int argCount);
struct jsData {
    char typeName[100];
    jsGetPropertyCallback propertyGet;
    jsSetPropertyCallback propertySet;
    jsFinalizeCallback finalize;
    jsCallAsFunctionCallback callAsFunction;
};

// Notifications: each registration takes (view, callback, param); the callback gets the
// view and the param first. A null callback unregisters.
typedef void(WKE_CALL* wkeTitleChangedCallback)(wkeWebView view, void* param, const wkeString title);
typedef void(WKE_CALL* wkeURLChangedCallback)(wkeWebView view, void* param, const wkeString url);
// Answer true to go on, false to cancel the navigation.
typedef bool(WKE_CALL* wkeNavigationCallback)(wkeWebView view, void* param, wkeNavigationType type,
                                              wkeString url);
// A page asks for a new window: answer the view to load it in, or null for none.
typedef wkeWebView(WKE_CALL* wkeCreateViewCallback)(wkeWebView view, void* param, wkeNavigationType type,
                                                    const wkeString url, const void* features);
typedef void(WKE_CALL* wkeDocumentReadyCallback)(wkeWebView view, void* param);
// Answer true when the host takes over the request itself.
typedef bool(WKE_CALL* wkeLoadUrlBeginCallback)(wkeWebView view, void* param, const char* url, void* job);
typedef void(WKE_CALL* wkeLoadingFinishCallback)(wkeWebView view, void* param, const wkeString url,
                                                 wkeLoadingResult result, const wkeString failedReason);
// Answer true to let the download go on.
typedef bool(WKE_CALL* wkeDownloadCallback)(wkeWebView view, void* param, const char* url);
// The view's pixels changed in the given rectangle: the host repaints.
typedef void(WKE_CALL* wkePaintUpdatedCallback)(wkeWebView view, void* param, const HDC hdc, int x, int y,
                                                int cx, int cy);
typedef void(WKE_CALL* wkeAlertBoxCallback)(wkeWebView view, void* param, const wkeString msg);
// Answer true to let a page close its window.
typedef bool(WKE_CALL* wkeWindowClosingCallback)(wkeWebView view, void* param);
typedef void(WKE_CALL* wkeNetFaviconCallback)(wkeWebView view, void* param, const char* url, const void* data,
                                              int size);
typedef void(WKE_CALL* wkeOnShowDevtoolsCallback)(wkeWebView view, void* param);

// Types of the entry points (name_fn for the entry `name`).
typedef void(WKE_CALL* wkeInitializeEx_fn)(const wkeSettings* settings);
typedef bool(WKE_CALL* wkeIsInitialize_fn)();
typedef wkeWebView(WKE_CALL* wkeCreateWebView_fn)();
typedef void(WKE_CALL* wkeSetZoomFactor_fn)(wkeWebView view, float factor);
typedef void(WKE_CALL* wkeSetName_fn)(wkeWebView view, const char* name);
typedef void(WKE_CALL* wkeSetTransparent_fn)(wkeWebView view, bool transparent);
typedef void(WKE_CALL* wkeSetUserAgent_fn)(wkeWebView view, const char* userAgent);
typedef void(WKE_CALL* wkeResize_fn)(wkeWebView view, int width, int height);
typedef void(WKE_CALL* wkeLoadURLW_fn)(wkeWebView view, const wchar_t* url);
typedef void(WKE_CALL* wkeDestroyWebView_fn)(wkeWebView view);
// Fills width x height 32-bit pixels, top-down; a pitch of 0 means width * 4 bytes per row.
typedef void(WKE_CALL* wkePaint_fn)(wkeWebView view, void* bits, int pitch);
typedef int(WKE_CALL* wkeGetCursorInfoType_fn)(wkeWebView view);
typedef wkeRect(WKE_CALL* wkeGetCaretRect_fn)(wkeWebView view);
typedef bool(WKE_CALL* wkeFireMouseEvent_fn)(wkeWebView view, unsigned message, int x, int y, unsigned flags);
typedef bool(WKE_CALL* wkeFireContextMenuEvent_fn)(wkeWebView view, int x, int y, unsigned flags);
typedef bool(WKE_CALL* wkeFireMouseWheelEvent_fn)(wkeWebView view, int x, int y, int delta, unsigned flags);
typedef bool(WKE_CALL* wkeFireKeyUpEvent_fn)(wkeWebView view, unsigned virtualKeyCode, unsigned flags,
                                             bool systemKey);
typedef bool(WKE_CALL* wkeFireKeyDownEvent_fn)(wkeWebView view, unsigned virtualKeyCode, unsigned flags,
                                               bool systemKey);
typedef bool(WKE_CALL* wkeFireKeyPressEvent_fn)(wkeWebView view, unsigned charCode, unsigned flags,
                                                bool systemKey);
typedef void(WKE_CALL* wkeSetFocus_fn)(wkeWebView view);
typedef void(WKE_CALL* wkeKillFocus_fn)(wkeWebView view);
typedef void(WKE_CALL* wkeShowDevtools_fn)(wkeWebView view, const wchar_t* path,
                                           wkeOnShowDevtoolsCallback callback, void* param);
typedef void(WKE_CALL* wkeOnTitleChanged_fn)(wkeWebView view, wkeTitleChangedCallback callback, void* param);
typedef void(WKE_CALL* wkeOnURLChanged_fn)(wkeWebView view, wkeURLChangedCallback callback, void* param);
typedef void(WKE_CALL* wkeOnNavigation_fn)(wkeWebView view, wkeNavigationCallback callback, void* param);
typedef void(WKE_CALL* wkeOnCreateView_fn)(wkeWebView view, wkeCreateViewCallback callback, void* param);
typedef void(WKE_CALL* wkeOnDocumentReady_fn)(wkeWebView view, wkeDocumentReadyCallback callback, void* param);
typedef void(WKE_CALL* wkeOnLoadUrlBegin_fn)(wkeWebView view, wkeLoadUrlBeginCallback callback, void* param);
typedef void(WKE_CALL* wkeOnLoadingFinish_fn)(wkeWebView view, wkeLoadingFinishCallback callback, void* param);
typedef void(WKE_CALL* wkeOnDownload_fn)(wkeWebView view, wkeDownloadCallback callback, void* param);
typedef void(WKE_CALL* wkeOnPaintUpdated_fn)(wkeWebView view, wkePaintUpdatedCallback callback, void* param);
typedef void(WKE_CALL* wkeOnAlertBox_fn)(wkeWebView view, wkeAlertBoxCallback callback, void* param);
typedef void(WKE_CALL* wkeOnWindowClosing_fn)(wkeWebView view, wkeWindowClosingCallback callback, void* param);
typedef wkeTempCallbackInfo*(WKE_CALL* wkeGetTempCallbackInfo_fn)(wkeWebView view);
typedef bool(WKE_CALL* wkeIsMainFrame_fn)(wkeWebView view, wkeWebFrameHandle frame);
typedef int(WKE_CALL* wkeNetGetFavicon_fn)(wkeWebView view, wkeNetFaviconCallback callback, void* param);
typedef const wchar_t*(WKE_CALL* wkeGetStringW_fn)(const wkeString text);
typedef jsValue(WKE_CALL* wkeRunJS_fn)(wkeWebView view, const char* script);
typedef jsExecState(WKE_CALL* wkeGlobalExec_fn)(wkeWebView view);
typedef jsValue(WKE_CALL* jsObject_fn)(jsExecState es, jsData* data);
typedef jsValue(WKE_CALL* jsFunction_fn)(jsExecState es, jsData* data);
typedef void(WKE_CALL* jsSetGlobal_fn)(jsExecState es, const char* name, jsValue value);
typedef jsData*(WKE_CALL* jsGetData_fn)(jsExecState es, jsValue value);
typedef jsValue(WKE_CALL* jsArg_fn)(jsExecState es, int index);
// UTF-8, valid until the next call into the engine.
typedef const char*(WKE_CALL* jsToTempString_fn)(jsExecState es, jsValue value);
typedef int(WKE_CALL* jsToInt_fn)(jsExecState es, jsValue value);
typedef jsValue(WKE_CALL* jsInt_fn)(int value);
typedef jsValue(WKE_CALL* jsUndefined_fn)();

// An entry that the program binds but never calls.
typedef void(WKE_CALL* WkeUnusedEntry)();

}  // extern "C"
