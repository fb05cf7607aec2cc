// The settings store "cfg.json" and the crash-information store "log/CrashInfo.json":
// typed getters and setters over small one-line JSON files. Called from the UI thread
// and from pool workers.
//
// Each process keeps one parsed copy of each store. Every call first compares the
// file's times and size with those of the copy (without opening the file) and reads
// the file again when they differ, so a call always sees what another process or
// program wrote before it. A writer gives the new file a last-write time later than the
// old one's, so two writes in one tick of the file system's clock still differ.
//
// Reading the file, and every load-modify-save, holds a process-wide lock and a named
// mutex per file (two processes of the program may run for a moment); files are written
// to a temporary file that then replaces the old one, so a reader never sees half a file
// and a crash mid-write loses nothing. A setter whose value is stored already writes
// nothing. A store file that is not a JSON object (also one nested deeper than any
// store, or larger than any) is kept beside the store under another name, once, and
// the store starts again from a new file (see mendBrokenStore). A file that cannot be
// opened or read whole is never taken for a missing or broken one: the call gets its
// default or fails, and the file stays as it is.
//
// A store file that another program holds without sharing is waited for a moment (a
// scanner); once one was found held, calls for a few seconds try it once without
// waiting, so that a long hold does not cost every call the wait (see whileHeld).
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "utils/JsonFileReadsForTesting.h"
#include "utils/Log.h"

using nlohmann::json;

namespace {

constexpr DWORD kNamedLockWaitMs = 10000;
constexpr const char* kDefaultAesKey = "m3q8v1x6t9k2w7pz";

// Far more than any store or language file holds (the stores nest three deep); a
// deeper document would overflow the stack when copied or written out.
constexpr int kMaxJsonDepth = 40;
constexpr ULONGLONG kMaxJsonFileBytes = 64ull * 1024 * 1024;

// A file held by another program is tried this often, this far apart ("a scanner, for
// a moment"); once found held, for kHeldMemoryMs after that only once per call.
constexpr int kHeldTries = 50;
constexpr DWORD kHeldRetryMs = 10;
constexpr ULONGLONG kHeldMemoryMs = 5000;

// A file that reads but holds no store: nested too deep or too large. (Text that is
// no JSON at all raises json::parse_error.)
class UnfitFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::atomic<size_t> g_readLimit{SIZE_MAX};
std::atomic<unsigned long> g_readError{0};
std::atomic<unsigned long long> g_bytesRead{0};

enum class Store { Settings, Crash };

std::recursive_mutex& processLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Name of the cross-process mutex of one file: a hash of its full, upper-cased path.
std::wstring namedLockName(const std::string& path)
{
    std::wstring wide = AnsiToWide(path);
    wchar_t full[MAX_PATH * 2];
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(sizeof(full) / sizeof(full[0])), full, nullptr);
    if (length > 0 && length < sizeof(full) / sizeof(full[0])) {
        wide.assign(full, length);
    }
    for (auto& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    unsigned long long hash = 1469598103934665603ULL;
    for (wchar_t c : wide) {
        hash ^= static_cast<unsigned long long>(c);
        hash *= 1099511628211ULL;
    }
    wchar_t name[64];
    swprintf(name, sizeof(name) / sizeof(name[0]), L"Local\\VelmoraStore-%016llx", hash);
    return name;
}

// Holds the process lock and the file's named mutex for the length of one store call.
class StoreLock {
public:
    explicit StoreLock(const std::string& path) : guard_(processLock())
    {
        mutex_ = CreateMutexW(nullptr, FALSE, namedLockName(path).c_str());
        if (mutex_ == nullptr) {
            return;  // the process lock alone still orders this process's callers
        }
        DWORD wait = WaitForSingleObject(mutex_, kNamedLockWaitMs);
        // An abandoned mutex is ours now: its holder died, and the file it was writing
        // is intact because writes only ever replace it whole.
        owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~StoreLock()
    {
        if (mutex_ != nullptr) {
            if (owned_) {
                ReleaseMutex(mutex_);
            }
            CloseHandle(mutex_);
        }
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // False when another process held the file longer than the wait allows.
    bool held() const { return mutex_ == nullptr || owned_; }

private:
    std::lock_guard<std::recursive_mutex> guard_;
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
};

// What tells one version of a store file from another without opening it.
struct FileStamp {
    ULONGLONG created = 0;
    ULONGLONG written = 0;
    ULONGLONG size = 0;

    bool operator==(const FileStamp& other) const
    {
        return created == other.created && written == other.written && size == other.size;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

ULONGLONG toTicks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// False when there is no such file.
bool readStamp(const std::wstring& path, FileStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    stamp->created = toTicks(data.ftCreationTime);
    stamp->written = toTicks(data.ftLastWriteTime);
    stamp->size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The parsed copy of one store and the stamp of the file it was read from (or written
// to). Guarded by cacheLock(), which is only ever taken last and held briefly, so that
// readers of an unchanged store never wait for a writer's disk.
struct CachedStore {
    bool valid = false;
    std::wstring path;
    FileStamp stamp;
    json document;
};

std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

CachedStore& cachedStore(Store store)
{
    static CachedStore stores[2];
    return stores[store == Store::Settings ? 0 : 1];
}

void rememberStore(Store store, const std::wstring& path, const FileStamp& stamp, const json& document)
{
    std::lock_guard<std::mutex> guard(cacheLock());
    CachedStore& cached = cachedStore(store);
    cached.valid = true;
    cached.path = path;
    cached.stamp = stamp;
    cached.document = document;
}

void forgetStore(Store store)
{
    std::lock_guard<std::mutex> guard(cacheLock());
    CachedStore& cached = cachedStore(store);
    cached.valid = false;
    cached.document = json();
}

enum class Lookup { Stale, Absent, Found, NotAnObject };

Lookup lookUp(const json& document, const std::string& key, json* member)
{
    if (!document.is_object()) {
        return Lookup::NotAnObject;
    }
    auto it = document.find(key);
    if (it == document.end()) {
        return Lookup::Absent;
    }
    *member = *it;
    return Lookup::Found;
}

// Looks the key up in the copy of the store when the file at `path` is still the one
// the copy was taken from; Stale otherwise (also when there is no copy or no file).
Lookup lookUpInCopy(Store store, const std::wstring& path, const std::string& key, json* member)
{
    FileStamp now;
    if (!readStamp(path, &now)) {
        return Lookup::Stale;
    }
    std::lock_guard<std::mutex> guard(cacheLock());
    const CachedStore& cached = cachedStore(store);
    if (!cached.valid || cached.stamp != now || cached.path != path) {
        return Lookup::Stale;
    }
    return lookUp(cached.document, key, member);
}

json newStoreDocument()
{
    return json{{"version", Utility::kVersion}};
}

std::string storePath(Store store)
{
    if (store == Store::Settings) {
        // Settings written before anything else made the data folder must not be lost.
        Utility::makeDirs(Utility::getDataDir());
        return Utility::getConfigPath();
    }
    return Utility::getCrashInfoPath();
}

// The same path, formed without making any folder: when the file is there, so are they.
std::wstring storeFilePath(Store store)
{
    if (store == Store::Settings) {
        return AnsiToWide(Utility::getConfigPath());
    }
    return AnsiToWide(Utility::getDataDir() + "log/CrashInfo.json");
}

bool isSecretKey(const std::string& key)
{
    return key == "token" || key == "adminpsw";
}

// Protected values are marked so that older plain values can be told apart.
constexpr const char* kProtectedMark = "dpapi:";

bool isProtected(const std::string& value)
{
    return value.compare(0, strlen(kProtectedMark), kProtectedMark) == 0;
}

bool isHeldError(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Files found held by another program, with the tick of the last time they were.
std::mutex& heldLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, ULONGLONG>& heldFiles()
{
    static std::map<std::wstring, ULONGLONG> files;
    return files;
}

bool heldLately(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(heldLock());
    auto it = heldFiles().find(path);
    if (it == heldFiles().end()) {
        return false;
    }
    if (GetTickCount64() - it->second < kHeldMemoryMs) {
        return true;
    }
    heldFiles().erase(it);
    return false;
}

void noteHeld(const std::wstring& path, bool held)
{
    std::lock_guard<std::mutex> guard(heldLock());
    if (held) {
        heldFiles()[path] = GetTickCount64();
    } else {
        heldFiles().erase(path);
    }
}

// Runs `attempt` on the file at `path` (an open, a replace, a move) until it succeeds
// or fails for another reason than the file being held by another program. A scanner
// or an outside editor holds a file for a moment, so a held file is tried again for a
// while; a file found held within the last few seconds is tried once only, since a
// program that holds it that long may hold it for good, and a wait on every call
// would stall the UI thread's every getter. False with the attempt's error (in
// GetLastError) when it never succeeded.
template <typename Attempt>
bool whileHeld(const std::wstring& path, Attempt attempt)
{
    const int tries = heldLately(path) ? 1 : kHeldTries;
    for (int tried = 1;; ++tried) {
        if (attempt()) {
            noteHeld(path, false);
            return true;
        }
        const DWORD error = GetLastError();
        if (!isHeldError(error)) {
            SetLastError(error);
            return false;
        }
        if (tried >= tries) {
            noteHeld(path, true);
            SetLastError(error);
            return false;
        }
        Sleep(kHeldRetryMs);
    }
}

// One read of the file from `offset` on, as ReadFile (tests may cut reads short).
bool readChunk(HANDLE file, char* buffer, DWORD want, size_t offset, DWORD* got)
{
    *got = 0;
    const size_t limit = g_readLimit.load();
    if (limit != SIZE_MAX) {
        if (offset >= limit) {
            const DWORD error = g_readError.load();
            if (error != 0) {
                SetLastError(error);
                return false;
            }
            return true;
        }
        want = static_cast<DWORD>(std::min<size_t>(want, limit - offset));
    }
    const bool ok = ReadFile(file, buffer, want, got, nullptr) != FALSE;
    g_bytesRead += *got;
    return ok;
}

// Reads the whole file. Returns false (and sets missing) when it does not exist;
// throws when it exists but cannot be opened or read whole (the error, or fewer bytes
// than its size), so that an unreadable store is never mistaken for a missing or a
// broken one and overwritten; throws UnfitFile, without reading it, when it is larger
// than any store.
bool readWholeFile(const std::wstring& path, std::string* content, bool* missing)
{
    *missing = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    const bool opened = whileHeld(path, [&] {
        file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    if (!opened) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            *missing = true;
            return false;
        }
        throw std::runtime_error("cannot open " + WideToUtf8(path) + " (error " + std::to_string(error) + ")");
    }
    std::unique_ptr<void, decltype(&CloseHandle)> closer(file, &CloseHandle);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        throw std::runtime_error("cannot size " + WideToUtf8(path) + " (error " + std::to_string(GetLastError()) + ")");
    }
    if (static_cast<ULONGLONG>(size.QuadPart) > kMaxJsonFileBytes) {
        throw UnfitFile("larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MiB");
    }
    content->assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < content->size()) {
        DWORD chunk = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(content->size() - done, 1u << 20));
        if (!readChunk(file, &(*content)[done], want, done, &chunk)) {
            throw std::runtime_error("cannot read " + WideToUtf8(path) + " (error " + std::to_string(GetLastError()) +
                                     ")");
        }
        if (chunk == 0) {
            // Cut short meanwhile, or a read the system ended early: not the file's content.
            throw std::runtime_error("read " + std::to_string(done) + " of " + std::to_string(content->size()) +
                                     " bytes of " + WideToUtf8(path));
        }
        done += chunk;
    }
    return true;
}

// The document of a JSON text, refused (UnfitFile) when nested deeper than any store:
// the copies and the serialisation of a document recurse once per level.
json parseJson(const std::string& text)
{
    return json::parse(text, [](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth) {
            throw UnfitFile("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        return true;
    });
}

bool writeFileAtomically(const std::wstring& path, const std::string& content)
{
    wchar_t suffix[64];
    swprintf(suffix, sizeof(suffix) / sizeof(suffix[0]), L".%lu.%lu.tmp", GetCurrentProcessId(), GetCurrentThreadId());
    std::wstring temp = path + suffix;
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
              written == content.size();
    // Later than the old file's time even when the clock has not moved on since, so that
    // a copy of the old content never passes for this one (see lookUpInCopy).
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = toTicks(now);
    FileStamp old;
    if (readStamp(path, &old) && old.written >= ticks) {
        ticks = old.written + 1;
    }
    const FILETIME writeTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ok = ok && SetFileTime(file, nullptr, nullptr, &writeTime);
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    if (ok) {
        ok = whileHeld(path, [&] {
            return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        });
    }
    if (!ok) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(error);
    }
    return ok;
}

// JSON member to T, accepting only the JSON type that T is stored as.
template <typename T>
T fromJson(const json& value);

template <>
int fromJson<int>(const json& value)
{
    if (!value.is_number()) {
        throw std::runtime_error("not a number");
    }
    return value.get<int>();
}

template <>
bool fromJson<bool>(const json& value)
{
    if (!value.is_boolean()) {
        throw std::runtime_error("not a boolean");
    }
    return value.get<bool>();
}

template <>
std::string fromJson<std::string>(const json& value)
{
    if (!value.is_string()) {
        throw std::runtime_error("not a string");
    }
    return value.get<std::string>();
}

template <>
Utility::StringPairList fromJson<Utility::StringPairList>(const json& value)
{
    if (!value.is_array()) {
        throw std::runtime_error("not an array");
    }
    Utility::StringPairList out;
    for (const auto& item : value) {
        if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) {
            throw std::runtime_error("not a pair of strings");
        }
        out.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
    }
    return out;
}

template <>
Utility::StringMap fromJson<Utility::StringMap>(const json& value)
{
    if (!value.is_object()) {
        throw std::runtime_error("not an object");
    }
    Utility::StringMap out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it.value().is_string()) {
            throw std::runtime_error("not a string member");
        }
        out.emplace(it.key(), it.value().get<std::string>());
    }
    return out;
}

json toJson(int value) { return json(value); }
json toJson(bool value) { return json(value); }
json toJson(const std::string& value) { return json(value); }
json toJson(const Utility::StringPairList& value)
{
    json out = json::array();
    for (const auto& pair : value) {
        out.push_back(json::array({pair.first, pair.second}));
    }
    return out;
}
json toJson(const Utility::StringMap& value)
{
    json out = json::object();
    for (const auto& pair : value) {
        out[pair.first] = pair.second;
    }
    return out;
}

const wchar_t* getText(Store store) { return store == Store::Settings ? L"GetValue: " : L"GetCrash: "; }
const wchar_t* setText(Store store) { return store == Store::Settings ? L"SetValue: " : L"SetCrash: "; }

// Finds the text member "crashPath" at the top level of a store that does not parse as
// a whole (a file cut short still holds the members before the cut).
class CrashPathFinder : public json::json_sax_t {
public:
    std::string found;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& text) override
    {
        if (depth_ == 1 && key_ == "crashPath") {
            found = text;
        }
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool key(string_t& name) override
    {
        key_ = depth_ == 1 ? name : std::string();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) override { return false; }

private:
    bool value()
    {
        if (depth_ == 1) {
            key_.clear();
        }
        return true;
    }
    bool enter()
    {
        value();
        ++depth_;
        return true;
    }
    bool leave()
    {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::string key_;
};

// A name beside the store for its broken file that no file has yet:
// "cfg.json.broken-YYYYMMDDhhmmss" (local time), with "-2", "-3"... after it when
// that is taken.
std::wstring brokenFileName(const std::wstring& path)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[32];
    swprintf(stamp, sizeof(stamp) / sizeof(stamp[0]), L".broken-%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond);
    std::wstring name = path + stamp;
    for (int n = 2; GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n) {
        name = path + stamp + L"-" + std::to_wstring(n);
    }
    return name;
}

// A store file that is not a JSON object (cut short by a power loss, edited by hand)
// would give every getter its default and make every setter fail, run after run. It is
// moved aside, kept for whoever wants to look at it, and the store starts again as a new
// one. The caller holds the file's StoreLock, so no other process moves it too; a file
// that changed since `before` (another program writing it without the lock) is left
// alone for now. Returns the new store's document; throws when the file stays.
//
// The crash store's presence at a start marks an unclean end of the run before, which
// the start-up check reads from its "crashPath": the new crash store keeps that member
// when it can still be read from the broken file, and otherwise names the kept file, so
// the check still sees the unclean end. A file too large to be a store is not read
// again for that.
json mendBrokenStore(Store store, const std::string& path, const FileStamp& before, const std::string& problem)
{
    const std::wstring widePath = AnsiToWide(path);
    std::string content;
    bool missing = false;
    if (store == Store::Crash && before.size <= kMaxJsonFileBytes && !readWholeFile(widePath, &content, &missing)) {
        throw std::runtime_error("store changed while it was read");
    }
    FileStamp now;
    if (!readStamp(widePath, &now) || now != before) {
        throw std::runtime_error("store changed while it was read");
    }
    const std::wstring kept = brokenFileName(widePath);
    const bool moved =
        whileHeld(widePath, [&] { return MoveFileExW(widePath.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE; });
    if (!moved) {
        throw std::runtime_error("broken store cannot be moved aside (error " + std::to_string(GetLastError()) + ")");
    }
    LOG_ERROR(widePath << L" is not a store (" << Utf8ToWide(problem) << L"): kept as " << kept
                       << L"; the store starts again as a new one");
    json document = newStoreDocument();
    if (store == Store::Crash) {
        CrashPathFinder finder;
        json::sax_parse(content, &finder);
        document["crashPath"] = finder.found.empty() ? WideToAnsi(kept) : finder.found;
    }
    Utility::saveJsonFile(document, path);
    return document;
}

// The store's document, always an object, as the file at `path` holds it: the copy when
// the file has not changed since it was taken, else read (a missing or empty file
// becomes a new store; a broken one is kept aside and replaced by a new store) and kept
// as the copy. The caller holds the file's StoreLock. Throws as loadJsonFile, except on
// a broken file; a file that cannot be read whole leaves nothing remembered.
json loadStore(Store store, const std::string& path)
{
    const std::wstring widePath = AnsiToWide(path);
    FileStamp before;
    const bool existed = readStamp(widePath, &before);
    if (existed) {
        std::lock_guard<std::mutex> guard(cacheLock());
        const CachedStore& cached = cachedStore(store);
        if (cached.valid && cached.stamp == before && cached.path == widePath) {
            return cached.document;
        }
    }
    json document;
    std::string problem;
    try {
        document = Utility::loadJsonFile(path);
        if (!document.is_object()) {
            problem = std::string("a JSON ") + document.type_name() + " instead of an object";
        }
    } catch (const json::parse_error& e) {
        // Not e.what(): it quotes the text where parsing stopped, which may be a value.
        problem = "no JSON text at byte " + std::to_string(e.byte);
    } catch (const UnfitFile& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        if (!existed) {
            throw std::runtime_error("store changed while it was read");
        }
        document = mendBrokenStore(store, path, before, problem);
        FileStamp made;
        if (readStamp(widePath, &made)) {
            rememberStore(store, widePath, made, document);
        } else {
            forgetStore(store);
        }
        return document;
    }
    // Kept only when the file is the one that was read (or made) here: a program other
    // than this one may have changed it meanwhile.
    FileStamp after;
    if (readStamp(widePath, &after) && (!existed || after == before)) {
        rememberStore(store, widePath, after, document);
    } else {
        forgetStore(store);
    }
    return document;
}

// Sets one member of the store under the file's locks and writes the file, unless the
// member holds that value already. False (with an ERROR line) when nothing was stored;
// throws as loadStore.
bool putMember(Store store, const std::string& key, const json& member, const std::wstring& wideKey)
{
    std::string path = storePath(store);
    StoreLock lock(path);
    if (!lock.held()) {
        throw std::runtime_error("store is busy");
    }
    // An object, the empty one ({}, a hand-made reset) included: the key is added.
    json document = loadStore(store, path);
    auto it = document.find(key);
    if (it != document.end() && *it == member) {
        return true;
    }
    document[key] = member;
    if (!Utility::saveJsonFile(document, path)) {
        LOG_ERROR(setText(store) << wideKey);
        return false;
    }
    const std::wstring widePath = AnsiToWide(path);
    FileStamp stamp;
    if (readStamp(widePath, &stamp)) {
        rememberStore(store, widePath, stamp, document);
    } else {
        forgetStore(store);
    }
    return true;
}

template <typename T>
T readStore(Store store, const std::string& key, const T& defaultValue)
{
    std::wstring wideKey = Utf8ToWide(key);
    LOG_INFO(getText(store) << wideKey);
    try {
        json member;
        Lookup found = lookUpInCopy(store, storeFilePath(store), key, &member);
        if (found == Lookup::Stale) {
            std::string path = storePath(store);
            StoreLock lock(path);
            if (!lock.held()) {
                throw std::runtime_error("store is busy");
            }
            found = lookUp(loadStore(store, path), key, &member);
        }
        if (found == Lookup::NotAnObject) {
            throw std::runtime_error("store is not an object");
        }
        if (found == Lookup::Absent) {
            return defaultValue;
        }
        T value = fromJson<T>(member);
        if constexpr (std::is_same_v<T, std::string>) {
            if (store == Store::Settings && isSecretKey(key)) {
                if (isProtected(value)) {
                    std::string plain;
                    if (!Utility::unprotectForUser(value.substr(strlen(kProtectedMark)), &plain)) {
                        throw std::runtime_error("protected value cannot be read");
                    }
                    return plain;
                }
                if (!value.empty()) {
                    // Written in the clear by an older version: keep it protected from now on.
                    // The plain value is the answer even when that write fails (it logs).
                    const json sealed = std::string(kProtectedMark) + Utility::protectForUser(value);
                    try {
                        putMember(store, key, sealed, wideKey);
                    } catch (...) {
                        LOG_ERROR(setText(store) << wideKey);
                    }
                }
            }
        }
        return value;
    } catch (...) {
        LOG_ERROR(getText(store) << wideKey);
        return defaultValue;
    }
}

template <typename T>
bool writeStore(Store store, const std::string& key, const T& value)
{
    std::wstring wideKey = Utf8ToWide(key);
    LOG_INFO(setText(store) << wideKey);
    try {
        json member = toJson(value);
        if constexpr (std::is_same_v<T, std::string>) {
            if (store == Store::Settings && isSecretKey(key) && !value.empty()) {
                std::string sealed = Utility::protectForUser(value);
                if (sealed.empty()) {
                    throw std::runtime_error("cannot protect value");
                }
                member = std::string(kProtectedMark) + sealed;
            }
        }
        return putMember(store, key, member, wideKey);
    } catch (...) {
        LOG_ERROR(setText(store) << wideKey);
        return false;
    }
}

}  // namespace

json Utility::loadJsonFile(std::string path)
{
    std::wstring widePath = AnsiToWide(path);
    std::string content;
    bool missing = false;
    if (readWholeFile(widePath, &content, &missing) && !content.empty()) {
        return parseJson(content);
    }
    // Missing or empty: a new store. When the folder is missing nothing is written.
    json document = newStoreDocument();
    saveJsonFile(document, path);
    return document;
}

bool Utility::saveJsonFile(const json& document, std::string path)
{
    std::string content;
    try {
        content = document.dump() + "\r\n";
    } catch (const json::exception& e) {
        // Bytes that are not UTF-8 cannot be written as JSON; the old file stays.
        LOG_ERROR(L"cannot serialise " << AnsiToWide(path) << L": " << Utf8ToWide(e.what()));
        return false;
    }
    if (!writeFileAtomically(AnsiToWide(path), content)) {
        LOG_ERROR(L"cannot write " << AnsiToWide(path) << L" (error " << GetLastError() << L")");
        return false;
    }
    return true;
}

template <typename T>
T Utility::getValue(std::string key, T defaultValue)
{
    return readStore<T>(Store::Settings, key, defaultValue);
}

template <typename T>
bool Utility::setValue(std::string key, T value)
{
    return writeStore<T>(Store::Settings, key, value);
}

template <typename T>
T Utility::getCrash(std::string key, T defaultValue)
{
    return readStore<T>(Store::Crash, key, defaultValue);
}

template <typename T>
bool Utility::setCrash(std::string key, T value)
{
    return writeStore<T>(Store::Crash, key, value);
}

template int Utility::getValue<int>(std::string, int);
template bool Utility::getValue<bool>(std::string, bool);
template std::string Utility::getValue<std::string>(std::string, std::string);
template Utility::StringPairList Utility::getValue<Utility::StringPairList>(std::string, StringPairList);
template Utility::StringMap Utility::getValue<Utility::StringMap>(std::string, StringMap);
template bool Utility::setValue<int>(std::string, int);
template bool Utility::setValue<bool>(std::string, bool);
template bool Utility::setValue<std::string>(std::string, std::string);
template bool Utility::setValue<Utility::StringPairList>(std::string, StringPairList);
template bool Utility::setValue<Utility::StringMap>(std::string, StringMap);
template int Utility::getCrash<int>(std::string, int);
template bool Utility::getCrash<bool>(std::string, bool);
template std::string Utility::getCrash<std::string>(std::string, std::string);
template bool Utility::setCrash<int>(std::string, int);
template bool Utility::setCrash<bool>(std::string, bool);
template bool Utility::setCrash<std::string>(std::string, std::string);

std::string Utility::getAesKey()
{
    std::string key = getValue<std::string>(kAesKeySetting, kDefaultAesKey);
    if (key.size() != 16) {
        LOG_ERROR(L"the stored key is not 16 characters long; using the built-in one");
        return kDefaultAesKey;
    }
    return key;
}

void LimitJsonFileReadsForTesting(size_t bytes, unsigned long error)
{
    g_readError = error;
    g_readLimit = bytes;
}

unsigned long long JsonFileBytesReadForTesting()
{
    return g_bytesRead.load();
}
