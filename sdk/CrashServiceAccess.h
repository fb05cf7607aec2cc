#pragma once

class IKernel;
class ICrashService;

// The kernel's "CrashService" as its interface; null when the kernel is null or holds
// no such service.
ICrashService* GetCrashService(IKernel* kernel);
