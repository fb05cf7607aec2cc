#pragma once
#include <string>

#include "app/IInterface.h"

const char* CrashServiceName();

class ICrashService : public IInterface {
public:
    static const char* ServiceName() { return CrashServiceName(); }
    // Reports the unclean end of the run whose log file is `logPath`. UI thread.
    virtual void uploadLog(const std::string& logPath) = 0;
};

// Skeleton: filled in with the service's requests and events.
class CrashService : public ICrashService {
public:
    ~CrashService() override = default;
    // Start-up already hands the previous run's log here; the upload comes with the service.
    void uploadLog(const std::string& logPath) override { (void)logPath; }
};
