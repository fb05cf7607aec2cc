// RoomService: the meeting room's back-end service ("RoomService"). Created at
// start-up and owned by the kernel. Requests are made on the UI thread; replies are
// read on the pool worker that ran them. The sign-in result and downloaded backgrounds
// reach the UI thread through kernel tasks (the sign-in reply is stored there too);
// the key and agenda events fire on the worker. The sign-in record is guarded by one
// lock: the key reply's worker writes its switches under it, and every other write,
// the reset and the copies handed out take it too; windows read the records on the
// UI thread after the events.
#include "services/RoomService.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "kernel/IKernel.h"
#include "services/Client.h"
#include "services/JsonRead.h"
#include "services/LoginInfo.h"
#include "utils/Log.h"
#include "utils/Utility.h"

using nlohmann::json;

const char* RoomServiceName()
{
    return "RoomService";
}

IRoomService* GetRoomService(IKernel* kernel)
{
    return kernel ? dynamic_cast<IRoomService*>(kernel->GetService(RoomServiceName())) : nullptr;
}

IRoomService* CreateRoomService()
{
    return new RoomService();
}


void RoomService::reset()
{
    {
        std::lock_guard<std::mutex> lock(m_loginResultMutex);
        m_loginResult.reset();
    }
    m_roomSettings.reset();
    std::lock_guard<std::mutex> lock(m_agendaMutex);
    m_agendaInfo.reset();
}

const LoginResult RoomService::getLoginResult()
{
    std::lock_guard<std::mutex> lock(m_loginResultMutex);
    return m_loginResult;
}

void RoomService::updateLoginResult(const std::function<void(LoginResult&)>& change)
{
    std::lock_guard<std::mutex> lock(m_loginResultMutex);
    if (change)
        change(m_loginResult);
}

void RoomService::setSelectedSpeakerId(std::string id)
{
    std::lock_guard<std::mutex> lock(m_agendaMutex);
    m_agendaInfo.selectedSpeakerId = id;
}

AgendaInfo RoomService::agendaSnapshot()
{
    std::lock_guard<std::mutex> lock(m_agendaMutex);
    return m_agendaInfo;
}

// --------------------------------------------------------------------------------------
// Sign-in
// --------------------------------------------------------------------------------------

void RoomService::login(const LoginInfo& info)
{
    LOG_INFO(L"");
    reset();
    {
        std::lock_guard<std::mutex> lock(m_loginResultMutex);
        m_loginResult.closeCamera = info.closeCamera;
        m_loginResult.useVirtualBackground = info.useMeetingVbg;
    }

    char memory[32];
    snprintf(memory, sizeof(memory), "%d GB", info.physicalMemory);
    json body = {{"channelNum", info.channelNum},
                 {"displayName", info.displayName},
                 {"userType", info.userType},
                 {"adminPassword", info.adminPassword},
                 {"platform", info.platform},
                 {"version", info.version},
                 {"operatingSystem", info.operatingSystem},
                 {"gpu", info.gpu},
                 {"cpu", info.cpu},
                 {"physicalMemory", std::string(memory)},
                 {"screenPixel", info.screenPixel},
                 {"screenSize", info.screenSize}};
    IClient* client = GetClientService(m_kernel);
    if (!client) {
        LOG_ERROR(L"no client service");
        return;
    }
    LoginInfo copy(info);
    client->PostJson(
        "api/meeting/login", body, [this, copy](json reply) { onLoginReply(copy, reply); },
        [this](std::uint32_t code, std::string message) {
            LOG_ERROR(L"LoginServer Failed!");
            handOffLoginResult(static_cast<std::int32_t>(code), message);
        });
}

// Worker thread. The reply is read here, and everything is read before anything is
// used, so a reply with a field of the wrong type (which throws) leaves the records in
// their reset state. The records themselves change on the UI thread, in the task that
// fires the result: windows read them there, and the key reply's switches, written on
// another worker meanwhile, are never overwritten by a copy taken before them.
void RoomService::onLoginReply(const LoginInfo& info, const json& reply)
{
    using namespace json_read;
    if (Int(reply, "code", 0) != 0)
        return;
    const json& data = DataObject(reply);
    SignInReply signIn;
    signIn.showOverTime = Int(data, "showOverTime", 0) != 0;
    signIn.meetingId = Text(data, "meetingId");
    signIn.meetingInfoURL = Text(data, "meetingInfoURL");
    signIn.bgMode = Int(data, "bgMode", 0);
    signIn.bgURL = Text(data, "bgURL");
    signIn.roomId = Text(data, "roomId");
    signIn.channelNum = info.channelNum;
    signIn.displayName = info.displayName;
    RoomSettings& settings = signIn.settings;
    settings.countdown = Int(data, "countdown", 15);
    settings.isOpenCountDown = Int(data, "isOpenCountDown", 1);
    settings.isOpenMinusCountdown = Int(data, "isOpenMinusCountdown", 1);
    settings.remindTime = Int(data, "remindTime", 2);
    settings.remindContent = Text(data, "remindContent");
    settings.timeOutInterval = Int(data, "timeOutInterval", 2);
    signIn.agendaSelector = Int(data, "agendaSelectedMethod", 0) != 0;
    LOG_INFO(L"LoginServer Completed!");

    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    Utility::setCrash<std::string>("loginTime", text);
    if (!m_kernel)
        return;
    // Hop to the UI thread: store, then tell the subscribers.
    m_kernel->Invoke(
        [this, signIn]() {
            applySignIn(signIn);
            fireLoginResult(0, std::string());
        },
        true);
}

// UI thread: the sign-in reply's fields only (the key reply's switches stay).
void RoomService::applySignIn(const SignInReply& signIn)
{
    {
        std::lock_guard<std::mutex> lock(m_loginResultMutex);
        m_loginResult.showOverTime = signIn.showOverTime;
        m_loginResult.meetingId = signIn.meetingId;
        m_loginResult.meetingInfoURL = signIn.meetingInfoURL;
        m_loginResult.bgMode = signIn.bgMode;
        m_loginResult.bgURL = signIn.bgURL;
        m_loginResult.roomId = signIn.roomId;
        m_loginResult.channelNum = signIn.channelNum;
        m_loginResult.displayName = signIn.displayName;
    }
    m_roomSettings = signIn.settings;
    std::lock_guard<std::mutex> lock(m_agendaMutex);
    m_agendaInfo.selectorEnabled = signIn.agendaSelector;
    m_agendaInfo.channelNum = signIn.channelNum;
}

void RoomService::handOffLoginResult(std::int32_t code, const std::string& message)
{
    if (!m_kernel)
        return;
    // Hop to the UI thread.
    m_kernel->Invoke([this, code, message]() { fireLoginResult(code, message); }, true);
}

// UI thread.
void RoomService::fireLoginResult(std::int32_t code, const std::string& message)
{
    LoginOutcome outcome;
    outcome.code = code;
    outcome.message = message;
    if (loginResultEvent.HasDelegates())
        loginResultEvent.Fire(&outcome);
}

// --------------------------------------------------------------------------------------
// Meeting key
// --------------------------------------------------------------------------------------

void RoomService::getZoomKey()
{
    IClient* client = GetClientService(m_kernel);
    if (!client) {
        LOG_ERROR(L"no client service");
        return;
    }
    client->GetJson(
        "api/program/getZoomKey", [this](json reply) { onZoomKeyReply(reply); },
        [this](std::uint32_t code, std::string) { onZoomKeyFailure(code); });
}

void RoomService::onZoomKeyReply(const json& reply)
{
    using namespace json_read;
    int code = Int(reply, "code", 0);
    if (code != 0)
        return;
    const json& data = DataObject(reply);
    json info = json::object();
    info["code"] = std::to_string(code);
    info["AppKey"] = Text(data, "appKey");
    info["AppSecret"] = Text(data, "appSecret");
    info["PhoneUri"] = Text(data, "mobileCodeUri");
    info["SupportUrl"] = Text(data, "supportUrl");
    std::string list;
    bool first = true;
    for (const json& element : List(data, "supportUrlList")) {
        std::string piece = element.dump();
        piece.erase(std::remove(piece.begin(), piece.end(), '"'), piece.end());
        if (!first)
            list += ",";
        list += piece;
        first = false;
    }
    info["SupportUrlList"] = list;
    char number[16];
    snprintf(number, sizeof(number), "%d", Int(data, "isOpenPhoneLogin", 0));
    info["IsOpenPhoneLogin"] = std::string(number);

    int hardwareEncode = Int(data, "isOpenHardwareEncode", 0);
    bool autoLimit = Bool(data, "isAutoLimitFPSWhenShare", true);
    int limit = Int(data, "limitFPSWhenShare", 7);
    int limitHd = Int(data, "limitFPSWhenShareInHD", 6);
    int selectWindow = Int(data, "isShowSharingAppSelectWnd", 0);
    {
        // Written here on the worker, beside a sign-in reset and readers on the UI thread.
        std::lock_guard<std::mutex> lock(m_loginResultMutex);
        m_loginResult.isOpenHardwareEncode = hardwareEncode;
        m_loginResult.isAutoLimitFPSWhenShare = autoLimit;
        m_loginResult.limitFPSWhenShare = limit;
        m_loginResult.limitFPSWhenShareInHD = limitHd;
        m_loginResult.isShowSharingAppSelectWnd = selectWindow;
    }

    zoomKeyResultEvent.Fire(&info);
}

void RoomService::onZoomKeyFailure(std::uint32_t code)
{
    json info = json::object();
    info["code"] = std::to_string(code);
    zoomKeyResultEvent.Fire(&info);
}
