// LoginUI: the entries of the service and meeting events that the window subscribes
// at start-up. Each event's own road (update prompts, phone sign-in, meeting start-up
// and status) gives its entry its handling; until then an entry only notes its call.
#include "windows/LoginUI.h"

#include "utils/Log.h"

bool LoginUI::OnNewVersion(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnIsLatestVersion(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnDownloadFinish(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnSendPhoneCodeResult(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnPhoneLoginResult(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnSDKInited(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnSDKAuthed(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnJoinSuccessed(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnJoinFailed(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnMeetingEnded(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnInMeeting(void*)
{
    LOG_INFO(L"");
    return true;
}
