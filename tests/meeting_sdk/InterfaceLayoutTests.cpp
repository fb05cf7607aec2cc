// The SDK interface's table layout: the slot of every operation the program calls by its
// number, and of every event callback, as the compiler lays it out. The SDK is built
// with the platform's other compiler, which gives a virtual destructor one slot where
// ours gives two; with no virtual destructor anywhere (the event interfaces hold a
// placeholder where the SDK's destructor stands) declaration order is the slot order
// under both, which this checks against the numbers the program relies on.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tests/meeting_sdk/MeetingSdkTestEnv.h"

namespace meeting_sdk_tests {

namespace {

using namespace ZOOMSDK;

// A pointer to a virtual member function holds, in GCC's ABI, 1 + the function's byte
// offset in the table; -1 for a function that is not virtual.
template <class Member>
int SlotOf(Member member)
{
    // Stops the build where the layout read below doesn't apply. A compiler with one-word member
    // pointers, such as MSVC for a class with single inheritance, fails here, and so does a static
    // member function, since its address is a plain pointer of one word.
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t), "a member function pointer is two words");
    // words[0] is the part that tells virtual from non-virtual and carries the offset. words[1]
    // holds the adjustment to the object pointer, which has no bearing on the slot and is not
    // read.
    std::uintptr_t words[2];
    // The language has no cast from a member function pointer to an integer, so the bytes are
    // copied. The assertion above makes both sizes equal, so the copy neither overruns the pointer
    // nor leaves a word unset.
    std::memcpy(words, &member, sizeof(words));
    // Table offsets are multiples of the pointer size, so adding 1 makes the word odd for a
    // virtual function. A non-virtual one holds the function's address here, which is even. The
    // answer -1 can't match an expected number, as those start at 0.
    if ((words[0] & 1) == 0)
        return -1;
    // Taking off the 1 leaves the byte offset, and dividing by the entry size gives the slot. With
    // 8-byte pointers a stored 17 gives (17 - 1) / 8 = 2; with 4-byte pointers the same slot is
    // stored as 9, and (9 - 1) / 4 = 2.
    return static_cast<int>((words[0] - 1) / sizeof(void*));
}

// One row of the tables below. The SLOT macro fills the fields by position, so their order here
// must stay in step with it.
struct Slot {
    // Points at the string literal made by SLOT, which lives as long as the program, so nothing
    // has to free it.
    const char* name;
    // Slot measured from this build's own member pointer, or -1 if the member is not virtual.
    int actual;
    // Slot number written by hand in the table. It must not be derived from the interface, or the
    // comparison would prove nothing.
    int expected;
};

// Takes a whole list of interfaces, so that one assertion covers them all. Each must be a complete
// type at this point, as the trait can't be asked about a class that is only declared.
template <class... T>
constexpr bool NoVirtualDestructor()
{
    // The fold joins the answers with &&, so a single virtual destructor in the list makes the
    // result false. An inherited one counts too, because the trait looks at the class as a whole.
    return (!std::has_virtual_destructor<T>::value && ...);
}

// These are the interfaces whose callbacks are reached through the table. Were a virtual
// destructor to replace the placeholder in IAuthServiceEvent, it would fill slots 0 and 1 here and
// push OnAuthResult to 2, while the other compiler would keep it at 1. A new event interface has
// to be added to this list by hand.
static_assert(NoVirtualDestructor<IAuthServiceEvent, IMeetingServiceEvent, IMeetingChatCtrlEvent,
                                  IMeetingVideoCtrlEvent, IMeetingShareCtrlEvent, IDirectShareServiceHelperEvent,
                                  IMeetingParticipantsCtrlEvent, IClosedCaptionControllerEvent,
                                  INetworkConnectionHandler, IVirtualBGSettingContextEvent, IMeetingRecordingCtrlEvent,
                                  IMeetingUIControllerEvent, IZoomSDKRendererDelegate, IZoomSDKAudioRawDataDelegate>(),
              "an event interface with a virtual destructor puts its callbacks in other slots under the other compiler");
// The same rule for the objects whose operations are called. The list is wider than the slot table
// below: ICustomizedResourceHelper, for one, has no row there and is covered by this assertion
// alone.
static_assert(NoVirtualDestructor<IAuthService, IMeetingInfo, IMeetingConfiguration, IMeetingUIController,
                                  IMeetingVideoController, IMeetingShareController, IMeetingRecordingController,
                                  IMeetingChatController, IUserInfo, IMeetingParticipantsController, IMeetingService,
                                  ISettingContext, IFlagSettingContext, IVideoSettingContext, IGeneralOptionContext,
                                  IVirtualBGImageInfo, IVirtualBGImageList, IVirtualBGSettingContext,
                                  IShareSettingContext, ISettingService, INetworkConnectionHelper, IZoomSDKRenderer,
                                  IZoomSDKAudioRawDataHelper, YUVRawDataI420, ICustomizedResourceHelper>(),
              "an SDK object with a virtual destructor shifts its operations under the other compiler");

// The member is written once and serves both as the printed name and as the measured pointer, so
// the two can't drift apart. It must name a single function: with overloads, SlotOf could not
// deduce which type is meant.
#define SLOT(member, number) Slot{#member, SlotOf(&member), number}

}  // namespace

// Guards the declaration order of the operations. Adding or dropping a virtual function in the
// middle of an interface moves all those after it: one more before IMeetingService::Join would put
// it at 3 instead of 2. Only the position is compared, not parameters or return types.
TEST(MeetingSdkInterface, EveryNumberedOperationSitsInTheSlotOfItsNumber)
{
    // The numbers may have gaps, as between SetEvent at 0 and SDKAuth at 2. The declarations in a
    // gap still matter, because they hold the later operations in place. ISettingService is listed
    // without gaps, from 0 to 11.
    const Slot slots[] = {
        SLOT(IAuthService::SetEvent, 0),
        SLOT(IAuthService::SDKAuth, 2),
        SLOT(IMeetingService::SetEvent, 0),
        SLOT(IMeetingService::Join, 2),
        SLOT(IMeetingService::Leave, 4),
        SLOT(IMeetingService::GetMeetingInfo, 9),
        SLOT(IMeetingService::GetMeetingConfiguration, 13),
        SLOT(IMeetingService::GetUIController, 14),
        SLOT(IMeetingService::GetMeetingVideoController, 16),
        SLOT(IMeetingService::GetMeetingShareController, 18),
        SLOT(IMeetingService::GetMeetingRecordingController, 20),
        SLOT(IMeetingService::GetMeetingChatController, 21),
        SLOT(IMeetingService::GetMeetingParticipantsController, 25),
        SLOT(IMeetingInfo::GetMeetingNumber, 0),
        SLOT(IMeetingInfo::GetMeetingTopic, 2),
        SLOT(IMeetingInfo::GetMeetingPassword, 3),
        SLOT(IMeetingConfiguration::SetFloatVideoPos, 1),
        SLOT(IMeetingConfiguration::EnableConfigFlag13, 13),
        SLOT(IMeetingUIController::SetEvent, 0),
        SLOT(IMeetingUIController::UiCommand3, 3),
        SLOT(IMeetingUIController::UiCommand4, 4),
        SLOT(IMeetingUIController::ShowMeetingUiFlag14, 14),
        SLOT(IMeetingUIController::GetMeetingUIWnd, 15),
        SLOT(IMeetingVideoController::SetEvent, 0),
        SLOT(IMeetingVideoController::MuteVideo, 1),
        SLOT(IMeetingVideoController::UnmuteVideo, 2),
        SLOT(IMeetingShareController::SetEvent, 0),
        SLOT(IMeetingShareController::StartMonitorShare, 2),
        SLOT(IMeetingShareController::ShowSharingAppSelectWnd, 5),
        SLOT(IMeetingShareController::ReadShareFlag24, 24),
        SLOT(IMeetingShareController::IsCompatibleModeOn, 25),
        SLOT(IMeetingShareController::SetShareFlag27, 27),
        SLOT(IMeetingShareController::EnableCompatibleMode, 31),
        SLOT(IMeetingRecordingController::SetEvent, 0),
        SLOT(IMeetingRecordingController::StartRawRecording, 15),
        SLOT(IMeetingRecordingController::StopRawRecording, 16),
        SLOT(IMeetingChatController::SetEvent, 0),
        SLOT(IMeetingChatController::SendChatTo, 3),
        SLOT(IMeetingParticipantsController::SetEvent, 0),
        SLOT(IMeetingParticipantsController::GetUserByUserID, 2),
        SLOT(IMeetingParticipantsController::GetMySelfUser, 3),
        SLOT(IUserInfo::GetUserDisplayName, 0),
        SLOT(IUserInfo::GetUserID, 2),
        SLOT(ISettingService::GetContext0, 0),
        SLOT(ISettingService::GetContext1, 1),
        SLOT(ISettingService::GetContext2, 2),
        SLOT(ISettingService::GetContext3, 3),
        SLOT(ISettingService::GetVideoSettings, 4),
        SLOT(ISettingService::GetContext5, 5),
        SLOT(ISettingService::GetContext6, 6),
        SLOT(ISettingService::GetGeneralOptions, 7),
        SLOT(ISettingService::GetContext8, 8),
        SLOT(ISettingService::GetVirtualBGSettings, 9),
        SLOT(ISettingService::GetContext10, 10),
        SLOT(ISettingService::GetShareSettings, 11),
        SLOT(IFlagSettingContext::EnableOption4, 4),
        SLOT(IVideoSettingContext::EnableHardwareAcceleration, 26),
        SLOT(IVideoSettingContext::IsShowNoVideoUserOn, 31),
        SLOT(IGeneralOptionContext::SetOption, 0),
        SLOT(IGeneralOptionContext::ReadOption, 1),
        SLOT(IVirtualBGSettingContext::SetEvent, 0),
        SLOT(IVirtualBGSettingContext::AddBGImage, 7),
        SLOT(IVirtualBGSettingContext::RemoveBGImage, 8),
        SLOT(IVirtualBGSettingContext::GetBGImageList, 9),
        SLOT(IVirtualBGSettingContext::UseBGImage, 10),
        SLOT(IVirtualBGImageList::GetCount, 1),
        SLOT(IVirtualBGImageList::GetItem, 2),
        SLOT(IVirtualBGImageInfo::IsSelected, 0),
        SLOT(IVirtualBGImageInfo::GetImageFilePath, 2),
        SLOT(IVirtualBGImageInfo::GetImageName, 3),
        SLOT(IShareSettingContext::EnableHardwareEncode, 7),
        SLOT(IShareSettingContext::EnableLimitFps, 14),
        SLOT(IShareSettingContext::SetLimitFpsValue, 16),
        SLOT(INetworkConnectionHelper::RegisterNetworkConnectionHandler, 0),
        SLOT(IZoomSDKRenderer::subscribe, 1),
        SLOT(IZoomSDKRenderer::unSubscribe, 2),
        SLOT(IZoomSDKAudioRawDataHelper::subscribe, 1),
        SLOT(IZoomSDKAudioRawDataHelper::unSubscribe, 2),
        SLOT(YUVRawDataI420::GetStreamWidth, 9),
        SLOT(YUVRawDataI420::GetStreamHeight, 10),
        SLOT(YUVRawDataI420::GetSourceId, 12),
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all the moved members by
    // name. A run of neighbours off by the same amount points to one declaration added or dropped
    // ahead of them.
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

// Callback n of an interface (counted from 1, in the SDK's declaration order) sits in
// slot n: slot 0 is where the SDK's declaration has its destructor.
TEST(MeetingSdkInterface, EveryEventCallbackSitsInTheSlotAfterTheDestructorsPlace)
{
    // DestructorSlot has its own row per interface, which checks that the placeholder is virtual
    // and comes first. Without it OnAuthResult would land in slot 0. The rows of an interface
    // follow on without gaps, so swapping two callbacks shows as well: OnUserJoin and OnUserLeft
    // exchanged would measure 2 and 1.
    const Slot slots[] = {
        SLOT(IAuthServiceEvent::DestructorSlot, 0),
        SLOT(IAuthServiceEvent::OnAuthResult, 1),
        SLOT(IAuthServiceEvent::OnLogout, 2),
        SLOT(IMeetingServiceEvent::DestructorSlot, 0),
        SLOT(IMeetingServiceEvent::onMeetingStatusChanged, 1),
        SLOT(IMeetingServiceEvent::onMeetingStatisticsWarning, 2),
        SLOT(IMeetingChatCtrlEvent::DestructorSlot, 0),
        SLOT(IMeetingChatCtrlEvent::onChatMessage, 1),
        SLOT(IMeetingVideoCtrlEvent::DestructorSlot, 0),
        SLOT(IMeetingVideoCtrlEvent::OnUserVideoStatus, 1),
        SLOT(IMeetingVideoCtrlEvent::OnSpotlightChanged, 2),
        SLOT(IMeetingShareCtrlEvent::DestructorSlot, 0),
        SLOT(IMeetingShareCtrlEvent::OnShareStatus, 1),
        SLOT(IMeetingShareCtrlEvent::OnShareContent, 2),
        SLOT(IDirectShareServiceHelperEvent::DestructorSlot, 0),
        SLOT(IDirectShareServiceHelperEvent::OnDirectShareStatus, 1),
        SLOT(IMeetingParticipantsCtrlEvent::DestructorSlot, 0),
        SLOT(IMeetingParticipantsCtrlEvent::OnUserJoin, 1),
        SLOT(IMeetingParticipantsCtrlEvent::OnUserLeft, 2),
        SLOT(IMeetingParticipantsCtrlEvent::OnUserNameChanged, 3),
        SLOT(IClosedCaptionControllerEvent::DestructorSlot, 0),
        SLOT(IClosedCaptionControllerEvent::OnCaptionReceived, 1),
        SLOT(INetworkConnectionHandler::DestructorSlot, 0),
        SLOT(INetworkConnectionHandler::OnNetworkReady, 1),
        SLOT(INetworkConnectionHandler::OnNetworkLost, 2),
        SLOT(IVirtualBGSettingContextEvent::DestructorSlot, 0),
        SLOT(IVirtualBGSettingContextEvent::OnVBImageEvent, 1),
        SLOT(IVirtualBGSettingContextEvent::OnVBImageListChanged, 2),
        SLOT(IVirtualBGSettingContextEvent::OnSelectedVBImageChanged, 3),
        SLOT(IMeetingRecordingCtrlEvent::DestructorSlot, 0),
        SLOT(IMeetingRecordingCtrlEvent::onRecordingStatus, 1),
        SLOT(IMeetingUIControllerEvent::DestructorSlot, 0),
        SLOT(IMeetingUIControllerEvent::OnMeetingWindowMoved, 1),
        SLOT(IMeetingUIControllerEvent::OnStartShareBtnClicked, 2),
        SLOT(IZoomSDKRendererDelegate::DestructorSlot, 0),
        SLOT(IZoomSDKRendererDelegate::onRawDataFrameReceived, 1),
        SLOT(IZoomSDKRendererDelegate::onRawDataStatusChanged, 2),
        SLOT(IZoomSDKRendererDelegate::onRendererBeDestroyed, 3),
        SLOT(IZoomSDKAudioRawDataDelegate::DestructorSlot, 0),
        SLOT(IZoomSDKAudioRawDataDelegate::onMixedAudioRawDataReceived, 1),
        SLOT(IZoomSDKAudioRawDataDelegate::onOneWayAudioRawDataReceived, 2),
    };
    // An actual value of -1 here means that the callback is no longer virtual, as opposed to
    // having moved.
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

}  // namespace meeting_sdk_tests
