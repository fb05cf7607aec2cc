// MeetingApp: the meeting SDK wrapper's one instance. Made on the UI thread by its
// first GetInstance and deleted by ReleaseInstance when the process exits.
#include "sdk/MeetingApp.h"

namespace {
MeetingApp* g_meetingApp = nullptr;
}

MeetingApp::MeetingApp() = default;

MeetingApp::~MeetingApp() = default;

MeetingApp* MeetingApp::GetInstance()
{
    if (!g_meetingApp)
        g_meetingApp = new MeetingApp();
    return g_meetingApp;
}

void MeetingApp::ReleaseInstance()
{
    delete g_meetingApp;
    g_meetingApp = nullptr;
}
