#pragma once
#include <windows.h>

#include <string>

#include "windows/MeetingCompanion.h"

class LoginUI;

// The in-meeting companion: takes over (subclasses) the meeting SDK's meeting window
// for as long as the meeting runs. Made by the login window when the meeting is
// entered; deletes itself when the meeting window is destroyed, after telling the
// login window (LoginUI::DoLeave). UI thread only.
class MeetingWarp : public MeetingCompanion {
public:
    static constexpr const wchar_t* kAppTitle = L"翠岭星桥";

    MeetingWarp(HWND meetingWindow, LoginUI* login, bool loginOk, std::string webUrl);
    ~MeetingWarp() override;

    // The maker the login window uses (registered at start-up).
    static MeetingCompanion* Create(HWND meetingWindow, LoginUI* login, bool loginOk,
                                    const std::string& meetingInfoUrl);

    LPCWSTR GetWndClassName() const override { return L"MeetingWarp"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    void ForgetLoginWindow() override { m_pLoginUI = nullptr; }

    bool IsInited() const { return m_bInited; }
    bool IsLoginOk() const { return m_bLoginOk; }
    const std::string& GetWebUrl() const { return m_sWebUrl; }
    HWND GetContentLeftPanel() const { return m_hContentLeftPanel; }
    HWND GetControlPanel() const { return m_hControlPanel; }
    int GetWebPanelWidth() const { return m_nWebPanelWidth; }
    LoginUI* GetLoginWindow() const { return m_pLoginUI; }
    // The meeting window being accompanied (null while none).
    static HWND MeetingWindow();

private:
    HWND m_hContentLeftPanel = nullptr;
    HWND m_hControlPanel = nullptr;
    int m_nWebPanelWidth = 400;
    LoginUI* m_pLoginUI = nullptr;
    std::string m_sWebUrl;
    bool m_bInited = false;
    bool m_bLoginOk = false;
};
