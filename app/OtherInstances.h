#pragma once
#include <vector>

// Ends every other running process whose image name equals `imageName` (compared
// without regard to case), together with the processes they started, and waits
// briefly for each to go. The calling process is never ended. Returns how many
// processes were ended; `ended`, when given, receives the ids of the instances ended
// (not of the processes they started).
int EndOtherInstances(const wchar_t* imageName, std::vector<unsigned long>* ended = nullptr);
