// The web engine loader: called once on the UI thread by App::init. The library stays
// loaded until the process ends.
#include "sdk/WebEngine.h"

#include <string>

namespace {
bool g_tried = false;
HMODULE g_module = nullptr;

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
}  // namespace

bool InitWebEngine()
{
    if (g_tried)
        return g_module != nullptr;
    g_tried = true;
    const std::wstring folder = ProgramFolder();
    if (folder.empty())
        return false;
    // Full path and altered search order: the engine's own dependencies come from its folder.
    const std::wstring path = folder + L"node.dll";
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    g_module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return g_module != nullptr;
}

HMODULE WebEngineModule()
{
    return g_module;
}
