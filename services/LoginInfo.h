#pragma once
#include <string>

// The sign-in record: filled by the login windows, read by the back-end login, the
// phone sign-in and the meeting join. Texts are UTF-8. A plain value: copy it freely
// across threads (the services copy it into their reply callbacks).
struct LoginInfo {
    std::string channelNum;       // meeting number, digits only
    std::string meetingPassword;  // for the meeting join only; never sent to the back end
    std::string displayName;
    int userType = 0;  // 1 in broadcast mode, else 0
    std::string adminPassword;
    bool closeCamera = false;    // "check_close_camara"
    bool closeAudio = false;     // "check_close_audio"
    bool useMeetingVbg = false;  // "check_meeting_vbg"
    std::string mobile;          // phone number, digits only
    std::string code;            // text-message code
    int platform = 0;            // always 0 (Windows)
    std::string version;         // the program's version (kBrisvaneVersion)
    // The machine, as the back end's login records it.
    std::string operatingSystem;
    std::string gpu;
    std::string cpu;
    int physicalMemory = 0;  // gigabytes
    std::string screenPixel;
    std::string screenSize;
};
