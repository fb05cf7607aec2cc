// UpdateUI: the update download's progress window. Created, shown and freed by the
// login window (LoginUIUpdate.cpp); the object outlives its native window until its
// owner frees it after closedEvent. UI thread only; the version service fires the
// events it takes on the UI thread.
#include "windows/UpdateUI.h"

#include <cmath>
#include <cstdio>

#include "kernel/CKernel.h"
#include "services/VersionService.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Log.h"

using namespace SkinUI;

UpdateUI::UpdateUI()
{
    SetShadow(true, true);
}

UpdateUI::~UpdateUI()
{
    Unsubscribe();
}

LPCWSTR UpdateUI::GetWndClassName() const
{
    return L"update";
}

CUiString UpdateUI::GetLayoutFileName()
{
    return CUiString(L"skin/update_ui.xml");
}

void UpdateUI::BindDownload(VersionInfo info, bool background)
{
    progress_unload = m_manager.FindControlByName(L"progress_unload");
    progress_load = m_manager.FindControlByName(L"progress_load");
    lab_value = m_manager.FindControlByName(L"lab_value");
    backgroundDownload = background;
    service = GetVersionService(CKernel::instance());
    if (!service) {
        LOG_ERROR(L"no version service");
        return;
    }
    service->downloadProgressEvent += MakeDelegate(this, &UpdateUI::OnDownloadProgress);
    service->downloadFailedEvent += MakeDelegate(this, &UpdateUI::OnDownloadEnded);
    service->downloadPackage(info);
}

void UpdateUI::Unsubscribe()
{
    if (!service)
        return;
    service->downloadProgressEvent -= MakeDelegate(this, &UpdateUI::OnDownloadProgress);
    service->downloadFailedEvent -= MakeDelegate(this, &UpdateUI::OnDownloadEnded);
    service = nullptr;
}

bool UpdateUI::OnDownloadProgress(void* data)
{
    if (!data || !progress_unload || !progress_load)
        return true;
    float ratio = *static_cast<const float*>(data);
    if (!(ratio >= 0.0f))  // NaN too
        ratio = 0.0f;
    if (ratio > 1.0f)
        ratio = 1.0f;
    const int track = progress_unload->GetFixedWidth();
    progress_load->SetFixedWidth(static_cast<int>(track * ratio));
    if (lab_value) {
        // The marker's centre follows the bar's end.
        const int width = valueRect.right - valueRect.left;
        RECT moved = valueRect;
        moved.left = static_cast<int>((valueRect.left + track * ratio) - width * 0.5);
        moved.right = moved.left + width;
        lab_value->SetBounds(moved, true);
        wchar_t text[16];
        swprintf(text, sizeof(text) / sizeof(text[0]), L"%d%%", static_cast<int>(ratio * 100));
        lab_value->SetText(text);
    }
    return true;
}

bool UpdateUI::OnDownloadEnded(void*)
{
    return false;
}

void UpdateUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        if (!msg.pSender)
            return;
        if (msg.pSender->GetName() == L"btn_close")
            RequestClose(1);
        else if (msg.pSender->GetName() == L"btn_min")
            ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
        if (CControlUI* value = m_manager.FindControlByName(L"lab_value"))
            valueRect = value->GetRelativeBounds();
    }
}

// The window is gone: no more service events reach it; the owner frees the object
// once this firing has returned.
void UpdateUI::OnFinalMessage(HWND hwnd)
{
    Unsubscribe();
    BaseWindow::OnFinalMessage(hwnd);
    finished = true;
    closedEvent.Fire(nullptr);
}
