#pragma once
// The program's helper functions: settings and crash-information stores, data folders,
// log set-up, language table and translation, text/Base64/cipher functions, and the
// machine description. All static; the state is the two store files on disk (with one
// parsed copy of each per process, checked against the file on every call) and the
// language table, filled once at start-up.
//
// The sources are split by concern: UtilityStore.cpp, UtilityPaths.cpp, UtilityLog.cpp,
// UtilityLanguage.cpp, UtilityText.cpp, UtilityCipher.cpp, UtilitySystem.cpp.
// Add new declarations to the section of their concern (or a new section at the end).
#include <windows.h>

#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utils/TextFunctions.h"
#include "utils/Version.h"

class Utility {
public:
    // Version written into new stores, sent to the back end and used in dump names.
    static constexpr const char* kVersion = kBrisvaneVersion;

    // ---------------------------------------------------------------------------------
    // Settings store "cfg.json" and crash-information store "log/CrashInfo.json"
    // (UtilityStore.cpp). Safe on any thread and across processes: every call sees what
    // was written before it, also by another process (the parsed copy a process keeps is
    // checked against the file's times and size each time); every load-modify-save
    // holds one lock and files are replaced atomically. A setter of the value that is
    // stored already leaves the file as it is.
    //
    // Instantiated for getValue/setValue: int, bool, std::string, StringPairList,
    // StringMap. For getCrash/setCrash: int, bool, std::string.
    // Getters return defaultValue when the key is absent, has another type, or the file
    // is unreadable. Setters return false when nothing was stored.
    // "token" and "adminpsw" are kept protected for the current user (getValue and
    // setValue of std::string hide that; callers see plain text).
    // ---------------------------------------------------------------------------------
    using StringPairList = std::list<std::pair<std::string, std::string>>;
    using StringMap = std::map<std::string, std::string>;

    template <typename T>
    static T getValue(std::string key, T defaultValue);
    template <typename T>
    static bool setValue(std::string key, T value);
    template <typename T>
    static T getCrash(std::string key, T defaultValue);
    template <typename T>
    static bool setCrash(std::string key, T value);

    // Reads a JSON file; a missing or empty file is created holding {"version":...}
    // and that document returned. A file that exists but cannot be read whole, cannot
    // be parsed, is nested deeper than 40 levels or is larger than 64 MiB throws
    // (nlohmann::json::exception or std::runtime_error) and is left as it is.
    static nlohmann::json loadJsonFile(std::string path);
    // Writes the document compactly on one line plus CR LF, through a temporary file
    // that replaces the old one atomically. False when nothing was written.
    static bool saveJsonFile(const nlohmann::json& document, std::string path);

    // The 16-character key of encryptToBase64/decryptFromBase64 for the meeting
    // credentials and the join history (settings key "AesKey"; the built-in default
    // when absent or not 16 characters long).
    static std::string getAesKey();
    static constexpr const char* kAesKeySetting = "AesKey";

    // ---------------------------------------------------------------------------------
    // Data folders and file listing (UtilityPaths.cpp). Narrow paths in the ANSI code
    // page, each ending in "/". "Created" getters make missing folders on the way.
    // ---------------------------------------------------------------------------------
    static std::string getDataDir();                    // %AppData%/Velmora/
    static std::string getLogDir();                     // created
    static std::string getLogFolderFor(time_t time);    // log/YYYYMMDD/, created
    static std::string getTodayLogFolder();             // created
    static std::string getCrashReporterDir();           // created
    static std::string getPackagesDir();                // created
    static std::string getVirtualBgDir();               // created
    static std::string getVirtualBgDirUtf8();           // the same in UTF-8; created
    static std::string getSdkDir();                     // %AppData%/zoomsdk/
    static std::string getSdkLogDir();                  // %AppData%/zoomsdk/logs/
    static std::string getConfigPath();                 // cfg.json
    static std::string getCrashInfoPath();              // log/CrashInfo.json, log/ created

    // Appends (full path, creation time in seconds since 1970) of each file / subfolder.
    // "." and ".." are never listed. A folder that cannot be searched lists nothing.
    static bool GetAllFile(std::string folder, std::vector<std::pair<std::wstring, __int64>>& out);
    static bool GetAllFolder(std::string folder, std::vector<std::pair<std::wstring, __int64>>& out);
    // 0 on success; -1 when the path is longer than 256 characters or a folder fails.
    static int makeDirs(std::string path);
    // Deletes the folder with everything in it; false when the folder is not removed.
    static bool removeDir(std::string folder);
    static void clearUpdatePackages();
    // Newest file in Packages/ by creation time; empty when none.
    static std::string findUpdatePackage();

    // ---------------------------------------------------------------------------------
    // Log set-up (UtilityLog.cpp). The first call starts the logging library for the
    // whole process; callers never make a log4cplus::Initializer of their own.
    // ---------------------------------------------------------------------------------
    // Opens this run's log file log/YYYYMMDD/velmora_info_YYYYMMDDhhmmss.log on the
    // "infolog" logger and returns its path (empty on failure). Does not touch the
    // settings store: the caller records the path under "LogPath". May be called again
    // (tests): the logger then writes to the new file only.
    static std::string initLog();
    // Same, for a given start time (tests).
    static std::string initLogAt(time_t startTime);
    // The path returned by the last initLog (empty before).
    static std::string getCurrentLogPath();

    // ---------------------------------------------------------------------------------
    // Language table and translation (UtilityLanguage.cpp).
    // ---------------------------------------------------------------------------------
    static bool isChineseLocale();
    static std::string getLocaleName();
    // Folder of language_enum.json, <language>.json and txt_id.json. Defaults to the
    // program folder + "\lang\"; the application may set it once at start-up.
    static std::string getLanguageDir();
    static void setLanguageDir(std::string folder);
    // Fills the text table for language number `language` (0 Simplified Chinese,
    // 1 English). Every stored (number, text) is also handed to `sink` when given, so
    // the UI framework's table can hold the same texts. False when a file is missing
    // or malformed (what was read so far stays).
    using LanguageSink = std::function<void(int number, const std::wstring& text)>;
    static bool loadLanguageTable(int language, const LanguageSink& sink = nullptr);
    static void addLanguageText(int number, std::wstring text);
    static bool getLanguageText(int number, std::wstring* text);
    static void clearLanguageTable();
    // "%[key]..." -> the key's text alone; otherwise "%{n}" -> text n; else unchanged.
    static std::wstring translate(std::wstring text);
    // "%[key]" only, as UTF-8.
    static std::string translateKey(std::wstring text);

    // ---------------------------------------------------------------------------------
    // Text, numbers, Base64 and enciphering (UtilityText.cpp, UtilityCipher.cpp).
    // See also the free functions of utils/TextFunctions.h.
    // ---------------------------------------------------------------------------------
    static std::wstring formatNumber(std::wstring digits, std::list<int> groups);
    static std::wstring unformatNumber(std::wstring text);
    // Six numbers (year, month, day, hour, minute, second) read with `format`; the year
    // less 1900, the month as written (1..12); fields not read stay 0.
    static struct tm parseTime(std::string text, std::string format);
    // Results are allocated with malloc and freed by the caller with free.
    // base64Decode's buffer always ends with a zero byte; decodedLength (when given)
    // receives the number of bytes decoded.
    static char* base64Encode(const char* data, int length, bool withNewlines);
    static char* base64Decode(const char* text, int length, bool withNewlines, int* decodedLength = nullptr);
    // AES-128 ECB with PKCS#7 padding and the 16-character key, as Base64 text.
    static std::string encryptToBase64(const char* plainText, const char* key);
    static std::string decryptFromBase64(const char* base64Text, const char* key);
    // Protection for the current Windows user (DPAPI), as Base64 text. Unprotect
    // returns false for text that was not made by protectForUser for this user.
    static std::string protectForUser(const std::string& plain);
    static bool unprotectForUser(const std::string& protectedText, std::string* plain);
    // Pixel extent of a UTF-8 text in the given font; the DC's font is restored.
    static bool measureText(HDC* dc, HFONT* font, std::string utf8Text, int* width, int* height);
    // Lines that fit maxWidth (each but the last ending in "\n"; each at least one
    // character); lineHeight receives the height of the last measured extent.
    static std::vector<std::wstring> wrapText(HDC* dc, HFONT* font, std::string utf8Text, int maxWidth,
                                              int* lineHeight);

    // ---------------------------------------------------------------------------------
    // System information and display scale (UtilitySystem.cpp).
    // [block maintained with the back-end services; formatting helpers in utils/SystemInfo.h]
    // The first five also record their result in the crash store ("CPU", "GPU", "OS",
    // "PM", "screen"). UI thread, except getCpuId (any thread).
    // ---------------------------------------------------------------------------------
    static std::string getCPU();                    // processor name from the registry
    static std::string getGPU();                    // "[i] name " per adapter (UTF-8); "Unknow" / "" (see SystemInfo.h)
    // The display adapters are asked once per process, by the display adapters' program
    // that a thread of their own starts and waits for (the query takes hundreds of
    // milliseconds under some drivers): queryAdaptersInBackground
    // starts that query unless it ran or runs, and calls `ready` once its answer is in, on
    // the query's thread (at once, on the caller's, when it is in already). getGPU, on any
    // thread, waits a moment (at most 100 ms) for that answer (starting the query when
    // none did) and records it; without it by then, getGPU answers "Unknow" (not known
    // yet) and records nothing, and the query records the answer when it comes. Once
    // such a wait has run out, getGPU waits no more: it answers at once, with the answer
    // if it has come meanwhile, else "Unknow".
    static void queryAdaptersInBackground(std::function<void()> ready);
    // The program's end: a display adapters' program that has not answered is ended and
    // not waited for, and `ready` is no longer called. Returns once the query's thread
    // has stopped (at once, or when it is starting that program, once it has).
    static void endAdapterQuery();
    // Tests: the adapters' text comes from `query` (null: the system) from the next query
    // on; an answer given before is forgotten (a query still running is waited for).
    static void setAdapterQueryForTesting(std::function<std::string()> query);
    // Tests: the longest time a caller waited for the adapters' answer since the query
    // was last replaced, in milliseconds.
    static double longestAdapterWaitMsForTesting();
    // Tests: how many callers waited for the adapters' answer until their bound ran out
    // since the query was last replaced.
    static int adapterWaitsRunOutForTesting();
    // The adapters' descriptions (UTF-8) as DXGI gives them, asked in this process: the
    // job of the display adapters' program (DisplayAdapters.exe beside this one), which
    // the query above starts and reads. The program goes on without it ("Unknow").
    static std::vector<std::string> describeAdaptersHere();
    static std::string getOperatingSystem();        // ProductName + " Bulid " + CurrentBuild
    static int getPhysicalMemory();                 // whole gigabytes, rounded
    static std::string getScreenPixelToString();    // "[i] w x h (x,y) " per display device
    static std::vector<POINT> getScreenPixel();     // (width, height) per display device
    static std::string getScreenSize();             // "[n] w x h " in millimetres per monitor
    static std::vector<std::wstring> getMonitorId();  // device names ("\\.\DISPLAY1")
    static std::wstring getDisplayDeviceName();     // first active display device; empty when none
    // Processor id from "<system folder>\wbem\wmic.exe cpu get processorid", read with a
    // time limit; false when it cannot be read.
    static bool getCpuId(std::string& out);
    // A REG_SZ value of any length under HKEY_LOCAL_MACHINE (ANSI); empty on failure.
    static std::string readRegistryString(std::wstring subKey, std::wstring valueName);
    // wait: the exit code (0 when unreadable), kProcessNotStarted when the process did
    // not start. No wait: 0 started, 1 not started.
    static constexpr DWORD kProcessNotStarted = 0xFFFFFFFF;
    static DWORD runProcess(std::wstring commandLine, WORD showCommand, bool wait, DWORD* processId = nullptr);
};

// Screen measures windows scale their skins by (UtilitySystem.cpp; UI thread).
float GetScreenScale();        // (height px / 1080) / (height mm / 194), at least 0.75
float GetScreenWidthScale();   // width px / 1920
float SnapScaleFactor(float f);  // 2, 1.75, 1.5, 1.25, 1, 0.75 at or below f; else 0.5
void SetScaleReference(int height);
float GetScaleToReference();   // reference height / 873; 0 before one is set
