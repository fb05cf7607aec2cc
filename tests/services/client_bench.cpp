// Benchmark: 1000 small JSON requests through Client to the fake back end on loopback,
// beside the same 1000 requests made directly with cpp-httplib (one connection per
// request, as Client makes them).
// Requests run one after another, so the numbers are per-request latency.
#include <windows.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "kernel/CKernel.h"
#include "fake_servers/backend/FakeBackend.h"
#include "services/Client.h"
#include "tests/services/ServiceTestEnv.h"
#include "utils/Utility.h"

using nlohmann::json;

namespace {

// Times one request along two paths to the same in-process fake and prints their ratio.
// throughClient makes each asynchronous call blocking with an event, and direct uses httplib on
// the calling thread; both return elapsed milliseconds and print any failures they counted. main
// sets up the folder, the fake, the settings and the kernel in that order, runs both paths once
// unmeasured, then compares the medians and bests of five rounds.
constexpr int kRequests = 1000;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double throughClient(Client* client)
{
    // Auto-reset: each wait uses up the one signal, so the next request blocks until its own
    // callback.
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
        client->GetJson(
            "api/bench",
            [done](json reply) {
                // A wrong payload ends the whole program, where a failed request is just counted
                // below.
                if (reply["data"]["ok"].get<int>() != 1)
                    std::abort();
                SetEvent(done);
            },
            [done, &failures](std::uint32_t, std::string) {
                // Written on a worker without a lock; the event orders it before the waiting
                // thread goes on.
                ++failures;
                SetEvent(done);
            });
        // Pumps no messages, so this relies on the callbacks running on a worker. It also keeps
        // the captured locals alive until the callback is done.
        WaitForSingleObject(done, INFINITE);
    }
    double ms = msSince(start);
    CloseHandle(done);
    if (failures)
        std::printf("  (client: %d failures)\n", failures);
    return ms;
}

double direct(int port)
{
    httplib::Headers headers = {{"version", "1.22.11071"}, {"platform", "0"}, {"cpuid", "0"}};
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
        httplib::Client cli("127.0.0.1", port);
        auto res = cli.Get("/velmora/api/bench?", headers);
        // The body is parsed inside the timed loop because the Client path delivers parsed JSON
        // too. A missing response is tested first, before anything is read from it.
        if (!res || res->status != 200 || json::parse(res->body)["data"]["ok"].get<int>() != 1)
            ++failures;
    }
    double ms = msSince(start);
    if (failures)
        std::printf("  (direct: %d failures)\n", failures);
    return ms;
}

}  // namespace

int main()
{
    std::string data = service_tests::MakeTempDir();
    SetEnvironmentVariableA("APPDATA", data.c_str());
    fake_backend::FakeBackend fake;
    if (!fake.Start())
        return 1;
    // Both paths check data.ok for 1, so this reply must keep that value.
    fake.SetScenario("api/bench", fake_backend::Scenario::Json({{"code", 0}, {"msg", "ok"}, {"data", {{"ok", 1}}}}));
    Utility::setValue<std::string>("BackendTestHost", fake.HostSetting());
    Utility::setValue<int>("debug", 1);

    IKernel* kernel = CKernel::instance();
    auto* client = new Client();
    kernel->RegisterService(client);
    kernel->Start();

    direct(fake.Port());  // warm-up
    throughClient(client);
    // Alternate the two so that drift in the machine's load hits both alike.
    std::vector<double> viaClient, viaDirect;
    for (int round = 0; round < 5; ++round) {
        viaClient.push_back(throughClient(client));
        viaDirect.push_back(direct(fake.Port()));
        std::printf("  round %d: Client %.1f ms, direct %.1f ms\n", round + 1, viaClient.back(), viaDirect.back());
        // Drops the 2000 requests the round made, so that they do not pile up in the fake over the
        // rounds.
        fake.ClearRequests();
    }
    std::sort(viaClient.begin(), viaClient.end());
    std::sort(viaDirect.begin(), viaDirect.end());
    // Of five sorted samples, index 5 / 2 = 2 is the middle one, and front() is the fastest.
    double medianClient = viaClient[viaClient.size() / 2], medianDirect = viaDirect[viaDirect.size() / 2];

    std::printf("%d small JSON requests on loopback, 5 alternating rounds (median / best):\n", kRequests);
    std::printf("  through Client:              %8.1f / %8.1f ms  (%6.1f us/request median)\n", medianClient,
                viaClient.front(), medianClient * 1000 / kRequests);
    std::printf("  cpp-httplib, new connection: %8.1f / %8.1f ms  (%6.1f us/request median)\n", medianDirect,
                viaDirect.front(), medianDirect * 1000 / kRequests);
    std::printf("  Client / direct: %.3f (median), %.3f (best)\n", medianClient / medianDirect,
                viaClient.front() / viaDirect.front());

    // The kernel stops before the fake, so no worker is left talking to a server that has gone.
    kernel->Stop();
    CKernel::destroy();
    fake.Stop();
    service_tests::RemoveTree(data);
    return 0;
}
