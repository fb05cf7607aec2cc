#pragma once
// The web dialog: a top-level web window showing one page at a fixed size, in a corner
// of the screen or in its middle. Adds a close button, reloading of a page that failed
// to load, a reconnect box after repeated failures, and the page command "closeDialog";
// Escape closes it as the close button does.
// Allocated with new by its opener, which creates the native window (class "Velmora")
// and calls SetPage before the first paint; it deletes itself when its native window is
// destroyed (WebWindowRef tells holders). UI thread only.
#include <windows.h>

#include <string>

#include "meeting/WebWindow.h"

namespace SkinUI {
class CControlUI;
}

// Failed page loads since the count was last set back (shared with the companion
// window's web panel). UI thread only.
extern int g_nPageLoadCount;

class MeetingDialogUI : public WebWindow {
public:
    // Failed loads that are retried before the reconnect box shows.
    static constexpr int kReloadLimit = 5;

    MeetingDialogUI(const std::string& url, float windowScale);
    // The phone road's form; the flag is kept as given (true there).
    MeetingDialogUI(const std::string& url, bool* flag, float windowScale);
    ~MeetingDialogUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    // `position`: "C", "LT", "LB", "RT" or "RB" (anything else: the centre); the page
    // size in unscaled pixels. Takes the screen-width scale.
    void SetPage(const std::string& position, int width, int height);

    // Handlers on the web panel's events.
    bool OnJsCall(void* param);
    bool OnLoadDone(void* param);

    // Where a page of `width` x `height` at `scale` goes on a `screenWidth` x
    // `screenHeight` screen; `taskbar` (null when there is none) takes room only at the
    // right or bottom edge.
    static POINT PlaceOnScreen(const std::string& position, int width, int height, float scale, int screenWidth,
                               int screenHeight, const RECT* taskbar);
    // The taskbar's window rectangle: false (and an empty rectangle) without a visible one.
    static bool FindTaskbar(RECT* rect);

    const std::string& GetPosition() const { return m_position; }
    bool GetFlag() const { return m_flag; }

private:
    void FindControls();
    void Subscribe();
    void PlaceWindow();

    SkinUI::CControlUI* m_pBtnClose = nullptr;
    SkinUI::CControlUI* m_pBtnReconnect = nullptr;
    SkinUI::CControlUI* m_pBoxReconnect = nullptr;
    std::string m_position;
    int m_width = 0;
    int m_height = 0;
    bool m_flag = false;
    bool m_subscribed = false;
};
