#pragma once

// The meeting SDK wrapper: one instance per process, made on first use. It outlives
// the application object (and with it the kernel and the services): the process-wide
// owner releases it last, after WinMain has returned.
class MeetingApp {
public:
    static MeetingApp* GetInstance();
    // Deletes the instance when it exists. Called once at process exit by its owner.
    static void ReleaseInstance();

    MeetingApp(const MeetingApp&) = delete;
    MeetingApp& operator=(const MeetingApp&) = delete;

private:
    MeetingApp();
    ~MeetingApp();
};
