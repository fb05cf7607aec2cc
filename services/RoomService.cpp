// RoomService: the meeting room's back-end service ("RoomService"). Created at
// start-up and owned by the kernel. Requests are made on the UI thread; replies are
// read on the pool worker that ran them. The sign-in result and downloaded backgrounds
// reach the UI thread through kernel tasks; the key and agenda events fire on the
// worker. The records have no lock: windows read them after the events.
#include "services/RoomService.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "app/IKernel.h"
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
    m_loginResult.reset();
    m_roomSettings.reset();
    m_agendaInfo.reset();
}

void RoomService::setSelectedSpeakerId(std::string id)
{
    m_agendaInfo.selectedSpeakerId = id;
}

// --------------------------------------------------------------------------------------
// Sign-in
// --------------------------------------------------------------------------------------

void RoomService::login(const LoginInfo& info)
{
    LOG_INFO(L"");
    reset();
    m_loginResult.closeCamera = info.closeCamera;
    m_loginResult.useVirtualBackground = info.useMeetingVbg;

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

// Worker thread. Everything is read before anything is stored, so a reply with a
// field of the wrong type (which throws) leaves the records in their reset state.
void RoomService::onLoginReply(const LoginInfo& info, const json& reply)
{
    using namespace json_read;
    if (Int(reply, "code", 0) != 0)
        return;
    const json& data = DataObject(reply);
    LoginResult result = m_loginResult;
    RoomSettings settings = m_roomSettings;
    result.showOverTime = Int(data, "showOverTime", 0) != 0;
    result.meetingId = Text(data, "meetingId");
    result.meetingInfoURL = Text(data, "meetingInfoURL");
    result.bgMode = Int(data, "bgMode", 0);
    result.bgURL = Text(data, "bgURL");
    result.roomId = Text(data, "roomId");
    result.channelNum = info.channelNum;
    result.displayName = info.displayName;
    settings.countdown = Int(data, "countdown", 15);
    settings.isOpenCountDown = Int(data, "isOpenCountDown", 1);
    settings.isOpenMinusCountdown = Int(data, "isOpenMinusCountdown", 1);
    settings.remindTime = Int(data, "remindTime", 2);
    settings.remindContent = Text(data, "remindContent");
    settings.timeOutInterval = Int(data, "timeOutInterval", 2);
    bool selector = Int(data, "agendaSelectedMethod", 0) != 0;

    m_loginResult = result;
    m_roomSettings = settings;
    m_agendaInfo.selectorEnabled = selector;
    m_agendaInfo.channelNum = info.channelNum;
    LOG_INFO(L"LoginServer Completed!");

    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    Utility::setCrash<std::string>("loginTime", text);
    handOffLoginResult(0, std::string());
}

void RoomService::handOffLoginResult(std::int32_t code, const std::string& message)
{
    if (!m_kernel)
        return;
    m_kernel->Invoke(
        [this, code, message]() {
            LoginOutcome outcome;
            outcome.code = code;
            outcome.message = message;
            if (loginResultEvent.HasDelegates())
                loginResultEvent.Fire(&outcome);
        },
        true);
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
    m_loginResult.isOpenHardwareEncode = hardwareEncode;
    m_loginResult.isAutoLimitFPSWhenShare = autoLimit;
    m_loginResult.limitFPSWhenShare = limit;
    m_loginResult.limitFPSWhenShareInHD = limitHd;
    m_loginResult.isShowSharingAppSelectWnd = selectWindow;

    zoomKeyResultEvent.Fire(&info);
}

void RoomService::onZoomKeyFailure(std::uint32_t code)
{
    json info = json::object();
    info["code"] = std::to_string(code);
    zoomKeyResultEvent.Fire(&info);
}
