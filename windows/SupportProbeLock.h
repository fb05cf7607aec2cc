#pragma once
#include <mutex>

// Serialises the login window's support-host probes (one thread per host). A plain
// mutex with static lifetime: made before WinMain runs, gone after it returns.
extern std::mutex SupportProbeLock;
