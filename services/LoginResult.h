#pragma once
// What the room service keeps of the sign-in reply and the key reply's client switches.
// Texts are UTF-8. Copyable; windows keep copies.
#include <string>

struct LoginResult {
    std::string meetingId;
    std::string meetingInfoURL;
    bool showOverTime = true;
    int bgMode = 0;  // 1 image, 2 blur
    std::string bgURL;
    std::string roomId;
    std::string welcomeText;  // no reply fills it; emptied by reset
    bool closeCamera = false;
    bool useVirtualBackground = false;
    std::string zoomId;  // never filled; the agenda request sends "zoomId" empty whatever it holds
    std::string channelNum;
    std::string displayName;
    int isOpenHardwareEncode = 0;
    bool isAutoLimitFPSWhenShare = true;
    int limitFPSWhenShare = 7;
    int limitFPSWhenShareInHD = 6;
    int reserved = 0;
    int isShowSharingAppSelectWnd = 0;

    // roomId, useVirtualBackground, closeCamera and isShowSharingAppSelectWnd keep
    // their values.
    void reset()
    {
        meetingId.clear();
        meetingInfoURL.clear();
        showOverTime = true;
        bgMode = 0;
        bgURL.clear();
        welcomeText.clear();
        zoomId.clear();
        channelNum.clear();
        displayName.clear();
        isOpenHardwareEncode = 0;
        isAutoLimitFPSWhenShare = true;
        limitFPSWhenShare = 7;
        limitFPSWhenShareInHD = 6;
        reserved = 0;
    }
};
