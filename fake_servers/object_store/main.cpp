// FakeObjectStore.exe: the fake object store as a process, for program-level tests.
//   FakeObjectStore.exe [--port N] [--port-file PATH] [--key-id ID] [--key-secret SECRET]
//                       [--clock-offset SECONDS] [--tls-cert PEM --tls-key PEM]
// Prints "LISTENING <port>" and writes the port to --port-file once it listens; runs
// until POST /__fake/quit. Tests inspect and script it through the /__fake/ requests.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_servers/object_store/FakeObjectStore.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    FakeStore::Options options;
    std::string portFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--port")
            options.port = std::atoi(value.c_str());
        else if (name == "--port-file")
            portFile = value;
        else if (name == "--key-id")
            options.accessKeyId = value;
        else if (name == "--key-secret")
            options.accessKeySecret = value;
        else if (name == "--clock-offset")
            options.clockOffsetSeconds = std::atoll(value.c_str());
        else if (name == "--tls-cert")
            options.tlsCertPem = readFile(value);
        else if (name == "--tls-key")
            options.tlsKeyPem = readFile(value);
    }
    FakeStore::FakeObjectStore store(options);
    if (!store.start()) {
        std::fprintf(stderr, "FakeObjectStore: cannot listen\n");
        return 1;
    }
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << store.port();
        }
        std::remove(portFile.c_str());
        std::rename(tmp.c_str(), portFile.c_str());
    }
    std::printf("LISTENING %d\n", store.port());
    std::fflush(stdout);
    store.wait();
    store.stop();
    return 0;
}
