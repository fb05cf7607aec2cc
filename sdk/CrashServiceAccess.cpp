// Lookup of the crash service in the kernel's registry; any thread (the registry is
// only read once start-up has registered the services).
#include "sdk/CrashServiceAccess.h"

#include "kernel/IKernel.h"
#include "services/CrashService.h"

ICrashService* GetCrashService(IKernel* kernel)
{
    if (!kernel)
        return nullptr;
    return dynamic_cast<ICrashService*>(kernel->GetService(ICrashService::ServiceName()));
}
