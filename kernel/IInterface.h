#pragma once
#include <cstdint>

class IKernel;

// Base of every service registered with the kernel. The kernel pointer is set by
// IKernel::RegisterService and stays null until then.
class IInterface {
public:
    virtual ~IInterface() = default;
    virtual void Start() {}
    virtual void Stop() {}
    virtual bool OnBroadcast(std::uintptr_t value) { (void)value; return true; }
    virtual void Reset() {}

    IKernel* m_kernel = nullptr;
};
