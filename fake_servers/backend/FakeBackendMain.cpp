// FakeBackend.exe: runs the fake back end until POST /__fake/quit (or the process is
// ended). Used by program-level tests and by scripts/run.sh.
//
//   FakeBackend.exe [--port N] [--https] [--http-port M] [--trust-ca] [--ca-file PATH]
//                   [--port-file PATH] [--configure-client] [--agenda-date YYYY-M-D]
//
// --port: the main listener (HTTPS with --https, else HTTP); 0 picks a free port.
// --http-port: an extra plain-HTTP listener with the same data (the test hosts).
// --trust-ca: adds the made-up authority to this user's root store while running.
// --configure-client: points the client's host settings (cfg.json of this user) here.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/common/TestCertificateAuthority.h"
#include "utils/Utility.h"

using fake_backend::FakeBackend;
using fake_backend::Options;

int main(int argc, char** argv)
{
    // The shared helpers log; this program keeps no log.
    log4cplus::Initializer logging;
    log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("infolog"))
        .addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender()));
    int port = 0, httpPort = -1;
    bool https = false, trust = false, configure = false;
    std::string caFile, portFile, agendaDate;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--port")
            port = std::atoi(next().c_str());
        else if (a == "--http-port")
            httpPort = std::atoi(next().c_str());
        else if (a == "--https")
            https = true;
        else if (a == "--trust-ca")
            trust = true;
        else if (a == "--ca-file")
            caFile = next();
        else if (a == "--port-file")
            portFile = next();
        else if (a == "--configure-client")
            configure = true;
        else if (a == "--agenda-date")
            agendaDate = next();
        else {
            std::fprintf(stderr, "unknown argument: %s\n", a.c_str());
            return 2;
        }
    }

    auto authority = std::make_shared<TestCertificateAuthority>();
    Options options;
    options.https = https;
    options.port = port;
    options.authority = authority;
    options.agendaDate = agendaDate;
    FakeBackend main;
    if (!main.Start(options)) {
        std::fprintf(stderr, "cannot listen on port %d\n", port);
        return 1;
    }
    std::unique_ptr<FakeBackend> plain;
    if (httpPort >= 0) {
        Options plainOptions = options;
        plainOptions.https = false;
        plainOptions.port = httpPort;
        plain.reset(new FakeBackend);
        if (!plain->Start(plainOptions)) {
            std::fprintf(stderr, "cannot listen on port %d\n", httpPort);
            return 1;
        }
    }
    if (trust && !authority->TrustForCurrentUser())
        std::fprintf(stderr, "could not add the test authority to the root store\n");
    if (!caFile.empty())
        std::ofstream(caFile, std::ios::binary) << authority->CaPem();
    if (configure) {
        bool configured = true;
        auto set = [&](const char* key, const std::string& value) {
            configured = Utility::setValue<std::string>(key, value) && configured;
        };
        set("BackendHost", main.HostSetting());
        set("WebHost", main.HostSetting());
        if (plain) {
            set("BackendTestHost", plain->HostSetting());
            set("UpdateTestHost", plain->HostSetting());
        }
        if (!https) {
            // Production addresses are HTTPS only: use the test hosts instead.
            set("BackendTestHost", main.HostSetting());
            set("UpdateTestHost", main.HostSetting());
            configured = Utility::setValue<int>("debug", 1) && configured;
            configured = Utility::setValue<int>("test", 1) && configured;
        }
        if (!configured) {
            // The client would go to the production hosts: stop rather than serve nobody.
            std::fprintf(stderr, "cannot write the client's settings in %s\n", Utility::getConfigPath().c_str());
            if (trust)
                authority->UntrustForCurrentUser();
            return 1;
        }
    }
    if (!portFile.empty()) {
        std::ofstream out(portFile, std::ios::binary);
        out << main.Port();
        if (plain)
            out << " " << plain->Port();
        out << "\n";
    }
    std::printf("FakeBackend listening on %s%s%s\n", main.Root().c_str(), plain ? " and " : "",
                plain ? plain->Root().c_str() : "");
    std::fflush(stdout);

    while (main.IsRunning() && (!plain || plain->IsRunning()))
        Sleep(100);
    main.Stop();
    if (plain)
        plain->Stop();
    if (trust)
        authority->UntrustForCurrentUser();
    return 0;
}
