// Benchmarks of the object store client (label "bench"): CRC-64 throughput on one core
// over a 64 MiB buffer, and a 50 MiB upload through StoreClient::PutObject beside a
// plain libcurl PUT of the same file to the same fake store in the same run.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "fake_servers/object_store/FakeObjectStore.h"
#include "object_storage/Crc64.h"
#include "object_storage/Signer.h"
#include "object_storage/StorageUtils.h"
#include "object_storage/StoreClient.h"

using Clock = std::chrono::steady_clock;

namespace {

const char* const kKeyId = "YCLY7AoYm0YxFs7MaNs3QjMx";
const char* const kSecret = "Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe";

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

bool benchCrc()
{
    const size_t size = 64u << 20;
    std::vector<unsigned char> buffer(size + 8);
    uint32_t x = 1;
    for (auto& b : buffer) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(x >> 24);
    }
    uint64_t reference = CloudStore::computeCrc64Bytewise(0, buffer.data(), size);
    auto measure = [&](uint64_t (*crcOf)(uint64_t, const void*, size_t), const char* name) {
        double best = 1e9;
        bool same = true;
        for (int round = 0; round < 5; ++round) {
            auto t0 = Clock::now();
            uint64_t crc = crcOf(0, buffer.data(), size);
            best = (std::min)(best, seconds(t0, Clock::now()));
            same = same && crc == reference;
        }
        same = same && crcOf(0, buffer.data() + 3, size) == CloudStore::computeCrc64Bytewise(0, buffer.data() + 3, size);
        std::printf("crc64 %s: 64 MiB, best of 5: %.1f ms, %.2f GB/s (identical to the byte-wise table method: %s)\n",
                    name, best * 1000, size / best / 1e9, same ? "yes" : "NO");
        return same;
    };
    bool ok = measure(CloudStore::computeCrc64Tables, "slicing by eight");
    ok = measure(CloudStore::computeCrc64, "as used (carry-less folding where available)") && ok;
    return ok;
}

size_t readFile(char* buffer, size_t size, size_t count, void* user)
{
    return std::fread(buffer, size, count, static_cast<FILE*>(user));
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A correctly signed PUT made directly with libcurl.
bool plainCurlPut(const std::string& endpoint, const std::string& path, const std::string& key, long long size)
{
    std::string date = CloudStore::httpDateGmt(static_cast<int64_t>(std::time(nullptr)));
    std::string canonical = "PUT\n\napplication/octet-stream\n" + date + "\n/velmoradev/" + key;
    std::string auth = std::string("Authorization: OSS ") + kKeyId + ":" +
                       CloudStore::HmacSha1Signer().generate(canonical, kSecret);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Date: " + date).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, auth.c_str());
    headers = curl_slist_append(headers, "Expect:");
    std::string url = endpoint + "/velmoradev/" + CloudStore::urlEncode(key);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    std::fclose(file);
    return rc == CURLE_OK && status == 200;
}

bool storeClientPut(const std::string& endpoint, const std::string& path, const std::string& key)
{
    CloudStore::StorageClientConfig config;
    config.maxConnections = 20;
    config.requestTimeoutMs = 8000;
    config.connectTimeoutMs = 8000;
    CloudStore::StoreClient client(endpoint, kKeyId, kSecret, config);
    auto content = std::make_shared<std::fstream>(path, std::ios::in | std::ios::binary);
    CloudStore::PutObjectRequest request("velmoradev", key, content);
    return client.PutObject(request).isSuccess();
}

bool benchUpload()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string path = std::string(base) + "objstore_bench_" + std::to_string(GetCurrentProcessId()) + ".log";
    const long long size = 50LL << 20;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string line = "12/01/26 09:30:12,001 [1234 ] [INFO ] void Worker::run() request sent, waiting\r\n";
        for (long long written = 0; written < size; written += static_cast<long long>(line.size())) {
            size_t n = static_cast<size_t>((std::min)(static_cast<long long>(line.size()), size - written));
            out.write(line.data(), static_cast<std::streamsize>(n));
        }
    }
    FakeStore::FakeObjectStore store;
    if (!store.start())
        return false;
    curl_global_init(CURL_GLOBAL_ALL);
    const std::string key = "pelmeet/logs/2026/12/bench_20261201093012.log";
    // Warm both roads up once.
    // Warm both roads up once, then alternate which goes first.
    bool ok = plainCurlPut(store.endpoint(), path, key, size) && storeClientPut(store.endpoint(), path, key);
    std::vector<double> plain, client;
    for (int round = 0; round < 6 && ok; ++round) {
        for (int turn = 0; turn < 2 && ok; ++turn) {
            bool plainTurn = (round + turn) % 2 == 0;
            auto t0 = Clock::now();
            ok = plainTurn ? plainCurlPut(store.endpoint(), path, key, size)
                           : storeClientPut(store.endpoint(), path, key);
            (plainTurn ? plain : client).push_back(seconds(t0, Clock::now()));
        }
    }
    FakeStore::StoredObject stored;
    ok = ok && store.object("velmoradev", key, stored) && static_cast<long long>(stored.body.size()) == size;
    std::remove(path.c_str());
    if (!ok) {
        std::printf("upload bench FAILED\n");
        return false;
    }
    std::sort(plain.begin(), plain.end());
    std::sort(client.begin(), client.end());
    double p = plain[plain.size() / 2], c = client[client.size() / 2];
    std::printf("upload 50 MiB to the fake store, median of 6: plain libcurl PUT %.0f ms, StoreClient::PutObject "
                "%.0f ms, ratio %.2f\n",
                p * 1000, c * 1000, c / p);
    return true;
}

}  // namespace

int main()
{
    bool ok = benchCrc();
    ok = benchUpload() && ok;
    return ok ? 0 : 1;
}
