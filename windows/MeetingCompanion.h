#pragma once
#include <windows.h>

#include <string>

#include "ui_framework/core/CWindowWnd.h"

class LoginUI;

// The in-meeting companion window as the login window sees it. The meeting layer
// (meeting/MeetingWarp) implements it and registers its maker at start-up, so that the
// login window creates it without depending on the layer above it. UI thread only.
class MeetingCompanion : public SkinUI::CWindowWnd {
public:
    // (SDK meeting window, login window, back-end sign-in accepted, web panel address)
    using Maker = MeetingCompanion* (*)(HWND meetingWindow, LoginUI* login, bool loginOk,
                                        const std::string& meetingInfoUrl);

    // The companion's one-time set-up, after it has been made and centred.
    virtual void InitWindow() = 0;
    // The login window is going: the companion must not call it any more.
    virtual void ForgetLoginWindow() = 0;
    // Ends the companion now (it deletes itself), whether or not the meeting window
    // lives on: the login window calls it before the SDK is cleaned up. The default, for
    // a companion with a window of its own, destroys that window.
    virtual void EndCompanion();

    static void SetMaker(Maker maker);
    // Null when no maker is registered or the companion could not take the window.
    static MeetingCompanion* Make(HWND meetingWindow, LoginUI* login, bool loginOk, const std::string& meetingInfoUrl);
};
