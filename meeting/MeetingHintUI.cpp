// MeetingHintUI: the page's timed notice. A top-level pop-up made by the companion
// window; closes itself when its timer fires or its button is clicked, and frees
// itself when its window is gone. UI thread only.
#include "meeting/MeetingHintUI.h"

#include "meeting/MeetingDialogUI.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace SkinUI;

MeetingHintUI::MeetingHintUI()
{
    SetShadow(true, true);
}

MeetingHintUI::~MeetingHintUI() = default;

CUiString MeetingHintUI::GetLayoutFileName()
{
    return CUiString(L"skin/meeting_hint_ui.xml");
}

void MeetingHintUI::InitWindow()
{
    m_labTitle = dynamic_cast<CLabelUI*>(m_manager.FindControlByName(L"lab_title"));
    m_labText = dynamic_cast<CLabelUI*>(m_manager.FindControlByName(L"lab_text"));
    m_boxContent = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"box_content"));
    m_boxFrame = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"box_frame"));
    m_btnClose = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_close"));
}

void MeetingHintUI::SetContent(const std::string& title, const std::string& content, int seconds)
{
    if (seconds > 0) {
        // At most a day, so seconds x 1000 stays inside the timer's range.
        const UINT ms = static_cast<UINT>(seconds > 86400 ? 86400 : seconds) * 1000u;
        m_timerOn = ::SetTimer(m_hWnd, kCloseTimer, ms, nullptr) != 0;
    }
    if (m_labTitle)
        m_labTitle->SetText(Utf8ToWide(title).c_str());
    m_content = content;
}

LRESULT MeetingHintUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCloseTimer) {
        ::KillTimer(m_hWnd, kCloseTimer);
        m_timerOn = false;
        RequestClose(1);
    }
    return WindowImplBase::ProcessMessage(message, wParam, lParam);
}

namespace {

// A character of a word in a spaced script (Latin letters, digits and their marks):
// Chinese text may break between any two characters, such a word only at a space.
bool InSpacedWord(wchar_t c)
{
    return c != L' ' && c != L'\n' && c < 0x2E80;
}

}  // namespace

std::vector<std::wstring> MeetingHintUI::WrapTextToWidth(HDC dc, HFONT font, const std::string& utf8Text, int maxWidth,
                                                         int* lineHeight)
{
    std::vector<std::wstring> lines;
    if (!dc)
        return lines;
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    std::wstring rest = Utf8ToWide(utf8Text);
    SIZE size = {};
    while (!rest.empty()) {
        int fit = 0;
        ::GetTextExtentExPointW(dc, rest.c_str(), static_cast<int>(rest.size()), maxWidth > 0 ? maxWidth : 0, &fit,
                                nullptr, &size);
        // At least one character a line, so it always ends.
        size_t n = fit > 0 ? static_cast<size_t>(fit) : 1;
        if (n >= rest.size()) {
            lines.push_back(rest);
            break;
        }
        if (n > 1 && InSpacedWord(rest[n - 1]) && (InSpacedWord(rest[n]) || rest[n] == L' ')) {
            // Inside a word, or at its end with the space that follows past the width (the
            // next line would start with it): the line ends after its last space, if it
            // has one after its start.
            const size_t space = rest.find_last_of(L' ', n - 1);
            if (space != std::wstring::npos && space > 0)
                n = space + 1;
        }
        if (rest[n] >= 0xDC00 && rest[n] <= 0xDFFF)
            n = n > 1 ? n - 1 : n + 1;  // never between the halves of a surrogate pair
        if (n >= rest.size()) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, n) + L"\n");
        rest.erase(0, n);
    }
    if (lineHeight) {
        ::GetTextExtentPoint32W(dc, L"Ag", 2, &size);
        *lineHeight = size.cy;
    }
    if (old)
        ::SelectObject(dc, old);
    return lines;
}

POINT MeetingHintUI::PlaceOnScreen(int width, int height, int screenWidth, int screenHeight, const RECT* taskbar)
{
    int right = 0;
    int bottom = 0;
    if (taskbar) {
        const int barWidth = taskbar->right - taskbar->left;
        const int barHeight = taskbar->bottom - taskbar->top;
        if (barHeight > barWidth)
            right = taskbar->left == 0 ? 0 : barWidth;
        else
            bottom = taskbar->top == 0 ? 0 : barHeight;
    }
    return POINT{screenWidth - width - right, screenHeight - height - bottom};
}

void MeetingHintUI::LayOut()
{
    const float reference = GetScaleToReference();
    scale = reference > 0.0f ? reference : 1.0f;
    ScaleControls();
    if (!m_boxContent || !m_labText || !m_labTitle || !m_boxFrame || !m_btnClose)
        return;

    const int maxWidth = m_boxContent->GetFixedWidth() > 0 ? m_boxContent->GetFixedWidth() : m_boxContent->GetWidth();
    const int font = m_labText->GetFont();
    HDC dc = ::GetDC(m_hWnd);
    int measured = 0;
    const std::vector<std::wstring> lines =
        WrapTextToWidth(dc, m_manager.GetFontHandle(font), m_content, maxWidth, &measured);
    ::ReleaseDC(m_hWnd, dc);
    const int lineHeight = measured + 1;

    for (std::wstring line : lines) {
        // The line feed only marks the break; a label would draw it as a box.
        if (!line.empty() && line.back() == L'\n')
            line.pop_back();
        auto* label = new CLabelUI();
        label->SetText(line.c_str());
        label->SetFont(font);
        label->SetTextColor(m_labText->GetTextColor());
        label->SetFixedHeight(lineHeight);
        m_boxContent->AddChild(label);  // the container owns it from here
        m_lines.push_back(label);
    }
    const int n = static_cast<int>(lines.size());
    const int contentHeight = n > 0 ? n * lineHeight + (n - 1) * m_boxContent->GetChildPadding() : 0;
    m_boxContent->SetFixedHeight(contentHeight);

    const RECT inset = m_boxFrame->GetInset();
    const int height = inset.top + inset.bottom + m_labTitle->GetPadding().bottom + m_labTitle->GetFixedHeight() +
                       contentHeight + m_btnClose->GetFixedHeight() + m_btnClose->GetPadding().top;
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    const int width = rc.right - rc.left;
    // The scaling fixed every box at its first height: the frame and what holds it take
    // the new one.
    for (CControlUI* box = m_boxFrame; box; box = box->GetParent())
        box->SetFixedHeight(height);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, 0);

    RECT taskbar = {};
    const bool hasTaskbar = MeetingDialogUI::FindTaskbar(&taskbar);
    const POINT at = PlaceOnScreen(width, height, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                   hasTaskbar ? &taskbar : nullptr);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE);
}

void MeetingHintUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        if (msg.pSender && msg.pSender == m_btnClose) {
            ::KillTimer(m_hWnd, kCloseTimer);
            m_timerOn = false;
            RequestClose(1);
        }
    } else if (msg.sType == L"windowinit") {
        LayOut();
    }
}

void MeetingHintUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    BaseWindow::OnFinalMessage(hwnd);
    delete this;  // self-owned once its window exists
}
