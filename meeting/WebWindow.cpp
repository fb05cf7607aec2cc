// WebWindow: one page in a skinned window, with its loading animation.
#include "meeting/WebWindow.h"

#include "meeting/CWkeWebkitUI.h"
#include "utils/TextFunctions.h"
#include "windows/GifLoadingUI.h"

using namespace SkinUI;

WebWindow::WebWindow(const std::string& url, float windowScale)
    : m_url(url), m_self(std::make_shared<WebWindowRef::Slot>())
{
    scale = windowScale;
    m_self->window = this;
}

WebWindow::~WebWindow()
{
    m_self->window = nullptr;
    delete m_pLoading;
    m_pLoading = nullptr;
}

LPCWSTR WebWindow::GetWndClassName() const
{
    return L"WebWindow";
}

void WebWindow::OnFinalMessage(HWND hwnd)
{
    // Holders learn first: nothing may reach the window while it is being deleted.
    m_self->window = nullptr;
    BaseWindow::OnFinalMessage(hwnd);
    ClosedEvent.Fire(this);
    delete this;
}

CUiString WebWindow::GetLayoutFileName()
{
    return CUiString(L"skin/web_window.xml");
}

CControlUI* WebWindow::CreateCustomControl(LPCWSTR tag)
{
    if (CControlUI* panel = CWkeWebkitUI::CreateForTag(tag, scale))
        return panel;
    return BaseWindow::CreateCustomControl(tag);
}

void WebWindow::InitWindow()
{
    // The creator places the window afterwards.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pWebControl = dynamic_cast<CWkeWebkitUI*>(m_manager.FindControlByName(L"web_panel"));
    LoadPage();
}

void WebWindow::Notify(tagTNotifyUI&) {}

void WebWindow::LoadPage()
{
    if (!m_pLoading) {
        m_pLoading = new GifLoadingUI(scale, m_hWnd, kLoadingFrameMs);
        m_pLoading->CreateNativeWindow(m_hWnd, L"loading", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                       WS_EX_WINDOWEDGE);
        m_pLoading->ShowNative(false, true);
    }
    // Started before the page is asked for, so that a load reported at once stops it.
    m_pLoading->StartLoading();
    if (m_pWebControl)
        m_pWebControl->Navigate(Utf8ToWide(m_url));
}

void WebWindow::ShowLoading(bool show)
{
    if (!m_pLoading)
        return;
    if (show)
        m_pLoading->StartLoading();
    else
        m_pLoading->StopLoading();
}

void WebWindow::CenterLoading()
{
    if (m_pLoading)
        m_pLoading->CenterOnOwner();
}

void WebWindow::CallJs(const std::string& name, const nlohmann::json& value, const std::string& arg3,
                       const std::string& arg4)
{
    if (m_pWebControl)
        m_pWebControl->CallJs(name, value, arg3, arg4);
}
