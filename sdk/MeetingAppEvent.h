#pragma once
#include "sdk/MeetingApp.h"
#include "services/LoginInfo.h"

// The wrapper's middle level: whether the SDK is initialised, and the sign-in record
// of the current join. UI thread only.
class MeetingAppEvent : public MeetingApp {
public:
    LoginInfo* GetLoginInfo() override { return &loginInfo; }

protected:
    MeetingAppEvent() = default;

    bool initialised = false;  // true while the SDK is initialised
    LoginInfo loginInfo;       // a copy of the record of the last StartJoin
};
