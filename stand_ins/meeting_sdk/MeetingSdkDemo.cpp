// A small console tool for looking at the stand-in before the login window drives it:
// starts the SDK through the program's wrapper, authenticates, joins the given meeting
// number and prints every wrapper event until the meeting ends or fails. The scenario
// variables of the stand-in (BRISVANE_SDK_SCENARIO, BRISVANE_SDK_SCENARIO_FILE) shape
// the run, e.g. "share=2;end=2@6".
//   MeetingSdkDemo.exe [number] [display name]
#include <windows.h>

#include <cstdio>
#include <string>

#include "sdk/MeetingAppEventWin.h"
#include "services/LoginInfo.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/TextFunctions.h"

namespace {

class Printer {
public:
    explicit Printer(MeetingApp* app)
    {
        app->SdkInitedEvent += MakeDelegate(this, &Printer::OnInited);
        app->AuthResultEvent += MakeDelegate(this, &Printer::OnAuth);
        app->InMeetingEvent += MakeDelegate(this, &Printer::OnInMeeting);
        app->MeetingInfoEvent += MakeDelegate(this, &Printer::OnMeetingInfo);
        app->JoinFailedEvent += MakeDelegate(this, &Printer::OnJoinFailed);
        app->MeetingEndedEvent += MakeDelegate(this, &Printer::OnEnded);
        app->SelfShareChangedEvent += MakeDelegate(this, &Printer::OnShare);
        app->ShareContentEvent += MakeDelegate(this, &Printer::OnShareContent);
    }
    bool done = false;

private:
    bool OnInited(void* p) { return Print("SdkInited", p ? *static_cast<bool*>(p) : -1); }
    bool OnAuth(void* p) { return Print("AuthResult", p ? *static_cast<int*>(p) : -1); }
    bool OnInMeeting(void*) { return Print("InMeeting", 1); }
    bool OnMeetingInfo(void* p)
    {
        std::printf("MeetingInfo window=%ld\n", p ? HandleToLong(static_cast<HWND*>(p)[0]) : 0L);
        std::fflush(stdout);
        return true;
    }
    bool OnJoinFailed(void* p)
    {
        done = true;
        return Print("JoinFailed", p ? *static_cast<int*>(p) : 0);
    }
    bool OnEnded(void* p)
    {
        done = true;
        return Print("MeetingEnded", p ? *static_cast<int*>(p) : 0);
    }
    bool OnShare(void*) { return Print("SelfShareChanged", 1); }
    bool OnShareContent(void* p)
    {
        std::printf("ShareContent %s\n", p ? static_cast<std::string*>(p)->c_str() : "");
        std::fflush(stdout);
        return true;
    }
    bool Print(const char* what, int value)
    {
        std::printf("%s %d\n", what, value);
        std::fflush(stdout);
        return true;
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    MeetingApp* app = MeetingApp::GetInstance();
    Printer printer(app);
    auto* wrapper = static_cast<MeetingAppEventWin*>(app);
    if (!wrapper->Initialize(L"", false) || !wrapper->SDKAuth(L"", L""))
        return 1;
    LoginInfo info;
    info.channelNum = argc > 1 ? WideToUtf8(argv[1]) : "123456789";
    info.displayName = argc > 2 ? WideToUtf8(argv[2]) : "Demo";
    if (!wrapper->StartJoin(info))
        return 2;
    MSG msg;
    while (!printer.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    app->Uninitialize();
    MeetingApp::ReleaseInstance();
    return 0;
}
