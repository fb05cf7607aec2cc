// PhoneService: sign-in by phone ("PhoneService"). Created at start-up and owned by
// the kernel. Requests are made on the UI thread; every reply handler, settings write
// and event firing happens on the pool worker that ran the request. The record is
// guarded by a lock: two replies may be handled on two workers at once, and windows
// read a copy of it on the UI thread.
#include "services/PhoneService.h"

#include <nlohmann/json.hpp>

#include "kernel/IKernel.h"
#include "services/AgendaReply.h"
#include "services/Client.h"
#include "services/JsonRead.h"
#include "services/LoginInfo.h"
#include "utils/Log.h"
#include "utils/Utility.h"

using nlohmann::json;

const char* GetPhoneServiceName()
{
    return "PhoneService";
}

IPhoneService* GetPhoneService(IKernel* kernel)
{
    return kernel ? dynamic_cast<IPhoneService*>(kernel->GetService(GetPhoneServiceName())) : nullptr;
}

IPhoneService* CreatePhoneService()
{
    return new PhoneService();
}

void PhoneService::fireCode(CDelegateChain& event, int code)
{
    PhoneResultMap map;
    map["code"] = &code;
    event.Fire(&map);
}

void PhoneService::fireFailure(CDelegateChain& event, std::uint32_t code, const std::string& message, bool withCode)
{
    int value = static_cast<int>(code);
    std::string error = message;
    PhoneResultMap map;
    map["error"] = &error;
    if (withCode)
        map["code"] = &value;
    event.Fire(&map);
}

void PhoneService::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result.reset();
}

PhoneLoginResult PhoneService::getPhoneLoginResult()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_result;
}

void PhoneService::sendPhoneCode(std::string uri, std::string mobile)
{
    LOG_INFO(L"");
    reset();
    IClient* client = GetClientService(m_kernel);
    if (!client) {
        LOG_ERROR(L"no client service");
        return;
    }
    client->PostJson(
        uri, json{{"mobile", mobile}},
        [this](json reply) {
            int code = json_read::Int(reply, "code", 0);
            if (code == 0)
                fireCode(sendPhoneCodeResultEvent, code);
        },
        [this](std::uint32_t code, std::string message) {
            LOG_ERROR(L"PhoneLogin Failed!");
            fireFailure(sendPhoneCodeResultEvent, code, message, true);
        });
}

void PhoneService::phoneLogin(LoginInfo info)
{
    LOG_INFO(L"");
    reset();
    IClient* client = GetClientService(m_kernel);
    if (!client) {
        LOG_ERROR(L"no client service");
        return;
    }
    client->PostJson(
        "api/meeting/mobileLogin", json{{"mobile", info.mobile}, {"code", info.code}},
        [this](json reply) { onPhoneLoginReply(reply); },
        [this](std::uint32_t code, std::string message) {
            LOG_ERROR(L"PhoneLogin Failed!");
            fireFailure(phoneLoginResultEvent, code, message, false);
        });
}

void PhoneService::phoneLoginByToken()
{
    IClient* client = GetClientService(m_kernel);
    if (!client) {
        LOG_ERROR(L"no client service");
        return;
    }
    client->GetJson(
        "api/meeting/getAgendaListByToken", [this](json reply) { onTokenReply(reply); },
        [this](std::uint32_t code, std::string message) {
            LOG_ERROR(L"PhoneLoginByToken Failed!");
            fireFailure(sendPhoneCodeResultEvent, code, message, true);
        });
}

// Worker thread. The reply is read whole before the record or the settings change.
void PhoneService::onPhoneLoginReply(const json& reply)
{
    using namespace json_read;
    int code = Int(reply, "code", 0);
    if (code != 0)
        return;
    const json& data = DataObject(reply);
    PhoneLoginResult result;
    result.realname = Text(data, "realname");
    result.hospitalname = Text(data, "hospitalname");
    std::string token = Text(data, "token");
    parseAgendaList(List(data, "agendaList"), &result.periods);

    if (!token.empty()) {
        Utility::setValue<std::string>("token", token);
        Utility::setValue<std::string>("realname", result.realname);
        Utility::setValue<std::string>("hospitalname", result.hospitalname);
    }
    {
        // This reply's record replaces the last one whole: a second reply in flight
        // (two sign-ins at once) never adds its periods to this one's.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = std::move(result);
    }
    fireCode(phoneLoginResultEvent, code);
}

void PhoneService::onTokenReply(const json& reply)
{
    using namespace json_read;
    int code = Int(reply, "code", 0);
    if (code != 0)
        return;
    const json* data = &Member(reply, "data");
    std::vector<AgendaPeriodInfo> periods;
    parseAgendaList(*data, &periods);
    const std::string realname = Utility::getValue<std::string>("realname", "");
    const std::string hospitalname = Utility::getValue<std::string>("hospitalname", "");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result.realname = realname;
        m_result.hospitalname = hospitalname;
        for (auto& p : periods)
            m_result.periods.push_back(std::move(p));
    }
    fireCode(phoneLoginResultEvent, code);
}

void PhoneService::parseAgendaList(json agenda, std::vector<AgendaPeriodInfo>* periods)
{
    for (auto& period : ReadPhoneAgenda(agenda))
        periods->push_back(std::move(period));
}
