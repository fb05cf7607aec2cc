#pragma once
// The program's version text ("1.22.11071" form): sent to the back end, asked of the
// update server, shown on the login windows and put into crash dump names. Its one
// definition is the build's BRISVANE_VERSION (top CMakeLists.txt), which also writes
// the version resources of both programs.
extern const char kBrisvaneVersion[];
extern const wchar_t kBrisvaneVersionWide[];
