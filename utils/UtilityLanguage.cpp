// The language table (text number -> wide text) and the translation of "%[key]" and
// "%{number}" placeholders. The table is filled once on the UI thread at start-up and
// read from any thread afterwards; a reader-writer lock keeps tests that refill it safe.
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <shlwapi.h>

#include <climits>
#include <cwchar>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "utils/Log.h"

using nlohmann::json;

namespace {

std::shared_mutex& tableLock()
{
    static std::shared_mutex lock;
    return lock;
}

std::map<int, std::wstring>& table()
{
    static std::map<int, std::wstring> texts;
    return texts;
}

std::mutex& dirLock()
{
    static std::mutex lock;
    return lock;
}

std::string& languageDir()
{
    static std::string dir;
    return dir;
}

// The program folder with its trailing backslash, then "\lang\" as the application
// object forms it.
std::string defaultLanguageDir()
{
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    PathRemoveFileSpecW(module);
    return WideToAnsi(module) + "\\" + "\\lang\\";
}

// The key numbers of txt_id.json, read once per language folder: translation runs on
// every text a window shows, so it must not go back to the disk each time.
struct KeyNumbers {
    std::mutex lock;
    std::string dir;
    bool loaded = false;
    std::map<std::string, int> numbers;
};

KeyNumbers& keyNumbers()
{
    static KeyNumbers cache;
    return cache;
}

void loadKeyNumbers(KeyNumbers& cache, const std::string& dir)
{
    cache.numbers.clear();
    cache.dir = dir;
    cache.loaded = true;
    try {
        json ids = Utility::loadJsonFile(dir + "txt_id.json");
        if (!ids.is_object()) {
            return;
        }
        for (auto it = ids.begin(); it != ids.end(); ++it) {
            if (!it->is_number_integer()) {
                continue;
            }
            long long value = it->get<long long>();
            if (value >= 0 && value <= INT_MAX) {
                cache.numbers[it.key()] = static_cast<int>(value);
            }
        }
    } catch (...) {
        cache.numbers.clear();
    }
}

// Number of a key in txt_id.json; -1 when absent, null, not an integer or unreadable.
int numberOfKey(const std::string& utf8Key)
{
    const std::string dir = Utility::getLanguageDir();
    KeyNumbers& cache = keyNumbers();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.loaded || cache.dir != dir) {
        loadKeyNumbers(cache, dir);
    }
    auto it = cache.numbers.find(utf8Key);
    return it == cache.numbers.end() ? -1 : it->second;
}

// Step 1 of the translation: "%[key]" opening the text. Returns false when the text has
// no such placeholder; otherwise `number` is the key's number (-1 when unknown).
bool keyPlaceholder(const std::wstring& text, int* number)
{
    size_t open = text.find(L"%[");
    size_t close = text.find(L']');
    if (open == std::wstring::npos || close == std::wstring::npos) {
        return false;
    }
    // The placeholder is expected at the start: the key runs from the third character.
    std::wstring key = close > 2 ? text.substr(2, close - 2) : std::wstring();
    *number = numberOfKey(WideToUtf8(key));
    return true;
}

}  // namespace

bool Utility::isChineseLocale()
{
    std::string name = getLocaleName();
    return name.find("zh") != std::string::npos || name.find("CN") != std::string::npos;
}

std::string Utility::getLocaleName()
{
    wchar_t buffer[85] = {};
    if (LCIDToLocaleName(GetThreadLocale(), buffer, 85, 0) == 0) {
        return std::string();
    }
    std::string name;
    for (const wchar_t* p = buffer; *p != L'\0'; ++p) {
        name.push_back(static_cast<char>(*p));
    }
    return name;
}

std::string Utility::getLanguageDir()
{
    std::lock_guard<std::mutex> guard(dirLock());
    if (languageDir().empty()) {
        languageDir() = defaultLanguageDir();
    }
    return languageDir();
}

void Utility::setLanguageDir(std::string folder)
{
    std::lock_guard<std::mutex> guard(dirLock());
    languageDir() = folder;
}

bool Utility::loadLanguageTable(int language, const LanguageSink& sink)
{
    LOG_INFO(L"");
    {
        // A (re)load of the table is when the key numbers are read again too.
        KeyNumbers& cache = keyNumbers();
        std::lock_guard<std::mutex> guard(cache.lock);
        cache.loaded = false;
    }
    const std::string dir = getLanguageDir();
    try {
        json names = loadJsonFile(dir + "language_enum.json");
        if (!names.is_array() || language < 0 || static_cast<size_t>(language) >= names.size() ||
            !names[static_cast<size_t>(language)].is_string()) {
            LOG_ERROR(L"no language " << language << L" in language_enum.json");
            return false;
        }
        std::string baseName = names[static_cast<size_t>(language)].get<std::string>();
        if (baseName.find_first_of("/\\:") != std::string::npos || baseName.find("..") != std::string::npos) {
            LOG_ERROR(L"bad language file name");
            return false;
        }
        json texts = loadJsonFile(dir + baseName + ".json");
        json ids = loadJsonFile(dir + "txt_id.json");
        if (!texts.is_object() || !ids.is_object()) {
            LOG_ERROR(L"language files are not JSON objects");
            return false;
        }
        for (auto it = ids.begin(); it != ids.end(); ++it) {
            // Members that are no text number (such as "version") are not texts.
            if (!it.value().is_number_integer()) {
                continue;
            }
            long long number = it.value().get<long long>();
            if (number < 0 || number > INT_MAX) {
                continue;
            }
            auto text = texts.find(it.key());
            std::string utf8 = (text != texts.end() && text->is_string()) ? text->get<std::string>() : it.key();
            std::wstring wide = Utf8ToWide(utf8);
            addLanguageText(static_cast<int>(number), wide);
            if (sink) {
                sink(static_cast<int>(number), wide);
            }
        }
        return true;
    } catch (const std::exception& e) {
        LOG_ERROR(L"cannot load the language table: " << Utf8ToWide(e.what()));
        return false;
    }
}

void Utility::addLanguageText(int number, std::wstring text)
{
    std::unique_lock<std::shared_mutex> guard(tableLock());
    table()[number] = std::move(text);
}

bool Utility::getLanguageText(int number, std::wstring* text)
{
    std::shared_lock<std::shared_mutex> guard(tableLock());
    auto it = table().find(number);
    if (it == table().end()) {
        return false;
    }
    if (text != nullptr) {
        *text = it->second;
    }
    return true;
}

void Utility::clearLanguageTable()
{
    std::unique_lock<std::shared_mutex> guard(tableLock());
    table().clear();
}

std::wstring Utility::translate(std::wstring text)
{
    int number = -1;
    if (!keyPlaceholder(text, &number)) {
        size_t open = text.find(L"%{");
        size_t close = text.find(L'}');
        if (open == std::wstring::npos || close == std::wstring::npos) {
            return text;
        }
        // Read as atoi reads: leading digits of the characters from the third on.
        std::wstring digits = close > 2 ? text.substr(2, close - 2) : std::wstring();
        number = static_cast<int>(std::wcstol(digits.c_str(), nullptr, 10));
    }
    std::wstring translated;
    if (number < 0 || !getLanguageText(number, &translated)) {
        return text;
    }
    return translated;
}

std::string Utility::translateKey(std::wstring text)
{
    int number = -1;
    std::wstring translated;
    if (keyPlaceholder(text, &number) && number >= 0 && getLanguageText(number, &translated)) {
        return WideToUtf8(translated);
    }
    return WideToUtf8(text);
}
