// VersionService: update check and installer download ("VersionService"). Created at
// start-up and owned by the kernel. Called on the UI thread; requests and the download
// callbacks run on a pool worker, and every event but a failed check's fires on the
// UI thread through a kernel task. `m_stopped` and each download's own stop flag are
// the only state the workers share.
#include "services/VersionService.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "kernel/IKernel.h"
#include "services/BackendHosts.h"
#include "services/Client.h"
#include "services/FileDownload.h"
#include "services/JsonRead.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "utils/Utility.h"
#include "utils/Version.h"

using nlohmann::json;

const char* GetVersionServiceName()
{
    return "VersionService";
}

IVersionService* GetVersionService(IKernel* kernel)
{
    return kernel ? dynamic_cast<IVersionService*>(kernel->GetService(GetVersionServiceName())) : nullptr;
}

IVersionService* CreateVersionService()
{
    return new VersionService();
}

bool IsPlainVersion(const std::string& version)
{
    if (version.empty() || version.size() > 40)
        return false;
    int groups = 0;
    size_t digits = 0;
    for (char c : version) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9)
                return false;
        } else if (c == '.') {
            if (digits == 0)
                return false;
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0 && groups <= 3;
}

std::string VersionService::UpdateCheckAddress()
{
    std::ostringstream query;
    query << "appupdate?" << "WINDOWS" << "=1" << "&version=" << kBrisvaneVersion << "&json=1";
    std::string root = Utility::getValue<int>("test", 0) != 0 ? backend_hosts::UpdateTestRoot()
                                                              : backend_hosts::WebRoot();
    return root + query.str();
}

void VersionService::checkUpdate(bool manual)
{
    m_info.appintro.clear();
    m_info.platform.clear();
    m_info.version.clear();
    m_info.downloadUrl.clear();
    m_info.url.clear();
    m_info.manual = false;
    m_info.autoupdate = false;
    m_info.declined = false;

    IClient* client = GetClientService(m_kernel);
    if (!client) {
        LOG_ERROR(L"no client service");
        return;
    }
    IKernel* kernel = m_kernel;
    client->GetJson(
        UpdateCheckAddress(),
        [this, kernel, manual](json reply) {
            kernel->Invoke([this, reply, manual]() { parseUpdateReply(reply, manual); }, true);
        },
        [this, manual](std::uint32_t, std::string) {
            // The user's own check is told that it failed (null), never "nothing
            // newer"; the start-up check stays quiet (a record with no version).
            if (manual) {
                newVersionEvent.Fire(nullptr);
                return;
            }
            VersionInfo failed;
            newVersionEvent.Fire(&failed);
        });
}

// UI thread. A reply without a usable answer fires null: no "data" or "app", a field
// of the wrong type, or a version that is not a plain version text (it becomes part of
// the installer's file name).
void VersionService::parseUpdateReply(const json& reply, bool manual)
{
    using namespace json_read;
    m_info.manual = manual;
    VersionInfo parsed = m_info;
    bool usable = false;
    try {
        const json& data = Member(reply, "data");
        const json& app = data.is_object() ? Member(data, "app") : data;
        if (Int(reply, "code", 0) == 0 && data.is_object() && app.is_object()) {
            parsed.appintro = Text(app, "appintro");
            parsed.platform = Text(app, "platform");
            parsed.version = Text(app, "version");
            parsed.url = Text(app, "url");
            parsed.downloadUrl = parsed.url;
            parsed.updatetype = Int(app, "updatetype", 3);
            parsed.autoupdate = Int(app, "autoupdate", 1) != 0;
            usable = parsed.version.empty() || IsPlainVersion(parsed.version);
            if (!usable)
                LOG_ERROR(L"update reply: not a version: " << Utf8ToWide(parsed.version));
        }
    } catch (const json::exception& e) {
        LOG_ERROR(L"update reply unreadable: " << Utf8ToWide(e.what()));
        usable = false;
    }
    if (!usable) {
        newVersionEvent.Fire(nullptr);
        return;
    }
    m_info = parsed;
    newVersionEvent.Fire(&m_info);
}

// The installer goes to a temporary file beside Packages/updater_<version>.exe and is
// renamed to it only when the whole reply arrived with status 200; a failed or
// stopped download leaves no file. A download asked for while another one's worker is
// still busy waits for it (see the header).
void VersionService::downloadPackage(const VersionInfo& info)
{
    if (m_run) {
        m_run->stop = true;
        m_queued = info;
        m_hasQueued = true;
        m_stopped = false;
        return;
    }
    startDownload(info);
}

void VersionService::cancelDownload()
{
    m_stopped = true;
    m_hasQueued = false;
    if (m_run)
        m_run->stop = true;
}

// Every early return ends the "downloading" state; false then.
bool VersionService::startDownload(const VersionInfo& info)
{
    m_stopped = false;
    IClient* client = GetClientService(m_kernel);
    Url parts;
    if (info.downloadUrl.empty() || info.version.empty() || !IsPlainVersion(info.version) || !client ||
        !parts.Parse(info.downloadUrl) || (parts.GetScheme() != "http" && parts.GetScheme() != "https")) {
        m_stopped = true;
        return false;
    }
    std::shared_ptr<FileDownload> state =
        FileDownload::Open(Utility::getPackagesDir() + "updater_" + info.version + ".exe");
    if (!state) {
        m_stopped = true;
        return false;
    }

    auto run = std::make_shared<DownloadRun>();
    m_run = run;
    IKernel* kernel = m_kernel;
    client->Download(
        info.downloadUrl,
        [run, state, kernel](const char* data, size_t length) {
            return state->Write(data, length) && !run->stop && kernel->IsRunning();
        },
        [this, run, kernel](std::uint64_t received, std::uint64_t total) {
            kernel->Invoke(
                [this, run, received, total]() {
                    if (run->stop)
                        return;  // a stopped download shows no more progress
                    // The size may be unknown (0) or smaller than what arrives.
                    float fraction = 0.0f;
                    if (total > 0)
                        fraction = static_cast<float>((std::min)(1.0, received * 1.0 / total));
                    downloadProgressEvent.Fire(&fraction);
                },
                true);
            return !run->stop && kernel->IsRunning();
        },
        [this, run, state, kernel](bool ok) {
            // A download stopped after its last byte still counts as stopped; its
            // complete file may stay.
            bool stored = state->Finish(ok);
            std::string path = state->finalPath();
            kernel->Invoke([this, run, stored, path]() { onDownloadDone(run, stored, path); }, true);
        });
    return true;
}

// UI thread: a download's worker is done.
void VersionService::onDownloadDone(const std::shared_ptr<DownloadRun>& run, bool stored, const std::string& path)
{
    if (m_run == run)
        m_run.reset();
    if (m_hasQueued) {
        // Superseded: the download asked for meanwhile starts now.
        m_hasQueued = false;
        VersionInfo next = m_queued;
        if (!startDownload(next))
            downloadFailedEvent.Fire(nullptr);
        return;
    }
    const bool finished = stored && !run->stop;
    // Told after the state has ended, so a handler may start the next download.
    m_stopped = true;
    if (finished) {
        std::string copy = path;
        downloadFinishedEvent.Fire(&copy);
    } else {
        downloadFailedEvent.Fire(nullptr);
    }
}
