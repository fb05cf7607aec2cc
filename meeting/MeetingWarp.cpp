// MeetingWarp: the in-meeting companion's start, title and end. It subclasses the
// SDK's meeting window, keeps the product's title on it and tells the login window
// when that window goes.
#include "meeting/MeetingWarp.h"

#include "utils/Log.h"
#include "windows/LoginUI.h"

namespace {
HWND g_hMeetingWnd = nullptr;
}

MeetingWarp::MeetingWarp(HWND meetingWindow, LoginUI* login, bool loginOk, std::string webUrl)
    : m_pLoginUI(login), m_sWebUrl(std::move(webUrl)), m_bLoginOk(loginOk)
{
    LOG_INFO(L"MeetingWarp");
    if (meetingWindow)
        AttachToHwnd(meetingWindow);
}

MeetingWarp::~MeetingWarp() = default;

MeetingCompanion* MeetingWarp::Create(HWND meetingWindow, LoginUI* login, bool loginOk,
                                      const std::string& meetingInfoUrl)
{
    if (!::IsWindow(meetingWindow)) {
        LOG_ERROR(L"no meeting window to accompany");
        return nullptr;
    }
    auto* warp = new MeetingWarp(meetingWindow, login, loginOk, meetingInfoUrl);
    if (!warp->GetWindowHandle()) {
        LOG_ERROR(L"the meeting window cannot be taken over");
        delete warp;
        return nullptr;
    }
    return warp;
}

HWND MeetingWarp::MeetingWindow()
{
    return g_hMeetingWnd;
}

void MeetingWarp::InitWindow()
{
    LOG_INFO(L"");
    if (m_bInited || !m_hWnd)
        return;
    m_bInited = true;
    g_hMeetingWnd = m_hWnd;
    ::SetWindowTextW(m_hWnd, kAppTitle);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_nWebPanelWidth = (client.right - client.left) / 4;
    m_hContentLeftPanel = ::FindWindowExW(m_hWnd, nullptr, nullptr, L"ContentLeftPanel");
    if (m_hContentLeftPanel)
        m_hControlPanel = ::FindWindowExW(m_hContentLeftPanel, nullptr, L"ZPControlPanelClass", nullptr);
}

LRESULT MeetingWarp::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && m_bInited)
        lParam = reinterpret_cast<LPARAM>(kAppTitle);  // the meeting keeps the product's title
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

void MeetingWarp::OnFinalMessage(HWND hwnd)
{
    LOG_INFO(L"");
    if (g_hMeetingWnd == hwnd)
        g_hMeetingWnd = nullptr;
    if (m_pLoginUI)
        m_pLoginUI->DoLeave();
    delete this;
}
