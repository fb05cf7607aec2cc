// MeetingDialogHandle: opens the web dialog for the phone lesson window and keeps a
// handle on it. The dialog deletes itself with its window; the handle never owns it.
// UI thread only.
#include "meeting/MeetingDialogHandle.h"

#include "meeting/MeetingDialogUI.h"
#include "utils/Log.h"

namespace {
constexpr DWORD kDialogStyle = 0x96C80000;  // popup, visible, clipping, caption, system menu
constexpr DWORD kDialogExStyle = WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
constexpr float kDialogScale = 1.35f;
constexpr int kPageWidth = 1080;
constexpr int kPageHeight = 876;
}  // namespace

std::unique_ptr<DetailDialog> MeetingDialogHandle::Open(const std::string& url, float scale)
{
    bool flag = true;
    auto* dialog = new MeetingDialogUI(url, &flag, scale * kDialogScale);  // deletes itself with its window
    if (!dialog->CreateNativeWindow(nullptr, L"Dialog", kDialogStyle, kDialogExStyle)) {
        LOG_ERROR(L"web dialog not created, error " << ::GetLastError());
        delete dialog;
        return nullptr;
    }
    dialog->SetPage("C", kPageWidth, kPageHeight);
    dialog->ShowNative(true, true);
    auto handle = std::make_unique<MeetingDialogHandle>();
    handle->m_dialog = dialog->Ref();
    return handle;
}

bool MeetingDialogHandle::IsOpen() const
{
    return static_cast<bool>(m_dialog);
}

void MeetingDialogHandle::Close()
{
    if (WebWindow* dialog = m_dialog.Get()) {
        if (dialog->GetWindowHandle())
            dialog->RequestClose(1);
    }
    m_dialog.Reset();
}
