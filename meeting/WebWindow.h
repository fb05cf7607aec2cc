#pragma once
// A skinned window whose whole client area is one web panel showing one page, with
// the loading animation over it while the page loads. The companion window keeps one
// beside the meeting; the web dialog derives from it. Allocated with new; it deletes
// itself when its native window is destroyed: every WebWindowRef taken from it reads
// null from then on, and ClosedEvent tells those who subscribed. UI thread only.
#include <windows.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ui_framework/core/CDelegateChain.h"
#include "windows/BaseWindow.h"

class CWkeWebkitUI;
class GifLoadingUI;
class WebWindow;

// A non-owning handle on a web window that learns when the window is gone: Get()
// answers null once the window has deleted itself, so a holder never reaches a freed
// window. Copyable; holders need not unregister.
class WebWindowRef {
public:
    WebWindowRef() = default;
    WebWindow* Get() const { return m_slot ? m_slot->window : nullptr; }
    WebWindow* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { m_slot.reset(); }

private:
    friend class WebWindow;
    struct Slot {
        WebWindow* window = nullptr;
    };
    explicit WebWindowRef(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}

    std::shared_ptr<Slot> m_slot;
};

class WebWindow : public BaseWindow {
public:
    static constexpr UINT kLoadingFrameMs = 90;

    // `url`: the page address (UTF-8); `windowScale`: the display scale (web panel zoom).
    WebWindow(const std::string& url, float windowScale);
    ~WebWindow() override;

    LPCWSTR GetWndClassName() const override;
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    CUiString GetLayoutFileName() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    SkinUI::CControlUI* CreateCustomControl(LPCWSTR tag) override;

    // Starts the loading animation (made on the first call) and loads the page again.
    void LoadPage();
    // Null before InitWindow, and for a skin without "web_panel".
    CWkeWebkitUI* GetWebControl() const { return m_pWebControl; }
    void ShowLoading(bool show);
    void CenterLoading();
    // Runs the page's jsCall through the web panel; nothing without one.
    void CallJs(const std::string& name, const nlohmann::json& value, const std::string& arg3,
                const std::string& arg4);

    // A handle that reads null once this window is gone.
    WebWindowRef Ref() const { return WebWindowRef(m_self); }
    const std::string& GetPageUrl() const { return m_url; }

    // Fired once, with a pointer to this window, when its native window has gone and
    // just before the object deletes itself; its handles already read null.
    CDelegateChain ClosedEvent;
    // Null until the first LoadPage.
    GifLoadingUI* GetLoadingWindow() const { return m_pLoading; }

protected:
    CWkeWebkitUI* m_pWebControl = nullptr;  // belongs to the control tree
    GifLoadingUI* m_pLoading = nullptr;     // owned; a child window of this one
    std::string m_url;

private:
    std::shared_ptr<WebWindowRef::Slot> m_self;
};
