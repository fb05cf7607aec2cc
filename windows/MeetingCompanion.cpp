// The registry of the in-meeting companion window's maker (set once at start-up), and the
// default end of a companion that has a window of its own.
#include "windows/MeetingCompanion.h"

namespace {
MeetingCompanion::Maker g_maker = nullptr;
}

void MeetingCompanion::SetMaker(Maker maker)
{
    g_maker = maker;
}

MeetingCompanion* MeetingCompanion::Make(HWND meetingWindow, LoginUI* login, bool loginOk,
                                         const std::string& meetingInfoUrl)
{
    return g_maker ? g_maker(meetingWindow, login, loginOk, meetingInfoUrl) : nullptr;
}

void MeetingCompanion::EndCompanion()
{
    if (HWND own = GetWindowHandle())
        ::DestroyWindow(own);
}
