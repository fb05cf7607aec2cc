#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernel/IInterface.h"
#include "services/PhoneLoginResult.h"
#include "ui_framework/core/CDelegateChain.h"

class IKernel;
struct LoginInfo;

const char* GetPhoneServiceName();

// Sign-in by phone number and text-message code, and again by the stored token. Both
// events fire on the pool worker that handled the reply, with a PhoneResultMap*:
// "code" -> int (0 = success), "error" -> std::string. A failed phone sign-in fires
// phoneLoginResultEvent with "error" and no "code". A window takes them on the UI
// thread with MakeUiDelegate<PhoneResult, PhoneResultMap> (kernel/UiDelegate.h).
class IPhoneService : public IInterface {
public:
    static const char* ServiceName() { return GetPhoneServiceName(); }

    CDelegateChain phoneLoginResultEvent;     // worker; PhoneResultMap*
    CDelegateChain sendPhoneCodeResultEvent;  // worker; PhoneResultMap*

    virtual void reset() = 0;
    virtual void sendPhoneCode(std::string uri, std::string mobile) = 0;
    virtual void phoneLogin(LoginInfo info) = 0;
    // A copy of the last result: replies fill it on pool workers.
    virtual PhoneLoginResult getPhoneLoginResult() = 0;
    virtual void phoneLoginByToken() = 0;
};

IPhoneService* GetPhoneService(IKernel* kernel);

class PhoneService : public IPhoneService {
public:
    PhoneService() = default;
    ~PhoneService() override = default;

    void Start() override {}
    void Stop() override {}
    bool OnBroadcast(std::uintptr_t) override { return true; }
    void Reset() override {}

    void reset() override;
    void sendPhoneCode(std::string uri, std::string mobile) override;
    void phoneLogin(LoginInfo info) override;
    PhoneLoginResult getPhoneLoginResult() override;
    void phoneLoginByToken() override;

    // Appends one period per period of the agenda (programme entries, rooms, periods).
    static void parseAgendaList(nlohmann::json agenda, std::vector<AgendaPeriodInfo>* periods);

private:
    void onPhoneLoginReply(const nlohmann::json& reply);
    void onTokenReply(const nlohmann::json& reply);
    void fireCode(CDelegateChain& event, int code);
    void fireFailure(CDelegateChain& event, std::uint32_t code, const std::string& message, bool withCode);

    // Written by the reply handlers on pool workers, read on the UI thread: each reply
    // builds its whole record first and hands it over under the lock in one step.
    std::mutex m_mutex;
    PhoneLoginResult m_result;
};

IPhoneService* CreatePhoneService();
