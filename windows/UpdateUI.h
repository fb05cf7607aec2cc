#pragma once
#include <windows.h>

#include "services/VersionInfo.h"
#include "ui_framework/core/CDelegateChain.h"
#include "windows/BaseWindow.h"

namespace SkinUI {
class CControlUI;
}  // namespace SkinUI
class IVersionService;

// The update window: the download's progress as a bar that fills a 437-pixel track,
// with the percentage on a marker that moves with the bar's end. BindDownload
// subscribes it to the version service and starts the download. Made by the login
// window, which owns the object: it does not delete itself; closedEvent fires (with
// null) when its native window is gone, and the owner frees it after that firing has
// returned. Its service handlers are removed when its window goes, or with the
// object at the latest. UI thread only.
class UpdateUI : public BaseWindow {
public:
    UpdateUI();
    ~UpdateUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    // Finds the bar's controls, subscribes to the service's progress and end events
    // and asks the service for the download. Nothing else starts it.
    virtual void BindDownload(VersionInfo info, bool backgroundDownload);

    // float* ratio 0 to 1 (UI thread); values outside are held to the range.
    bool OnDownloadProgress(void* ratio);
    // The service's failed-or-stopped event: nothing to do here (the login window
    // handles it); answers false.
    bool OnDownloadEnded(void* unused);

    // Fired with null from the window's final message.
    CDelegateChain closedEvent;

    bool IsBackgroundDownload() const { return backgroundDownload; }
    // The native window is gone and closedEvent has fired.
    bool IsFinished() const { return finished; }
    SkinUI::CControlUI* GetBar() const { return progress_load; }
    SkinUI::CControlUI* GetTrack() const { return progress_unload; }
    SkinUI::CControlUI* GetValueLabel() const { return lab_value; }

protected:
    void OnFinalMessage(HWND hwnd) override;

private:
    void Unsubscribe();

    SkinUI::CControlUI* progress_unload = nullptr;
    SkinUI::CControlUI* progress_load = nullptr;
    SkinUI::CControlUI* lab_value = nullptr;
    RECT valueRect = {};
    bool backgroundDownload = false;
    bool finished = false;
    IVersionService* service = nullptr;
};
