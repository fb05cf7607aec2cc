// RoomService, second half: the agenda selector request and background downloads.
// The agenda reply is read and its event fired on the pool worker (on the caller's
// thread when there is no client to ask); a finished background download is reported
// on the UI thread through a kernel task.
#include "services/RoomService.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "kernel/IKernel.h"
#include "services/AgendaReply.h"
#include "services/Client.h"
#include "services/FileDownload.h"
#include "services/JsonRead.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "utils/Utility.h"

using nlohmann::json;

namespace {

std::string percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool isDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    for (char& c : base)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    static const char* devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : devices) {
        if (base == d)
            return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

std::string fnvHex(const std::string& text)
{
    unsigned int h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%08x", h);
    return buffer;
}

}  // namespace

std::string RoomService::AgendaSelectorPath(const std::string& channelNum, const std::string& displayName,
                                            const std::string& zoomId)
{
    return "api/sysKorlavMeeting/getAgendaSelectorInfoForShare/" + percentEncode(channelNum) +
           "?displayName=" + percentEncode(displayName) + "&zoomId=" + percentEncode(zoomId);
}

std::string RoomService::BackgroundFileName(const std::string& url)
{
    Url parts;
    std::string segment;
    if (parts.Parse(url)) {
        const std::string& path = parts.GetPath();
        segment = path.substr(path.rfind('/') + 1);
    }
    std::string name;
    for (unsigned char c : segment) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '%';
        name.push_back(keep ? static_cast<char>(c) : '_');
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.size() > 120)
        name = name.substr(name.size() - 120);
    bool onlyDots = name.find_first_not_of('.') == std::string::npos;
    if (name.empty() || onlyDots)
        return "bg_" + fnvHex(url) + ".png";
    if (isDeviceName(name))
        name = "_" + name;
    return name;
}

// --------------------------------------------------------------------------------------
// Agenda selector
// --------------------------------------------------------------------------------------

void RoomService::getAgendaSelectorInfo()
{
    std::string channelNum;
    {
        std::lock_guard<std::mutex> lock(m_agendaMutex);
        m_agendaInfo.clearSelection();
        channelNum = m_agendaInfo.channelNum;
    }
    // "zoomId" goes empty, as the back end has always received it (the meeting user id
    // is not what it expects there).
    std::string path = AgendaSelectorPath(channelNum, getLoginResult().displayName, std::string());
    IClient* client = GetClientService(m_kernel);
    if (!client) {
        // The asker waits for an answer (the share button stays taken until then): it
        // gets a failure, on this thread.
        LOG_ERROR(L"no client service: the agenda request fails");
        AgendaFailure failure;
        failure.code = IClient::kLocalFailure;
        failure.message = "no client service";
        agendaResultEvent.Fire(&failure);
        return;
    }
    client->GetJson(
        path, [this](json reply) { onAgendaReply(reply); },
        [this](std::uint32_t code, std::string message) {
            AgendaFailure failure;
            failure.code = code;
            failure.message = message;
            agendaResultEvent.Fire(&failure);
        });
}

// Worker thread. The whole reply is read before the record changes, so a reply with
// a field of the wrong type (which throws, and is reported as a failure) adds nothing.
void RoomService::onAgendaReply(const json& reply)
{
    if (json_read::Int(reply, "code", 0) != 0)
        return;
    AgendaSelectorReply read = ReadAgendaSelectorReply(json_read::DataObject(reply), time(nullptr));
    {
        std::lock_guard<std::mutex> lock(m_agendaMutex);
        ApplyAgendaSelectorReply(std::move(read), &m_agendaInfo);
    }
    agendaResultEvent.Fire(nullptr);
}

// --------------------------------------------------------------------------------------
// Background images
// --------------------------------------------------------------------------------------

// The image is written to a temporary file beside its final name and renamed only when
// the whole reply arrived with status 200; a failed or stopped download leaves nothing.
// The event follows on the UI thread for a method other than "none" (the page's
// "setBGImg" applies the image it names; "addBgImg" only stores it).
void RoomService::downloadBackground(std::string url, std::string method)
{
    IClient* client = GetClientService(m_kernel);
    Url parts;
    if (!client || !parts.Parse(url) || (parts.GetScheme() != "http" && parts.GetScheme() != "https"))
        return;
    // UTF-8 from the data folder to the meeting SDK: the path the event carries is the
    // one the SDK is given.
    std::shared_ptr<FileDownload> state = FileDownload::Open(Utility::getVirtualBgDirUtf8() + BackgroundFileName(url),
                                                             FileDownload::PathText::Utf8);
    if (!state)
        return;

    IKernel* kernel = m_kernel;
    client->Download(
        url,
        [state, kernel](const char* data, size_t length) {
            return state->Write(data, length) && kernel->IsRunning();
        },
        [kernel](std::uint64_t, std::uint64_t) { return kernel->IsRunning(); },
        [this, state, kernel, method](bool ok) {
            bool stored = state->Finish(ok);
            std::string path = state->finalPath();
            kernel->Invoke(
                [this, stored, path, method]() {
                    if (stored && method != "none") {
                        std::string copy = path;
                        backgroundDownloadedEvent.Fire(&copy);
                    }
                },
                true);
        });
}
