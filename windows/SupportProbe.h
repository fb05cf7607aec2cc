#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Support-host probes of the login window: every host of the key reply's list is
// pinged on a thread of its own, and the first to answer within a sensible round trip
// becomes the meeting SDK's web domain.

// Pings one list entry; answers the round trip in milliseconds, 0 when no reply came.
// The default pings with ICMP (2000 ms time-out); tests put their own.
using SupportPinger = std::function<std::int32_t(const std::string& url)>;
void SetSupportPinger(SupportPinger pinger);

// Round trips that pick a host: strictly between these bounds.
constexpr std::int32_t kProbeMinRoundTripMs = 10;
constexpr std::int32_t kProbeMaxRoundTripMs = 1000;
// Hosts probed from one list at most (one thread each); later entries are not probed.
constexpr size_t kMaxSupportProbes = 8;

// wParam of the reply message: the probe's index in its list (low 16 bits) and the
// batch it belongs to (the next 15 bits), so that replies of an older list are told apart.
WPARAM MakeProbeReplyParam(int index, unsigned batch);
int ProbeReplyIndex(WPARAM wParam);
unsigned ProbeReplyBatch(WPARAM wParam);

// The body of each probe thread: pings the url and sends `message` to the login window
// (wParam from MakeProbeReplyParam, lParam the round trip), waiting until it is handled.
void probeSupportUrl(int index, std::string url, HWND loginWindow, UINT message, unsigned batch);

// The login window's bookkeeping of the probes (UI thread, under the probe lock).
class SupportProbeBatch {
public:
    // Starts a new batch of the given hosts (at most kMaxSupportProbes of them);
    // replies of earlier batches are ignored from now on. Returns the batch number.
    unsigned Begin(const std::vector<std::string>& urls);
    // One reply. True when this reply decides the batch: `picked` then tells whether a
    // host qualified and `url` is that host. False when the reply changes nothing
    // (decided already, another batch, an index out of range or answered before).
    bool OnReply(WPARAM wParam, LPARAM roundTrip, bool* picked, std::string* url);

    const std::vector<std::string>& Urls() const { return urls; }
    int Count() const { return probeCount; }
    int Replies() const { return probeReplies; }
    bool Probing() const { return probing; }
    unsigned Batch() const { return batch; }

private:
    std::vector<std::string> urls;
    std::vector<bool> answered;
    int probeCount = 0;
    int probeReplies = 0;
    bool probing = false;
    unsigned batch = 0;
};
