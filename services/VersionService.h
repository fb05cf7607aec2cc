#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernel/IInterface.h"
#include "services/VersionInfo.h"
#include "ui_framework/core/CDelegateChain.h"

class IKernel;

const char* GetVersionServiceName();

// Update check and installer download. Called on the UI thread.
class IVersionService : public IInterface {
public:
    static const char* ServiceName() { return GetVersionServiceName(); }

    // VersionInfo*, or null when the check failed. UI thread after a reply; the worker
    // after a request failure (null for the user's check, a record with an empty
    // version for the start-up check): subscribe with MakeUiDelegate<VersionInfo>
    // (kernel/UiDelegate.h) to take both on the UI thread.
    CDelegateChain newVersionEvent;
    // Never fired by the service.
    CDelegateChain latestVersionEvent;
    // float* fraction received, 0 to 1 (0 while the size is unknown). UI thread.
    CDelegateChain downloadProgressEvent;
    // std::string* full path of the stored installer. UI thread.
    CDelegateChain downloadFinishedEvent;
    // null: the download failed or was stopped (no package was stored for it). UI thread.
    CDelegateChain downloadFailedEvent;

    // One download at a time: asked while another is still in flight, it stops that
    // one and starts once that one's worker is done (the stopped one then reports
    // nothing), so two downloads never write one package. A record that cannot be
    // downloaded (no address, a version unfit for a file name) is refused at once:
    // isDownloading() is then false; a queued one refused later reports failure.
    virtual void downloadPackage(const VersionInfo& info) = 0;
    // Stops the download in flight (it reports failure) and drops a queued one.
    virtual void cancelDownload() = 0;
    // True from downloadPackage until the download's end is reported or it is stopped.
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
    void cancelDownload() override;
    bool isDownloading() override { return !m_stopped; }
    void checkUpdate(bool manual) override;
    VersionInfo& getVersionInfo() override { return m_info; }

    // "appupdate?WINDOWS=1&version=<kBrisvaneVersion>&json=1" behind the update server's root.
    static std::string UpdateCheckAddress();

private:
    // One download's stop flag, shared with its worker callbacks.
    struct DownloadRun {
        std::atomic<bool> stop{false};
    };

    void parseUpdateReply(const nlohmann::json& reply, bool manual);
    bool startDownload(const VersionInfo& info);
    void onDownloadDone(const std::shared_ptr<DownloadRun>& run, bool stored, const std::string& path);

    std::atomic<bool> m_stopped{true};
    VersionInfo m_info;
    // UI thread only: the download whose worker is not done yet, and the one asked
    // for meanwhile.
    std::shared_ptr<DownloadRun> m_run;
    bool m_hasQueued = false;
    VersionInfo m_queued;
};

IVersionService* CreateVersionService();
