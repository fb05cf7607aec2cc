// Support-host probes: the probe threads and the reply rule of the login window.
#include "windows/SupportProbe.h"

#include <algorithm>
#include <mutex>

#include "utils/IcmpPinger.h"
#include "windows/SupportProbeLock.h"

namespace {

constexpr std::uint32_t kPingTimeoutMs = 2000;
// Fifteen bits, so that a batch shifted up by 16 stays within the low 32 bits of the WPARAM with
// the top one clear.
constexpr unsigned kBatchMask = 0x7FFF;

std::mutex& PingerLock()
{
    static std::mutex lock;
    return lock;
}

SupportPinger& Pinger()
{
    // Starts empty, which probeSupportUrl takes as the choice of the ICMP ping.
    static SupportPinger pinger;
    return pinger;
}

std::int32_t IcmpRoundTrip(const std::string& url)
{
    IcmpPinger pinger;
    PingResult result;  // zeroed: stays 0 when no matching reply arrives
    pinger.Ping(url.c_str(), &result, kPingTimeoutMs);
    return static_cast<std::int32_t>(result.roundTripMs);
}

}  // namespace

void SetSupportPinger(SupportPinger pinger)
{
    std::lock_guard<std::mutex> hold(PingerLock());
    Pinger() = std::move(pinger);
}

WPARAM MakeProbeReplyParam(int index, unsigned batch)
{
    // Index 3 of batch 2 gives 0x00020003; the masks keep either part from spilling into the
    // other.
    return static_cast<WPARAM>((static_cast<unsigned>(index) & 0xFFFF) | ((batch & kBatchMask) << 16));
}

int ProbeReplyIndex(WPARAM wParam)
{
    return static_cast<int>(wParam & 0xFFFF);
}

unsigned ProbeReplyBatch(WPARAM wParam)
{
    return static_cast<unsigned>((wParam >> 16) & kBatchMask);
}

void probeSupportUrl(int index, std::string url, HWND loginWindow, UINT message, unsigned batch)
{
    SupportPinger pinger;
    {
        // Copied under the lock and called outside it, so a slow ping holds up neither the other
        // probe threads nor SetSupportPinger.
        std::lock_guard<std::mutex> hold(PingerLock());
        pinger = Pinger();
    }
    const std::int32_t roundTrip = pinger ? pinger(url) : IcmpRoundTrip(url);
    // Fails quietly when the window has gone meanwhile.
    ::SendMessageW(loginWindow, message, MakeProbeReplyParam(index, batch), static_cast<LPARAM>(roundTrip));
}

unsigned SupportProbeBatch::Begin(const std::vector<std::string>& list)
{
    std::lock_guard<std::mutex> hold(SupportProbeLock);
    urls.assign(list.begin(), list.begin() + std::min(list.size(), kMaxSupportProbes));
    answered.assign(urls.size(), false);
    probeCount = static_cast<int>(urls.size());
    probeReplies = 0;
    // An empty list leaves this false: OnReply then turns every reply away and no decision is
    // reported.
    probing = probeCount > 0;
    // Wraps from 32767 to 0, matching the 15 bits a reply carries back, so the comparison in
    // OnReply stays exact.
    batch = (batch + 1) & kBatchMask;
    return batch;
}

bool SupportProbeBatch::OnReply(WPARAM wParam, LPARAM roundTrip, bool* picked, std::string* url)
{
    std::lock_guard<std::mutex> hold(SupportProbeLock);
    if (!probing || ProbeReplyBatch(wParam) != batch)
        return false;
    const int index = ProbeReplyIndex(wParam);
    // Any process can send the message: only one reply per started probe counts.
    if (index < 0 || index >= probeCount || answered[index])
        return false;
    // Marked before the round trip is judged, so a repeated reply cannot push probeReplies to
    // probeCount early.
    answered[index] = true;
    ++probeReplies;
    const std::int32_t rtt = static_cast<std::int32_t>(roundTrip);
    // Both bounds are excluded: 11 to 999 picks the host, while 10, 1000 or the 0 of a failed ping
    // only counts as answered.
    if (rtt > kProbeMinRoundTripMs && rtt < kProbeMaxRoundTripMs) {
        *picked = true;
        *url = urls[index];
        probing = false;
        return true;
    }
    // The last outstanding reply has come and none qualified; the caller's url is left untouched.
    if (probeReplies == probeCount) {
        *picked = false;
        probing = false;
        return true;
    }
    return false;
}
