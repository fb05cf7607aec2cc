// The web engine loader: called once on the UI thread by App::init.
#include "sdk/WebEngine.h"

#include "utils/Log.h"

// Defines the variables that the header declares extern. The entry list is included repeatedly
// with different macro meanings, so one added row reaches the definition, the count, the clearing,
// the check and the binding together.
#define WKE_USED(name) name##_fn name = nullptr;
#define WKE_UNUSED(name) WkeUnusedEntry name = nullptr;
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED

namespace {
std::wstring g_libraryPath = L"node.dll";
HMODULE g_module = nullptr;
bool g_ready = false;
int g_missing = 0;

// Each row of the list expands to +1, so three rows would give 0 +1 +1 +1 = 3 at compile time.
constexpr int kEntryCount = 0
#define WKE_USED(name) +1
#define WKE_UNUSED(name) +1
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
    ;

}  // namespace

std::wstring WebEngineProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        // A truncated path returns the full buffer size, so only a smaller count is complete.
        // Otherwise the buffer doubles, from 260 to 520 characters and so on.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    // Adding one keeps the separator: "C:\App\x.exe" gives "C:\App\".
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

namespace {

void ReportMissing(const char* name)
{
    LOG_ERROR(L"web engine entry not found: " << name);
    // The box is modal, so binding pauses at each missing name until the user closes it.
    MessageBoxA(nullptr, "wke api not found", name, MB_OK);
}

template <class Entry>
void Bind(HMODULE module, const char* name, Entry& entry)
{
    // Nothing checks the exported function against the type, so the typedef in WkeApi.h must match
    // the library's real signature.
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!entry) {
        ++g_missing;
        ReportMissing(name);
    }
}

// Runs before each load, so a failed attempt leaves null entries instead of pointers from an
// earlier one.
void ClearTable()
{
#define WKE_USED(name) name = nullptr;
#define WKE_UNUSED(name) name = nullptr;
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
    g_ready = false;
    g_missing = 0;
}

// Every entry the program calls is bound.
bool UsedEntriesBound()
{
    bool all = true;
// Only used entries count towards readiness; a missing unused entry is reported and counted but
// does not block the panels.
#define WKE_USED(name) all = all && name != nullptr;
#define WKE_UNUSED(name)
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
    return all;
}
}  // namespace

bool loadWkeApi(const wkeSettings* settings)
{
    ClearTable();
    // With a full path, this flag makes Windows look for the library's own dependencies in the
    // library's folder first.
    HMODULE module = LoadLibraryExW(g_libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        LOG_ERROR(L"web engine not loaded from " << g_libraryPath << L" (" << GetLastError()
                                                 << L"): web panels stay blank");
        return false;
    }
    // Looked up ahead of the table, so an unsuitable library can be released before any entry
    // points into it.
    auto initialize = reinterpret_cast<wkeInitializeEx_fn>(
        reinterpret_cast<void*>(GetProcAddress(module, "wkeInitializeEx")));
    if (!initialize) {
        // Not an engine the program can start: reported once, nothing else is bound.
        ReportMissing("wkeInitializeEx");
        LOG_ERROR(L"web engine " << g_libraryPath << L" cannot be started: web panels stay blank");
        FreeLibrary(module);
        return false;
    }
    // From here on the library must stay loaded, because the bound entries point into its code.
    g_module = module;
    initialize(settings);
#define WKE_USED(name) Bind(module, #name, name);
#define WKE_UNUSED(name) Bind(module, #name, name);
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
    g_ready = UsedEntriesBound();
    if (!g_ready)
        LOG_ERROR(L"web engine lacks entries the program calls: web panels stay blank");
    // True means loaded and started, even if entries are missing; callers must ask WebEngineReady
    // before using the table.
    return true;
}

void InitWebEngine()
{
    static bool called = false;
    if (called)
        return;
    // Set before the attempt, so a failed start is not retried.
    called = true;
    // An engine that someone already started is left as it is.
    const bool alreadyStarted = wkeIsInitialize != nullptr && wkeIsInitialize();
    if (alreadyStarted)
        return;
    const std::wstring folder = WebEngineProgramFolder();
    if (folder.empty()) {
        LOG_ERROR(L"web engine not loaded: the program folder is unknown");
        return;
    }
    // The full path: a library in the current directory is never used.
    g_libraryPath = folder + L"node.dll";
    loadWkeApi(nullptr);
}

// Only stores the path for the next loadWkeApi; it does not reload anything, and InitWebEngine
// replaces it when it goes on to load.
void SetWkeLibraryPath(const std::wstring& path)
{
    g_libraryPath = path;
}

const std::wstring& WkeLibraryPath()
{
    return g_libraryPath;
}

bool WebEngineReady()
{
    return g_ready;
}

HMODULE WebEngineModule()
{
    return g_module;
}

int WkeEntryCount()
{
    return kEntryCount;
}

// Counts used and unused names from the latest load. It stays 0 when loading stops early, even if
// wkeInitializeEx was the missing name.
int WkeMissingEntryCount()
{
    return g_missing;
}
