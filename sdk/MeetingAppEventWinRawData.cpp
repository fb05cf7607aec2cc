// MeetingAppEventWin: raw recording. When the SDK reports that recording started, a
// raw-data renderer is attached to the participant who joined last and the meeting's
// raw audio is subscribed; frames and audio only produce diagnostic lines (debugger
// output). One renderer at a time. UI thread, except the renderer's frame and status
// callbacks, which an SDK may deliver from a thread of its own: they only write a line.
#include <windows.h>

#include <string>

#include "sdk/CallbackGuard.h"
#include "sdk/MeetingAppEventWin.h"

using namespace ZOOMSDK;

bool MeetingAppEventWin::StartRawRecording()
{
    IMeetingRecordingController* recording = GetRecordingController();
    if (!recording)
        return false;
    const SDKError result = recording->StartRawRecording();
    OutputDebugStringW((L"StartRawRecording: " + std::to_wstring(static_cast<int>(result)) + L"\n").c_str());
    return result == SDKERR_SUCCESS;
}

bool MeetingAppEventWin::StopRawRecording()
{
    IMeetingRecordingController* recording = GetRecordingController();
    if (!recording)
        return false;
    const SDKError result = recording->StopRawRecording();
    OutputDebugStringW((L"StopRawRecording: " + std::to_wstring(static_cast<int>(result)) + L"\n").c_str());
    return result == SDKERR_SUCCESS;
}

void MeetingAppEventWin::onRecordingStatus(RecordingStatus status)
{
    GuardCallback(L"onRecordingStatus", [&] {
        std::wstring line = L"onRecordingStatus: " + std::to_wstring(static_cast<int>(status));
        if (status == RECORDING_START) {
            if (renderer) {
                // A second start report: keep one renderer, not a leaked one per report.
                destroyRenderer(renderer);
                renderer = nullptr;
            }
            const SDKError made = createRenderer(&renderer, static_cast<IZoomSDKRendererDelegate*>(this));
            line += L"-> createRenderer: " + std::to_wstring(static_cast<int>(made));
            if (renderer) {
                const SDKError subscribed = renderer->subscribe(lastJoinedUserId, RAW_DATA_VIDEO);
                line += L"-> _pRenderer->subscribe: " + std::to_wstring(static_cast<int>(subscribed));
            }
            if (IZoomSDKAudioRawDataHelper* audio = GetAudioRawdataHelper()) {
                line += L"-> get zoomSDKAudioRawDataHelper: ";
                audio->subscribe(static_cast<IZoomSDKAudioRawDataDelegate*>(this));
            }
        } else if (status == RECORDING_STOP) {
            if (renderer) {
                destroyRenderer(renderer);
                renderer = nullptr;
            }
            if (IZoomSDKAudioRawDataHelper* audio = GetAudioRawdataHelper()) {
                line += L"-> get zoomSDKAudioRawDataHelper: ";
                audio->unSubscribe();
            }
        }
        line += L"\n";
        OutputDebugStringW(line.c_str());
    });
}

void MeetingAppEventWin::onRawDataFrameReceived(YUVRawDataI420* frame)
{
    GuardAnyThreadCallback(L"onRawDataFrameReceived", [&] {
        if (!frame)
            return;
        const std::wstring line = L"onRawDataFrameReceived: " + std::to_wstring(frame->GetStreamWidth()) + L" " +
                                  std::to_wstring(frame->GetStreamHeight()) + L" " +
                                  std::to_wstring(frame->GetSourceId()) + L"\n";
        OutputDebugStringW(line.c_str());
    });
}

void MeetingAppEventWin::onRawDataStatusChanged(int status)
{
    GuardAnyThreadCallback(L"onRawDataStatusChanged", [&] {
        OutputDebugStringW((L"onRawDataStatusChanged: " + std::to_wstring(status) + L"\n").c_str());
    });
}
