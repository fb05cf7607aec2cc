#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/IInterface.h"
#include "services/VersionInfo.h"
#include "ui_framework/core/CDelegateChain.h"

class IKernel;

const char* GetVersionServiceName();

// Update check and installer download. Called on the UI thread.
class IVersionService : public IInterface {
public:
    static const char* ServiceName() { return GetVersionServiceName(); }

    // VersionInfo* or null. UI thread after a reply; the worker after a request failure
    // (then the record's version is empty): subscribe with MakeUiDelegate<VersionInfo>
    // (app/UiDelegate.h) to take both on the UI thread.
    CDelegateChain newVersionEvent;
    // Never fired by the service.
    CDelegateChain latestVersionEvent;
    // float* fraction received, 0 to 1 (0 while the size is unknown). UI thread.
    CDelegateChain downloadProgressEvent;
    // std::string* full path of the stored installer. UI thread.
    CDelegateChain downloadFinishedEvent;
    // null. UI thread.
    CDelegateChain downloadFailedEvent;

    virtual void downloadPackage(const VersionInfo& info) = 0;
    virtual void cancelDownload() = 0;
    virtual bool isDownloading() = 0;
    virtual void checkUpdate(bool manual) = 0;
    virtual VersionInfo& getVersionInfo() = 0;
};

IVersionService* GetVersionService(IKernel* kernel);

class VersionService : public IVersionService {
public:
    VersionService() = default;
    ~VersionService() override = default;

    void Start() override {}
    void Stop() override {}
    bool OnBroadcast(std::uintptr_t) override { return true; }
    void Reset() override {}

    void downloadPackage(const VersionInfo& info) override;
    void cancelDownload() override { m_stopped = true; }
    bool isDownloading() override { return !m_stopped; }
    void checkUpdate(bool manual) override;
    VersionInfo& getVersionInfo() override { return m_info; }

    // "appupdate?WINDOWS=1&version=1.22.11071&json=1" behind the update server's root.
    static std::string UpdateCheckAddress();

private:
    void parseUpdateReply(const nlohmann::json& reply, bool manual);

    std::atomic<bool> m_stopped{true};
    VersionInfo m_info;
};

IVersionService* CreateVersionService();
