#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernel/IInterface.h"
#include "services/AgendaInfo.h"
#include "services/LoginResult.h"
#include "services/RoomSettings.h"
#include "ui_framework/core/CDelegateChain.h"

class IKernel;
struct LoginInfo;

const char* RoomServiceName();

// Argument of loginResultEvent (UI thread): code 0 and an empty message on success.
struct LoginOutcome {
    std::int32_t code = 0;
    std::string message;
};

// Argument of a failed agendaResultEvent (worker thread); a success passes null.
struct AgendaFailure {
    std::uint32_t code = 0;
    std::string message;
};

// The meeting room's back-end service: SDK key and client switches, sign-in to the
// room, the agenda selector and background images. Windows call it on the UI thread.
class IRoomService : public IInterface {
public:
    static const char* ServiceName() { return RoomServiceName(); }

    // Event sources (fired on the thread noted; arguments valid only during the firing).
    // A window takes a worker event on the UI thread through MakeUiDelegate
    // (kernel/UiDelegate.h), which hands a copy of the argument over.
    CDelegateChain loginResultEvent;          // UI thread; LoginOutcome*
    CDelegateChain addBackgroundImageEvent;   // never fired by the service; std::string* path
    CDelegateChain backgroundDownloadedEvent; // UI thread; std::string* local path (UTF-8)
    CDelegateChain agendaResultEvent;         // worker; null = success, else AgendaFailure*
    CDelegateChain zoomKeyResultEvent;        // worker; nlohmann::json* (ZoomKeyInfo)

    virtual void reset() = 0;
    // A copy of the sign-in record, taken under the lock that the key reply's worker
    // writes its switches under (any thread). Const, so that a change written into
    // the copy does not compile: changes go through updateLoginResult.
    virtual const LoginResult getLoginResult() = 0;
    // Changes the sign-in record under that lock (any thread; `change` must not call
    // back into the service).
    virtual void updateLoginResult(const std::function<void(LoginResult&)>& change) = 0;
    virtual RoomSettings& getRoomSettings() = 0;
    virtual AgendaInfo& getAgendaInfo() = 0;
    // A whole copy of the agenda record, never one half-written by a reply that arrives
    // meanwhile on a worker (windows read the agenda through this).
    virtual AgendaInfo agendaSnapshot() { return getAgendaInfo(); }
    virtual void login(const LoginInfo& info) = 0;
    virtual void getAgendaSelectorInfo() = 0;
    virtual void downloadBackground(std::string url, std::string method) = 0;
    virtual void setSelectedSpeakerId(std::string id) = 0;
    virtual void getZoomKey() = 0;
};

IRoomService* GetRoomService(IKernel* kernel);

class RoomService : public IRoomService {
public:
    RoomService() = default;
    ~RoomService() override = default;

    void Start() override {}
    void Stop() override {}
    bool OnBroadcast(std::uintptr_t) override { return true; }
    void Reset() override {}

    void reset() override;
    const LoginResult getLoginResult() override;
    void updateLoginResult(const std::function<void(LoginResult&)>& change) override;
    RoomSettings& getRoomSettings() override { return m_roomSettings; }
    AgendaInfo& getAgendaInfo() override { return m_agendaInfo; }
    AgendaInfo agendaSnapshot() override;
    void login(const LoginInfo& info) override;
    void getAgendaSelectorInfo() override;
    void downloadBackground(std::string url, std::string method) override;
    void setSelectedSpeakerId(std::string id) override;
    void getZoomKey() override;

    // The file a background URL is stored under: its last path segment made safe
    // (no folders, "..", ":", device names or query), or a name made from the URL.
    static std::string BackgroundFileName(const std::string& url);
    // "api/sysKorlavMeeting/getAgendaSelectorInfoForShare/{num}?displayName=..&zoomId=.."
    // with each value percent-encoded.
    static std::string AgendaSelectorPath(const std::string& channelNum, const std::string& displayName,
                                          const std::string& zoomId);

private:
    // What a sign-in reply stores, read on the worker and stored on the UI thread.
    struct SignInReply {
        bool showOverTime = false;
        std::string meetingId;
        std::string meetingInfoURL;
        int bgMode = 0;
        std::string bgURL;
        std::string roomId;
        std::string channelNum;
        std::string displayName;
        RoomSettings settings;
        bool agendaSelector = false;
    };
    void onLoginReply(const LoginInfo& info, const nlohmann::json& reply);
    void applySignIn(const SignInReply& signIn);
    void handOffLoginResult(std::int32_t code, const std::string& message);
    void fireLoginResult(std::int32_t code, const std::string& message);
    void onZoomKeyReply(const nlohmann::json& reply);
    void onZoomKeyFailure(std::uint32_t code);
    void onAgendaReply(const nlohmann::json& reply);

    std::mutex m_loginResultMutex;  // m_loginResult: the key reply's worker writes its switches
    LoginResult m_loginResult;
    RoomSettings m_roomSettings;
    std::mutex m_agendaMutex;  // m_agendaInfo: written by the agenda reply's worker
    AgendaInfo m_agendaInfo;
};

IRoomService* CreateRoomService();
