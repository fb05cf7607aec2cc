#pragma once
// The web panel control (skin tag "WebPanel"): shows a page of the web engine inside a
// skinned window. It owns one off-screen view, copies the view's pixels when the window
// paints, forwards its input to the view, places the input method at the page's caret,
// installs the script bridge "qtCmdHandler" in pages of trusted origins and reports
// page calls (JsCallEvent) and finished loads (LoadDoneEvent). Without a ready engine
// (WebEngineReady false) it makes no view, stays blank and calls nothing. UI thread only.
#include <windows.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "meeting/BridgeOriginPolicy.h"
#include "sdk/WkeApi.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CDelegateChain.h"
#include "ui_framework/core/IMessageFilterUI.h"

struct JsBridgeLink;

class CWkeWebkitUI : public SkinUI::CControlUI, public SkinUI::IMessageFilterUI {
    // First: the event sources below live in it.
    std::shared_ptr<JsBridgeLink> m_link;

public:
    // `zoom`: the owning window's display scale.
    explicit CWkeWebkitUI(float zoom);
    ~CWkeWebkitUI() override;

    // For a window's create-control callback: a new panel for the tag "WebPanel"
    // (any case) with the window's scale as zoom; null for any other tag.
    static SkinUI::CControlUI* CreateForTag(LPCWSTR tag, float zoom);

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    // Taken out of its window (kept) or moved to another, the panel leaves the filter
    // list of the window it leaves; DoInit puts it into the new window's list, once.
    void AttachManager(SkinUI::CSkinManager* manager, SkinUI::CControlUI* parent, bool init = true) override;
    void DoInit() override;
    void HandleEvent(SkinUI::TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool PaintSelf(HDC hdc, const RECT& area, SkinUI::CControlUI* stopControl) override;
    // Always answers 0; sets `handled` for WM_SETCURSOR and WM_IME_STARTCOMPOSITION
    // while the mouse is over the control.
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    void Navigate(const std::wstring& url);
    // At most kMaxHomePage characters; a longer address is refused (logged, not loaded).
    void SetHomePage(const std::wstring& url);
    const wchar_t* GetHomePage() const { return m_homePage; }
    static constexpr size_t kMaxHomePage = 1023;
    void ShowDevTools();

    // Runs jsCall("name", value, "arg3", "arg4") in the page: the value as a compact
    // JSON literal, the texts as quoted script strings. A value that cannot be serialised
    // (invalid UTF-8) drops the call.
    void CallJs(const std::string& name, const nlohmann::json& value, const std::string& arg3,
                const std::string& arg4);
    // The script text CallJs runs; empty when the value cannot be serialised.
    static std::string BuildJsCallScript(const std::string& name, const nlohmann::json& value,
                                         const std::string& arg3, const std::string& arg4);

    // The view (null without a ready engine).
    wkeWebView GetView() const { return m_view; }
    // Whether the main frame's current page may use the bridge now.
    bool IsBridgeTrusted() const { return m_origins.IsCurrentPageTrusted(); }
    const BridgeOriginPolicy& Origins() const { return m_origins; }
    // Bridge installs and page calls refused so far because of the page's origin.
    int RefusedBridgeCount() const { return m_refusedBridge; }
    // Records a refusal: logged with the page address (password hidden).
    void ReportRefusedBridge(const char* what);

    // Fired with a pointer to the call's sCmdParam, once per accepted page call.
    CDelegateChain& JsCallEvent;
    // Fired with a pointer to an int: 0 the main frame's load succeeded, 1 it failed.
    CDelegateChain& LoadDoneEvent;

private:
    struct ViewBitmap {
        RECT rect = {};
        void* pixels = nullptr;  // null: the next paint makes the DIB section
        HDC memoryDc = nullptr;
        HBITMAP dib = nullptr;
        HGDIOBJ firstBitmap = nullptr;  // the memory DC's own bitmap, selected back at the end
    };

    bool Alive() const { return !m_destroying; }
    void UpdateCursor();
    void InstallBridge(wkeWebView view);
    bool IsMainFrame(wkeWebView view) const;

    // Engine callbacks; `param` is the control.
    static void WKE_CALL OnTitleChanged(wkeWebView view, void* param, const wkeString title);
    static void WKE_CALL OnURLChanged(wkeWebView view, void* param, const wkeString url);
    static bool WKE_CALL OnNavigation(wkeWebView view, void* param, wkeNavigationType type, wkeString url);
    static wkeWebView WKE_CALL OnCreateView(wkeWebView view, void* param, wkeNavigationType type,
                                            const wkeString url, const void* features);
    static void WKE_CALL OnDocumentReady(wkeWebView view, void* param);
    static bool WKE_CALL OnLoadUrlBegin(wkeWebView view, void* param, const char* url, void* job);
    static void WKE_CALL OnLoadingFinish(wkeWebView view, void* param, const wkeString url,
                                         wkeLoadingResult result, const wkeString failedReason);
    static bool WKE_CALL OnDownload(wkeWebView view, void* param, const char* url);
    static void WKE_CALL OnPaintUpdated(wkeWebView view, void* param, const HDC hdc, int x, int y, int cx,
                                        int cy);
    static void WKE_CALL OnAlertBox(wkeWebView view, void* param, const wkeString msg);
    static bool WKE_CALL OnWindowClosing(wkeWebView view, void* param);

    ViewBitmap m_bitmap;
    wkeWebView m_view = nullptr;
    wchar_t m_homePage[kMaxHomePage + 1] = {};
    int m_cursorType = -1;
    bool m_destroying = false;
    SkinUI::CSkinManager* m_filterManager = nullptr;  // whose window-filter list holds the panel
    BridgeOriginPolicy m_origins;
    int m_refusedBridge = 0;
};
