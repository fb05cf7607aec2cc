#pragma once
// Pure helpers behind the machine description of Utility (UtilitySystem.cpp): the
// formatting and decoding steps, kept apart from the system calls so that they can be
// checked on their own. Safe on any thread.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace system_info {

// "[i] description " for every adapter but the last one (the system's software
// adapter); "Unknow" for no adapter at all, "" for exactly one.
std::string formatAdapterList(const std::vector<std::string>& descriptions);

// The display adapters' descriptions: describe(i, &text) is asked for i = 0, 1, ...
// until it answers DXGI_ERROR_NOT_FOUND (0x887A0002), and never for more than
// kMaxAdapters indices whatever it answers. An index that fails otherwise adds nothing.
constexpr UINT kMaxAdapters = 64;
std::vector<std::string> collectAdapterDescriptions(
    const std::function<HRESULT(UINT index, std::string* description)>& describe);

// What the display adapters' program (DisplayAdapters.exe) writes to its standard
// output: each description (UTF-8) on a line of its own (line ends in a description
// become blanks), then the line "end". readAdapterReport takes the descriptions back;
// false when the report is not whole (the program failed, was ended, or is something
// else) or not UTF-8.
std::string writeAdapterReport(const std::vector<std::string>& descriptions);
bool readAdapterReport(const std::string& report, std::vector<std::string>* descriptions);

// Total physical bytes to whole gigabytes, rounded to the nearest.
int bytesToGigabytes(unsigned long long bytes);

// A display device is listed when it has a name and its state flags are 1 to 16.
bool isListedDisplayDevice(const std::wstring& deviceName, DWORD stateFlags);

// Text of a process's captured output: UTF-16LE when it starts with the byte-order
// mark FF FE (or looks like UTF-16LE), otherwise the bytes as they are.
std::string decodeProcessOutput(const std::string& bytes);

// Everything after "ProcessorId" with blanks, tabs and line ends removed, at most 511
// characters. False when the header is missing.
bool parseProcessorId(const std::string& text, std::string& out);

// Runs commandLine hidden with its standard output and error captured and its standard
// input on NUL, and reads until the process has finished and the pipe is drained, or
// until timeLimitMs has passed or the event `cancel` (when given) is set (the process is
// then ended, and not waited for). Only the given handles are inherited. False when the
// process cannot be started, the time ran out or the read was cancelled (what was read
// so far is still returned); `startError`, when given, receives the error of a start
// that failed (ERROR_FILE_NOT_FOUND: no such program) and 0 otherwise.
bool captureProcessOutput(const std::wstring& commandLine, DWORD timeLimitMs, std::string* output,
                          DWORD* startError = nullptr, HANDLE cancel = nullptr);

// (height in pixels / 1080) / (height in millimetres / 194), at least 0.75. A height in
// millimetres of 0 or less counts as the reference 194.
float computeScreenScale(int heightPixels, int heightMillimetres);

}  // namespace system_info
