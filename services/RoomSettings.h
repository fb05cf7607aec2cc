#pragma once
// The room's countdown and reminder settings from the sign-in reply (minutes).
#include <string>

struct RoomSettings {
    int countdown = 15;
    int isOpenCountDown = 1;       // 0: no share countdown
    int isOpenMinusCountdown = 1;  // non-zero: count on below zero
    int remindTime = 2;            // minutes before the end
    std::string remindContent;     // UTF-8
    int timeOutInterval = 0;

    void reset() { *this = RoomSettings(); }
};
