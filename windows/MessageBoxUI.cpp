// MessageBoxUI: the skinned modal message box. The object lives on its caller's stack
// for the length of the modal loop; the window is owned by the window that opened
// the box, which stays disabled until the box ends. UI thread only.
#include "windows/MessageBoxUI.h"

#include <shellapi.h>

#include <algorithm>

#include "services/BackendHosts.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinPainter.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"

using namespace SkinUI;

namespace {

void OpenWithShell(const std::wstring& url)
{
    ::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

MessageBoxUI::UrlOpener& Opener()
{
    static MessageBoxUI::UrlOpener opener = OpenWithShell;
    return opener;
}

}  // namespace

MessageBoxUI::MessageBoxUI(bool withShadow)
{
    SetShadow(withShadow, true);
}

MessageBoxUI::~MessageBoxUI() = default;

LPCWSTR MessageBoxUI::GetWndClassName() const
{
    return L"Velmora";
}

CUiString MessageBoxUI::GetLayoutFileName()
{
    return CUiString(L"skin/messagebox_ui.xml");
}

std::wstring MessageBoxUI::LoginPageUrl()
{
    return Utf8ToWide(backend_hosts::WebRoot() + "v2/login");
}

void MessageBoxUI::SetUrlOpener(UrlOpener opener)
{
    Opener() = opener ? std::move(opener) : UrlOpener(OpenWithShell);
}

UINT MessageBoxUI::Run(HWND owner, const std::wstring& title, const std::wstring& content,
                       const std::wstring& buttonText, int kind)
{
    // A kind without a box would show a window with no button to end it.
    if (kind < MessageBoxNotice || kind > MessageBoxRegister)
        return 0;
    MessageBoxUI box(true);
    // Owned by the window that opens it: that window cannot be used, closed or freed
    // while the box runs. Made hidden: the modal loop shows it once it is filled and
    // centred (made visible, it showed for a moment empty at the default place).
    if (!box.CreateNativeWindow(owner, L"", 0x96C80000 & ~static_cast<DWORD>(WS_VISIBLE), 0x108))
        return 0;
    box.ShowMessage(title, content, buttonText, kind);
    box.CenterOnOwner();
    return box.RunAsBox();
}

void MessageBoxUI::ShowMessage(const std::wstring& title, const std::wstring& content,
                               const std::wstring& buttonText, int kind)
{
    const std::wstring k = std::to_wstring(kind);
    auto find = [this, &k](const wchar_t* prefix) { return m_manager.FindControlByName((prefix + k).c_str()); };
    m_box = dynamic_cast<CContainerUI*>(find(L"box_"));
    m_buttonRow = dynamic_cast<CContainerUI*>(find(L"box_btn_"));
    m_titleLabel = dynamic_cast<CLabelUI*>(find(L"lab_title_"));
    m_contentLabel = dynamic_cast<CLabelUI*>(find(L"lab_content_"));
    m_okButton = dynamic_cast<CButtonUI*>(find(L"btn_ok_"));
    m_cancelButton = dynamic_cast<CButtonUI*>(find(L"btn_cancel_"));
    m_textBox = dynamic_cast<CContainerUI*>(find(L"box_text_"));
    // A box with a Cancel answers Escape with it; a box with only OK keeps Escape.
    SetEscapeControl(m_cancelButton);

    if (m_box)
        m_box->SetVisible(true);
    if (m_titleLabel)
        m_titleLabel->SetText(title.c_str());
    if (m_contentLabel)
        m_contentLabel->SetText(content.c_str());
    if (m_okButton)
        m_okButton->SetText(buttonText.c_str());
    // The window's own text is what the box says (the skin draws no caption): what reads
    // windows out (a screen reader, a test in another process) can tell one box from another.
    ::SetWindowTextW(m_hWnd, content.c_str());
    if (m_box) {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, m_box->GetFixedWidth(), m_box->GetFixedHeight(), SWP_NOMOVE);
        // Scaled and fitted to its text before it is first shown, as "windowinit"
        // would do it at the first paint: the window then shows at its final size,
        // and its shadow is rendered for that size when it shows (a window that
        // grew inside its first paint kept a shadow of its old size).
        FitBeforeShow();
    }
    // Hidden until the modal loop shows it.
    ShowNative(false);
}

LRESULT MessageBoxUI::HandleDefaultKey(WPARAM key)
{
    // Reached only when no button holds the keyboard (a button takes its own Return).
    if (key == VK_RETURN) {
        CButtonUI* defaultButton = m_cancelButton ? m_cancelButton : m_okButton;
        return defaultButton && defaultButton->Trigger() ? 1 : 0;
    }
    return BaseWindow::HandleDefaultKey(key);
}

void MessageBoxUI::FitBeforeShow()
{
    ScaleBeforeShow();
    CenterOnOwner();
    ShowShadow(true);
    FitWidth();
}

void MessageBoxUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        if (msg.pSender && msg.pSender->GetName() == L"btn_ok_2") {
            LOG_INFO(L"opening the web site's login page");
            Opener()(LoginPageUrl());
        }
        RequestClose(1);
    } else if (msg.sType == L"windowinit") {
        // A box filled by ShowMessage was scaled and fitted before it showed.
        if (scale == 0.0f) {
            ScaleControls();
            CenterOnOwner();
            ShowShadow(true);
            FitWidth();
        }
    }
}

// A content text wider than its label widens the box and the window about their
// centre; a text that fits keeps the layout's sizes. The width is the text's own
// extent in the label's font. The box never grows past the screen's work area: a text
// wider than that is wrapped at the work area's width and the box grows downwards to
// hold its lines, as far as the work area's height; what is still taller scrolls in
// the label's box (the back end's messages are shown whole, never cut). A widened box
// is kept on the work area, its button with it.
void MessageBoxUI::FitWidth()
{
    if (!m_contentLabel || !m_box)
        return;
    const RECT padding = m_contentLabel->GetTextPadding();
    const int textWidth = MeasureContent(0).cx;
    if (textWidth <= 0)
        return;
    // A pixel of slack on each side: a text exactly as wide as its room may be clipped.
    const int wanted = textWidth + padding.left + padding.right + 2;
    if (wanted <= m_contentLabel->GetFixedWidth())
        return;

    RECT work = {};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        work = monitor.rcWork;
    else
        work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;

    const RECT inset = m_box->GetInset();
    const int insets = inset.left + inset.right;
    const int needed = std::max(1, std::min(wanted, workWidth - insets));
    const int total = needed + insets;

    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    const int oldWidth = rc.right - rc.left;
    const int oldHeight = rc.bottom - rc.top;

    // Too long for one line across the work area: the label wraps at its new width.
    int labelWidth = needed;
    int extraHeight = 0;
    if (needed < wanted) {
        m_contentLabel->SetMultiLine(true);
        const int labelHeight = m_contentLabel->GetFixedHeight();
        int height = MeasureContent(needed - padding.left - padding.right).cy + padding.top + padding.bottom;
        if (height > labelHeight) {
            // The room the work area leaves below the box as it is laid out.
            const int room = std::max(0, workHeight - oldHeight);
            int shown = height;
            if (height - labelHeight > room && m_textBox) {
                // Taller than the work area: the label's box scrolls, and the label
                // leaves room for the scroll bar beside it.
                CScrollBarUI* bar = m_textBox->GetVerticalScrollBar();
                const int barWidth = bar ? bar->GetFixedWidth() : 0;
                labelWidth = std::max(1, needed - barWidth);
                height = MeasureContent(labelWidth - padding.left - padding.right).cy + padding.top + padding.bottom;
                shown = labelHeight + room;
            }
            extraHeight = shown - labelHeight;
            m_contentLabel->SetFixedHeight(height);
            if (m_textBox)
                m_textBox->SetFixedHeight(shown);
            m_box->SetFixedHeight(m_box->GetFixedHeight() + extraHeight);
        }
    }

    const int height = oldHeight + extraHeight;
    int left = rc.left - (total - oldWidth) / 2;
    left = std::max(static_cast<int>(work.left), std::min(left, static_cast<int>(work.right) - total));
    int top = rc.top - extraHeight / 2;
    top = std::max(static_cast<int>(work.top), std::min(top, static_cast<int>(work.bottom) - height));
    ::SetWindowPos(m_hWnd, nullptr, left, top, total, height, SWP_NOZORDER);
    const int content = total - insets;
    if (m_buttonRow)
        m_buttonRow->SetFixedWidth(content);
    if (m_cancelButton) {
        // Each button in the middle of its half of the row.
        const int half = content / 2;
        m_cancelButton->SetPadding(RECT{(half - m_cancelButton->GetFixedWidth()) / 2, 0, 0, 0});
        if (m_okButton)
            m_okButton->SetPadding(RECT{half - m_okButton->GetFixedWidth(), 0, 0, 0});
    } else if (m_okButton) {
        m_okButton->SetPadding(RECT{(total - m_okButton->GetFixedWidth()) / 2 - inset.left, 0, 0, 0});
    }
    m_box->SetFixedWidth(total);
    if (m_textBox)
        m_textBox->SetFixedWidth(needed);
    m_contentLabel->SetFixedWidth(labelWidth);
}

// The content text's extent in the label's font: on one line when `wrapWidth` is 0,
// else broken into lines no wider than `wrapWidth`.
SIZE MessageBoxUI::MeasureContent(int wrapWidth)
{
    SIZE size = {0, 0};
    if (!m_contentLabel || m_contentLabel->GetText().IsEmpty())
        return size;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return size;
    // Measured as the label draws it.
    RECT rc = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    UINT style = m_contentLabel->GetTextStyle() & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM);
    style = wrapWidth > 0 ? ((style & ~DT_SINGLELINE) | DT_WORDBREAK) : (style | DT_SINGLELINE);
    CSkinPainter::DrawPlainText(dc, &m_manager, rc, m_contentLabel->GetText().GetData(), 0,
                                m_contentLabel->GetFont(), DT_CALCRECT | style);
    ::ReleaseDC(m_hWnd, dc);
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    return size;
}
