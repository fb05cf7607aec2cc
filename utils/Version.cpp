// The version text, as the build defines it (utils/Version.cmake).
#include "utils/Version.h"

#ifndef BRISVANE_VERSION_TEXT
#error "BRISVANE_VERSION_TEXT is defined by the build (utils/Version.cmake)"
#endif

const char kBrisvaneVersion[] = BRISVANE_VERSION_TEXT;
const wchar_t kBrisvaneVersionWide[] = L"" BRISVANE_VERSION_TEXT;
