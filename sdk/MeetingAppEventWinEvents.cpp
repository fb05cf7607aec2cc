// MeetingAppEventWin: the SDK's callbacks turned into the event sources of MeetingApp
// (start-up, authentication, meeting status, share, name, video, virtual-background
// notices and the share button). Runs on the UI thread, where the SDK calls back; each
// event fires synchronously with a payload that lives only while the chain fires.
#include <windows.h>

#include <map>
#include <string>

#include "sdk/MeetingAppEventWin.h"
#include "sdk/CallbackGuard.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"

using namespace ZOOMSDK;

namespace {
// Only the first network-ready report in the life of the process counts.
bool g_firstNetworkReport = true;
}  // namespace

// The enum is passed on as a plain int, so listeners must read the payload as int*, not as
// AuthResult*.
void MeetingAppEventWin::OnAuthResult(AuthResult result)
{
    GuardCallback(L"OnAuthResult", [&] {
        int value = static_cast<int>(result);
        AuthResultEvent.Fire(&value);
    });
}

void MeetingAppEventWin::OnNetworkReady()
{
    GuardCallback(L"OnNetworkReady", [&] {
        if (!g_firstNetworkReport)
            return;
        // Cleared before the event fires, so a further report that arrives while listeners are
        // still running is dropped as well. The flag belongs to the process, not to the object, so
        // a second instance would not announce start-up again.
        g_firstNetworkReport = false;
        bool started = true;
        SdkInitedEvent.Fire(&started);
    });
}

// The meaning of `result` depends on the status: a failure code for FAILED, an end reason for
// ENDED. Statuses other than the three handled here only produce the debug line.
void MeetingAppEventWin::onMeetingStatusChanged(MeetingStatus status, int result)
{
    GuardCallback(L"onMeetingStatusChanged", [&] {
        const std::wstring line = L"MeetingStatus: " + std::to_wstring(static_cast<int>(status)) + L"iResult: " +
                                  std::to_wstring(result) + L"\n";
        OutputDebugStringW(line.c_str());

        if (status == MEETING_STATUS_INMEETING) {
            bool inMeeting = true;
            // Fired before the window handles are looked up, so listeners learn of the entry even
            // when no UI controller is available; MeetingInfoEvent does not follow in that case.
            InMeetingEvent.Fire(&inMeeting);
            // The getter's result is tested but the member is used next: this relies on the getter
            // leaving `meetingService` set whenever it returns non-null.
            if (!GetMeetingService())
                return;
            IMeetingUIController* controller = meetingService->GetUIController();
            if (!controller)
                return;
            // First view (the meeting window), then the second; the call's result is not used.
            HWND views[2] = {nullptr, nullptr};
            controller->GetMeetingUIWnd(views[0], views[1]);
            // The payload is the two-element HWND array itself. Both handles start as null, so one
            // that the call did not fill arrives as null.
            MeetingInfoEvent.Fire(views);
        } else if (status == MEETING_STATUS_FAILED) {
            LOG_ERROR(L"InMeetingFailed:" << result);
            int code = result;
            JoinFailedEvent.Fire(&code);
        } else if (status == MEETING_STATUS_ENDED) {
            if (result == END_REASON_HOST_ENDED || result == END_REASON_NO_ATTENDEE) {
                int reason = result;
                MeetingEndedEvent.Fire(&reason);
            } else {
                // Any other end reason is reported as a failed join without a code.
                // JoinFailedEvent listeners therefore get an int* after FAILED but null here, and
                // must check before reading.
                JoinFailedEvent.Fire(nullptr);
            }
        }
    });
}

void MeetingAppEventWin::OnShareStatus(ShareStatus status, unsigned int userId)
{
    GuardCallback(L"OnShareStatus", [&] {
        // The range test relies on the four share states lying between SHARE_SELF_BEGIN and
        // SHARE_OTHER_END in the enum; a status outside that range is ignored.
        if (status < SHARE_SELF_BEGIN || status > SHARE_OTHER_END)
            return;
        // Two flags encode the four states: SHARE_OTHER_BEGIN, for example, gives isSelf false and
        // isBegin true.
        bool isSelf = status == SHARE_SELF_BEGIN || status == SHARE_SELF_END;
        bool isBegin = status == SHARE_SELF_BEGIN || status == SHARE_OTHER_BEGIN;
        IMeetingParticipantsController* participants = GetParticipantsController();
        if (!participants)
            return;
        IUserInfo* user = participants->GetUserByUserID(userId);
        // Without a user record nothing is fired, for the end of a share as well as for its
        // beginning.
        if (!user)
            return;
        const wchar_t* name = user->GetUserDisplayName();
        std::wstring shareName = name ? name : L"";
        // The map carries untyped pointers to the locals above, so a listener must cast by key:
        // bool* for "isself" and "isbegin", std::wstring* for "sharename".
        std::map<std::string, void*> payload;
        payload["isself"] = &isSelf;
        payload["isbegin"] = &isBegin;
        payload["sharename"] = &shareName;
        SelfShareChangedEvent.Fire(&payload);
    });
}

void MeetingAppEventWin::OnShareContent(ShareInfo& info)
{
    GuardCallback(L"OnShareContent", [&] {
        // Stays empty for other share types and for a screen share without an ID; the event still
        // fires, so listeners must accept an empty target.
        std::string target;
        if (info.shareType == SHARE_TYPE_APP) {
            // Window handles fit 32 bits on both targets (HandleToLong keeps the value).
            target = IntToString(HandleToLong(info.window));
        } else if (info.shareType == SHARE_TYPE_SCREEN && info.screenId) {
            target = WideToAnsi(info.screenId);
        }
        ShareContentEvent.Fire(&target);
    });
}

void MeetingAppEventWin::OnUserJoin(IList<unsigned int>* userIds)
{
    GuardCallback(L"OnUserJoin", [&] {
        if (!userIds)
            return;
        const int count = userIds->GetCount();
        // Each ID overwrites the one before, so a list of 7 and 9 leaves 9, and an empty list
        // keeps the earlier value. onRecordingStatus subscribes to the video of this participant.
        for (int i = 0; i < count; ++i)
            lastJoinedUserId = userIds->GetItem(i);
    });
}

void MeetingAppEventWin::OnUserNameChanged(unsigned int userId, const wchar_t* userName)
{
    GuardCallback(L"OnUserNameChanged", [&] {
        // Reads the member as it stands instead of calling the getter, so a rename that arrives
        // while it is null is dropped.
        if (!participantsController)
            return;
        IUserInfo* self = participantsController->GetMySelfUser();
        // Renames of other participants end here; only the own name is passed on.
        if (!self || self->GetUserID() != userId)
            return;
        std::wstring name = userName ? userName : L"";
        SelfNameChangedEvent.Fire(&name);
    });
}

void MeetingAppEventWin::OnUserVideoStatus(unsigned int userId, VideoStatus status)
{
    GuardCallback(L"OnUserVideoStatus", [&] {
        IMeetingParticipantsController* participants = GetParticipantsController();
        if (!participants)
            return;
        IUserInfo* self = participants->GetMySelfUser();
        if (!self || self->GetUserID() != userId)
            return;
        // Every status other than VIDEO_ON counts as video off.
        bool videoOn = status == VIDEO_ON;
        SelfVideoChangedEvent.Fire(&videoOn);
    });
}

void MeetingAppEventWin::OnVBImageEvent()
{
    GuardCallback(L"OnVBImageEvent", [&] {
        // There is no data to pass on, so listeners get null and must not dereference it; the same
        // holds for StartShareClickedEvent.
        VirtualBgEvent.Fire(nullptr);
    });
}

void MeetingAppEventWin::OnSelectedVBImageChanged()
{
    GuardCallback(L"OnSelectedVBImageChanged", [&] {
        // A fixed number, the same on each call: the callback receives nothing that tells which
        // image was selected.
        int value = 3;
        SelectedVBImageChangedEvent.Fire(&value);
    });
}

void MeetingAppEventWin::OnStartShareBtnClicked()
{
    GuardCallback(L"OnStartShareBtnClicked", [&] {
        StartShareClickedEvent.Fire(nullptr);
    });
}
