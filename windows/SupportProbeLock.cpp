// The process-wide lock of the support-host probes. Constant-initialised, so it exists
// before any static constructor or WinMain can use it; any thread may take it.
#include "windows/SupportProbeLock.h"

std::mutex SupportProbeLock;
