// MeetingAppEventWin: small operations on the running meeting (leave, meeting number,
// topic and password, own ID, own video, hardware encoding, share frame-rate limit,
// share chooser and screen share, share compatibility mode, chat, one video setting).
// Each forwards to an SDK object fetched through the lazy getters; without the object
// it does nothing and returns its fixed result. UI thread only.
#include "sdk/MeetingAppEventWin.h"
#include "utils/Utility.h"

using namespace ZOOMSDK;

namespace {

// Turns a null SDK string into an empty one, so the converter is only called with real text.
std::string utf8(const wchar_t* text)
{
    return text ? WideToUtf8(text) : std::string();
}

}  // namespace

bool MeetingAppEventWin::LeaveMeeting()
{
    if (IMeetingService* service = GetMeetingService())
        service->Leave(LEAVE_MEETING);
    // A fixed result that says nothing about whether the leave request was made or succeeded.
    return false;
}

std::string MeetingAppEventWin::GetSelfUserId()
{
    // Uses the controller only if it has already been fetched; otherwise the answer is empty. An
    // empty string therefore means that the ID is unknown, while a known ID is returned as decimal
    // digits.
    IUserInfo* self = participantsController ? participantsController->GetMySelfUser() : nullptr;
    return self ? std::to_string(self->GetUserID()) : std::string();
}

std::string MeetingAppEventWin::GetMeetingPassword()
{
    // The service is not fetched here. An empty result can mean no service, no meeting information
    // or no password text, and the caller cannot tell these apart.
    IMeetingInfo* info = meetingService ? meetingService->GetMeetingInfo() : nullptr;
    return info ? utf8(info->GetMeetingPassword()) : std::string();
}

std::string MeetingAppEventWin::GetMeetingTopic()
{
    // Follows the same path as GetMeetingPassword, so an empty topic has the same three possible
    // causes.
    IMeetingInfo* info = meetingService ? meetingService->GetMeetingInfo() : nullptr;
    return info ? utf8(info->GetMeetingTopic()) : std::string();
}

std::string MeetingAppEventWin::GetMeetingNumber()
{
    IMeetingInfo* info = meetingService ? meetingService->GetMeetingInfo() : nullptr;
    // The cast selects the 64-bit overload of to_string, since an eleven-digit number such as
    // 80000000000 exceeds the 32-bit limit of 4294967295. Missing information gives an empty
    // string, not "0".
    return info ? std::to_string(static_cast<unsigned long long>(info->GetMeetingNumber())) : std::string();
}

bool MeetingAppEventWin::SetMeetingOption(bool enable)
{
    ISettingService* settings = GetSettingService();
    // A missing settings service makes the context null too, so a single test covers both; the
    // method answers true either way.
    if (IGeneralOptionContext* context = settings ? settings->GetGeneralOptions() : nullptr)
        context->SetOption(enable);
    return true;
}

bool MeetingAppEventWin::GetMeetingOption()
{
    // This default is returned when the context is missing, so false can mean either that the
    // option is off or that it could not be read.
    bool value = false;
    ISettingService* settings = GetSettingService();
    if (IGeneralOptionContext* context = settings ? settings->GetGeneralOptions() : nullptr)
        context->ReadOption(value);
    return value;
}

bool MeetingAppEventWin::ShowMeetingUiOption(bool show)
{
    if (IMeetingUIController* controller = GetUIController())
        controller->ShowMeetingUiFlag14(show);
    return true;
}

// The companion passes the sign-in's "close camera" option: true stops the own video.
bool MeetingAppEventWin::SwitchSelfVideo(bool closeCamera)
{
    if (IMeetingVideoController* video = GetVideoController()) {
        // The flag names the wanted state and is not a toggle: repeating a call with the same
        // value asks for the same state again.
        if (closeCamera)
            video->MuteVideo();
        else
            video->UnmuteVideo();
    }
    return true;
}

// Takes UTF-8 text and sends it to the one given user. The SDK's send result is not examined, so
// true does not confirm delivery.
bool MeetingAppEventWin::SendChatToUser(std::string text, unsigned int userId)
{
    if (IMeetingChatController* chat = GetChatController()) {
        const std::wstring wide = Utf8ToWide(text);  // alive until the send has returned
        chat->SendChatTo(wide.c_str(), userId, CHAT_TO_USER);
    }
    return true;
}

bool MeetingAppEventWin::SaveShowNoVideoUser()
{
    ISettingService* settings = GetSettingService();
    // Copies the SDK's current setting into the program's own store. Without a video settings
    // context nothing is written, so a value stored earlier remains.
    if (IVideoSettingContext* video = settings ? settings->GetVideoSettings() : nullptr)
        Utility::setValue<bool>("SHOW_NOVIDEO_USER", video->IsShowNoVideoUserOn());
    return true;
}

bool MeetingAppEventWin::UiControllerCommandA()
{
    if (IMeetingUIController* controller = GetUIController())
        controller->UiCommand3(true, true);
    return true;
}

bool MeetingAppEventWin::UiControllerCommandB()
{
    if (IMeetingUIController* controller = GetUIController())
        controller->UiCommand4(true, true);
    return true;
}

bool MeetingAppEventWin::ShowSharingAppSelectWnd()
{
    if (IMeetingShareController* share = GetShareController())
        share->ShowSharingAppSelectWnd();
    return true;
}

// Returns false on every path, so callers cannot use the result to detect failure.
bool MeetingAppEventWin::SetHardwareEncode(bool enable)
{
    ISettingService* settings = GetSettingService();
    if (!settings)
        return false;
    if (IShareSettingContext* share = settings->GetShareSettings())
        share->EnableHardwareEncode(enable);
    // Handled separately from the share context, so video acceleration is still set when share
    // settings are unavailable. The loop applies the same switch to kinds 0, 1 and 2.
    if (IVideoSettingContext* video = settings->GetVideoSettings()) {
        for (int kind = 0; kind < 3; ++kind)
            video->EnableHardwareAcceleration(enable, kind);
    }
    return false;
}

bool MeetingAppEventWin::SetShareFpsLimit(int value)
{
    ISettingService* settings = GetSettingService();
    if (IShareSettingContext* share = settings ? settings->GetShareSettings() : nullptr) {
        // Zero means no limit: 15 enables the limit and sets it to 15, while 0 disables it and
        // still passes 0 as the value.
        share->EnableLimitFps(value != 0);
        share->SetLimitFpsValue(value);
    }
    return false;
}

bool MeetingAppEventWin::StartScreenShare(std::wstring screenId)
{
    IMeetingShareController* share = GetShareController();
    // Here the result is meaningful: true only if a controller exists and the SDK accepted the
    // request.
    return share && share->StartMonitorShare(screenId.c_str()) == SDKERR_SUCCESS;
}

bool MeetingAppEventWin::EnableShareCompatibleMode(bool enable)
{
    // This method can only switch the mode on; a call with false leaves the current mode
    // unchanged.
    if (!enable)
        return false;
    if (IMeetingShareController* share = GetShareController()) {
        bool flag = false;
        // Read before the mode is switched on and handed to SetShareFlag27 afterwards, so the
        // value passed is the one from before the change.
        share->ReadShareFlag24(flag);
        share->EnableCompatibleMode(true);
        share->SetShareFlag27(flag);
    }
    return false;
}

bool MeetingAppEventWin::IsShareCompatibleMode()
{
    // False is also the answer when there is no share controller.
    bool value = false;
    if (IMeetingShareController* share = GetShareController())
        share->IsCompatibleModeOn(value);
    return value;
}
