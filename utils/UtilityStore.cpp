// The settings store "cfg.json" and the crash-information store "log/CrashInfo.json":
// typed getters and setters over small one-line JSON files, with no cache in memory.
// Called from the UI thread and from pool workers. Each call holds a process-wide lock
// and a named mutex per file (two processes of the program may run for a moment) around
// its load-modify-save, and files are written to a temporary file that then replaces
// the old one, so a reader never sees half a file and a crash mid-write loses nothing.
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "utils/Log.h"

using nlohmann::json;

namespace {

constexpr DWORD kNamedLockWaitMs = 10000;
constexpr const char* kDefaultAesKey = "m3q8v1x6t9k2w7pz";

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

// Reads the whole file. Returns false (and sets missing) when it does not exist;
// throws when it exists but cannot be read, so that an unreadable store is never
// mistaken for a missing one and overwritten.
bool readWholeFile(const std::wstring& path, std::string* content, bool* missing)
{
    *missing = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 50; ++attempt) {
        file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            break;
        }
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            *missing = true;
            return false;
        }
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION && error != ERROR_ACCESS_DENIED) {
            break;
        }
        Sleep(10);  // a scanner or an outside editor holds it for a moment
    }
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + WideToUtf8(path) + " (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 64 * 1024 * 1024) {
        CloseHandle(file);
        throw std::runtime_error("cannot size " + WideToUtf8(path));
    }
    content->assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < content->size()) {
        DWORD chunk = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(content->size() - done, 1u << 20));
        if (!ReadFile(file, &(*content)[done], want, &chunk, nullptr) || chunk == 0) {
            break;
        }
        done += chunk;
    }
    CloseHandle(file);
    content->resize(done);
    return true;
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
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    if (ok) {
        ok = false;
        for (int attempt = 0; attempt < 50 && !ok; ++attempt) {
            if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                ok = true;
                break;
            }
            DWORD error = GetLastError();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) {
                break;
            }
            Sleep(10);
        }
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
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

template <typename T>
T readStore(Store store, const std::string& key, const T& defaultValue)
{
    std::wstring wideKey = Utf8ToWide(key);
    LOG_INFO(getText(store) << wideKey);
    try {
        std::string path = storePath(store);
        StoreLock lock(path);
        if (!lock.held()) {
            throw std::runtime_error("store is busy");
        }
        json document = Utility::loadJsonFile(path);
        if (!document.is_object()) {
            throw std::runtime_error("store is not an object");
        }
        auto member = document.find(key);
        if (member == document.end()) {
            return defaultValue;
        }
        T value = fromJson<T>(*member);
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
                    (*member) = std::string(kProtectedMark) + Utility::protectForUser(value);
                    if (!Utility::saveJsonFile(document, path)) {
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
        std::string path = storePath(store);
        StoreLock lock(path);
        if (!lock.held()) {
            throw std::runtime_error("store is busy");
        }
        json document = Utility::loadJsonFile(path);
        if (document.empty()) {
            LOG_ERROR(setText(store) << wideKey);
            return false;
        }
        document[key] = member;
        if (!Utility::saveJsonFile(document, path)) {
            LOG_ERROR(setText(store) << wideKey);
            return false;
        }
        return true;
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
        return json::parse(content);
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
