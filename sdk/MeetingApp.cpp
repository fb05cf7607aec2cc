// MeetingApp: the meeting wrapper's interface and the holder of its one instance
// (GetInstance, which makes the concrete wrapper, is in MeetingAppEventWin.cpp).
// Deleted by ReleaseInstance when the process exits.
#include "sdk/MeetingApp.h"

namespace sdk_detail {
MeetingApp* g_meetingApp = nullptr;
}

MeetingApp::MeetingApp() = default;

MeetingApp::~MeetingApp() = default;

void MeetingApp::ReleaseInstance()
{
    delete sdk_detail::g_meetingApp;
    sdk_detail::g_meetingApp = nullptr;
}
