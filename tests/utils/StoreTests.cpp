/*
 * These tests drive two JSON stores, one for settings and one for crash details, through the typed
 * getters and setters of Utility, and compare what the calls return with the bytes left on disk. A
 * test typically plants a file, makes a few calls, and then reads the file and any copies kept
 * beside it. Many cases go through one shared routine that works from a table and serves both
 * stores. Where another process is needed, the program starts itself again with a filter naming
 * one disabled test and hands over a parameter in an environment variable. That variable has to be
 * set before the start and cleared afterwards.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TextCount.h"
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/StartProcess.h"
#include "tests/utils/TestSupport.h"
#include "utils/JsonFileReadsForTesting.h"
#include "utils/Utility.h"

using nlohmann::json;

namespace {

// A value of fixed size that starts with its number.
std::string CounterValue(int k)
{
    // Six digits and a space, so 42 becomes "000042 " and values up to 999999 have the same
    // length: 7 + 65536 bytes. A reader can then check the size for a torn value, and atoi stops
    // at the space.
    char number[16];
    snprintf(number, sizeof(number), "%06d ", k);
    return number + std::string(64 * 1024, 'x');
}

// Identifies the file at `path`: a file that replaced it is another one.
unsigned long long FileIdentity(const std::string& path)
{
    // Access 0 asks for the file's metadata only, and sharing everything, deletion included, keeps
    // this open from getting in the way of a program that replaces the file.
    HANDLE file = CreateFileW(AnsiToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool ok = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301. A file that can't be opened or queried gives 0.
    return ok ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

// Starts this test program running one (disabled) test, with `name`=`value` in its
// environment.
PROCESS_INFORMATION StartStoreChild(const char* test, const wchar_t* name, const std::wstring& value)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep a program path with spaces in one piece. Without the second flag gtest would
    // pass over the test, as its name starts with DISABLED_.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + AnsiToWide(test) +
                           L" --gtest_also_run_disabled_tests";
    // The child takes its parameter from the environment, so the variable goes into this process
    // first. It is removed again below whether or not the start worked, so that later children
    // don't find it.
    SetEnvironmentVariableW(name, value.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // A failed start is reported as an all-zero structure, so callers test hProcess against null.
    // After a successful start the caller owns both handles and has to close them.
    if (!StartTestProcess(nullptr, command, FALSE, 0, nullptr, &si, &pi))
        pi = PROCESS_INFORMATION{};
    SetEnvironmentVariableW(name, nullptr);
    return pi;
}

// Names the two store files below the fixture's data folder. The crash store lies one folder
// deeper, in "log", so a test that lists the settings folder or expects no log folder depends on
// which store was used before.
class SettingsStore : public TempAppData {
protected:
    std::string configPath() const { return appData_ + "/Velmora/cfg.json"; }
    std::string crashPath() const { return appData_ + "/Velmora/log/CrashInfo.json"; }
    void writeConfig(const std::string& content)
    {
        // The result is ignored because the folder may be there already, which makes this call
        // fail without harm. If it is truly missing, the write below fails the assertion.
        CreateDirectoryW(AnsiToWide(appData_ + "/Velmora").c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(configPath(), content));
    }
    // Reads the file itself and not through the store, so it shows what is on disk even when the
    // store answers from memory. Text that isn't JSON makes the parser throw, which fails the
    // test.
    json configDocument() const { return json::parse(ReadFileBytes(configPath())); }
};

TEST_F(SettingsStore, FirstReadCreatesANewStoreAndGivesTheDefault)
{
    EXPECT_EQ(Utility::getValue<int>("debug", 7), 7);
    // The getter alone has created the file. The default 7 is handed back but not stored, so the
    // version is the only member.
    EXPECT_EQ(ReadFileBytes(configPath()), "{\"version\":\"1.22.11071\"}\r\n");
}

TEST_F(SettingsStore, EmptyFileBecomesANewStore)
{
    writeConfig("");
    EXPECT_TRUE(Utility::getValue<bool>("closeaudio", true));
    EXPECT_EQ(ReadFileBytes(configPath()), "{\"version\":\"1.22.11071\"}\r\n");
    EXPECT_TRUE(Utility::setValue<bool>("closeaudio", false));
    // The default here is the opposite of the stored value, so a false result can only come from
    // the store.
    EXPECT_FALSE(Utility::getValue<bool>("closeaudio", true));
}

TEST_F(SettingsStore, EveryValueTypeIsWrittenInItsJsonFormAndReadBack)
{
    Utility::StringPairList history = {{"a", "b"}, {"c", "d"}};
    // The keys are given out of order on purpose: they are expected back as a, m, z, both in the
    // map and in the file's text.
    Utility::StringMap remembered = {{"z", "1"}, {"m", "2"}, {"a", "3"}};
    const std::string chinese = "\xe7\xbf\xa0\xe5\xb2\xad";  // UTF-8 text, stored unescaped

    ASSERT_TRUE(Utility::setValue<int>("debug", 3));
    ASSERT_TRUE(Utility::setValue<bool>("IsBroadcast", true));
    ASSERT_TRUE(Utility::setValue<std::string>("disname", chinese));
    ASSERT_TRUE(Utility::setValue<Utility::StringPairList>("history", history));
    ASSERT_TRUE(Utility::setValue<Utility::StringMap>("history2", remembered));

    EXPECT_EQ(Utility::getValue<int>("debug", 0), 3);
    EXPECT_TRUE(Utility::getValue<bool>("IsBroadcast", false));
    EXPECT_EQ(Utility::getValue<std::string>("disname", ""), chinese);
    EXPECT_EQ(Utility::getValue<Utility::StringPairList>("history", {}), history);
    Utility::StringMap back = Utility::getValue<Utility::StringMap>("history2", {});
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.begin()->first, "a");
    EXPECT_EQ(back, remembered);

    std::string file = ReadFileBytes(configPath());
    EXPECT_NE(file.find("\"history\":[[\"a\",\"b\"],[\"c\",\"d\"]]"), std::string::npos) << file;
    EXPECT_NE(file.find("\"history2\":{\"a\":\"3\",\"m\":\"2\",\"z\":\"1\"}"), std::string::npos) << file;
    EXPECT_NE(file.find("\"disname\":\"" + chinese + "\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"version\":\"1.22.11071\""), std::string::npos);
    // The search finds the first line feed. If that is also the last byte, the document has no
    // other line break.
    EXPECT_EQ(file.find('\n'), file.size() - 1) << "one line ending in CR LF";
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

TEST_F(SettingsStore, MemberOfAnotherTypeGivesTheDefaultAndASetterReplacesIt)
{
    // Each member is valid JSON but of the wrong shape for its getter: text for an int, a pair
    // with one element, and a number for a bool. The exception is 2.0, which an int getter takes
    // as 2.
    writeConfig("{\"version\":\"1.22.11071\",\"debug\":\"abc\",\"history\":[[\"a\"]],\"flag\":1,\"n\":2.0}");
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 0);
    EXPECT_FALSE(Utility::getValue<bool>("flag", false));
    EXPECT_EQ(Utility::getValue<int>("n", 0), 2) << "an int accepts any JSON number";
    EXPECT_TRUE(Utility::getValue<Utility::StringPairList>("history", {{"x", "y"}}) ==
                Utility::StringPairList({{"x", "y"}}));
    // The setter doesn't mind the old type: the text "abc" gives way to the number 1.
    EXPECT_TRUE(Utility::setValue<int>("debug", 1));
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 1);
}

// Kept copies of a broken store ("<store>.broken-<time>") in the store's folder.
std::vector<std::string> BrokenCopies(const std::string& store)
{
    // The store's path is split at its last forward slash, so "d/cfg.json" gives the folder "d/"
    // and the prefix "cfg.json.broken-". Stores must therefore be named with forward slashes
    // before the file name.
    const std::string folder = store.substr(0, store.find_last_of('/') + 1);
    const std::string prefix = store.substr(folder.size()) + ".broken-";
    std::vector<std::pair<std::wstring, __int64>> files;
    Utility::GetAllFile(folder, files);
    std::vector<std::string> copies;
    for (const auto& file : files) {
        const std::string path = WideToAnsi(file.first);
        // Either kind of slash may stand before the name in a listed path. Comparing the bare name
        // keeps the store itself and its neighbours out of the result.
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        if (name.compare(0, prefix.size(), prefix) == 0)
            copies.push_back(path);
    }
    return copies;
}

// A file cut short, garbage and a JSON value that is not an object: the first read gives
// the default, the broken file is kept beside the store (once, with a log line), and the
// store works again from a new file.
TEST_F(SettingsStore, BrokenStoreIsKeptAsideOnceAndStartsAgainAsANewStore)
{
    // The log has to exist before the first case, as each round counts the lines added to it.
    const std::string log = Utility::initLog();
    ASSERT_FALSE(log.empty());
    std::string utf16 = "\xff\xfe";  // UTF-16 (little-endian, with its mark): not UTF-8 JSON
    // ASCII becomes little-endian UTF-16 by adding a zero byte after each character: "{" turns
    // into 7B 00.
    for (char ch : std::string("{\"version\":\"1.22.11071\",\"debug\":3}"))
        utf16 += std::string(1, ch) + '\0';
    // The second case gives its length, 15 bytes, because it starts with zero bytes: built without
    // a length, the string would end before the first of them and be empty.
    const std::string cases[] = {
        "{\"version\":\"1.22.11071\",\"debug\":3,\"history\":[[\"8612",
        std::string("\0\0\0\x7f\xff garbage \x01", 15),
        "[1,2]",
        utf16,
    };
    const Utility::StringPairList history = {{"861234567", "Ada"}};
    for (const std::string& broken : cases) {
        SCOPED_TRACE(testing::PrintToString(broken));
        // Copies from the round before are removed first, so the single copy expected below
        // belongs to this case.
        for (const std::string& copy : BrokenCopies(configPath()))
            DeleteFileW(AnsiToWide(copy).c_str());
        // Counted before the broken file is planted. The log keeps growing over the rounds, so
        // only the difference of one tells that this case was logged once.
        const size_t logged = CountOf(ReadFileBytes(log), "is not a store");
        writeConfig(broken);

        // This first getter meets the broken file, sets it aside and makes the new one. The calls
        // after it work on a sound store, which is why one copy and one log line are expected
        // however many calls follow.
        EXPECT_EQ(Utility::getValue<int>("debug", 5), 5);
        EXPECT_TRUE(Utility::getValue<Utility::StringPairList>("history", {}).empty());
        EXPECT_EQ(ReadFileBytes(configPath()), "{\"version\":\"1.22.11071\"}\r\n");
        EXPECT_TRUE(Utility::setValue<Utility::StringPairList>("history", history));
        EXPECT_EQ(Utility::getValue<Utility::StringPairList>("history", {}), history);
        EXPECT_EQ(configDocument()["history"], json::array({json::array({"861234567", "Ada"})}));

        const std::vector<std::string> copies = BrokenCopies(configPath());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFileBytes(copies[0]), broken) << "kept byte for byte";
        EXPECT_EQ(CountOf(ReadFileBytes(log), "is not a store"), logged + 1) << ReadFileBytes(log);
    }
}

TEST_F(SettingsStore, StoreWithAUtf8ByteOrderMarkIsRead)
{
    // The three bytes in front are the UTF-8 byte order mark. They must not make the store count
    // as broken: the members survive a setter, and no copy is set aside.
    writeConfig("\xef\xbb\xbf{\"version\":\"1.22.11071\",\"debug\":3}");
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 3);
    EXPECT_TRUE(Utility::setValue<int>("test", 1));
    EXPECT_EQ(configDocument(), json({{"version", "1.22.11071"}, {"debug", 3}, {"test", 1}}));
    EXPECT_TRUE(BrokenCopies(configPath()).empty());
}

TEST_F(SettingsStore, StoreDamagedByAnotherProgramGivesTheDefaultsAtOnceAndIsKeptAside)
{
    ASSERT_TRUE(Utility::setValue<int>("debug", 3));
    // This read matters as well as the write: the store has now seen a sound document, and the
    // next getter must notice that the file has changed since then.
    ASSERT_EQ(Utility::getValue<int>("debug", 0), 3);
    // Only the closing brace is missing, so "debug":3 is still legible in the text. It must not be
    // salvaged for the settings store.
    const std::string corrupt = "{\"version\":\"1.22.11071\",\"debug\":3";
    writeConfig(corrupt);
    EXPECT_EQ(Utility::getValue<int>("debug", 5), 5) << "the copy read before is no longer the file";
    EXPECT_TRUE(Utility::setValue<int>("test", 1));
    EXPECT_EQ(Utility::getValue<int>("test", 0), 1);
    // The fallback -1 shows that "debug" is absent from the new file: neither the remembered 3 nor
    // the 3 in the damaged text was carried over.
    EXPECT_EQ(configDocument().value("debug", -1), -1);
    const std::vector<std::string> copies = BrokenCopies(configPath());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(copies[0]), corrupt);
}

// The crash store's presence at a start marks an unclean end of the run before: a broken
// one still does. Its new file keeps the log path of that run when the broken one still
// holds it, else names the kept file.
TEST_F(SettingsStore, BrokenCrashStoreStillTellsOfTheUncleanEnd)
{
    const std::string oldLog = appData_ + "/Velmora/log/20240105/velmora_info_20240105093012.log";
    ASSERT_TRUE(Utility::setCrash<std::string>("CPU", "x"));  // makes the log folder
    // The first text breaks off after a complete path, with its backslashes escaped by dump(), so
    // the path can be recovered. The second breaks off inside the key, and the third holds no
    // JSON, so neither has a path to offer.
    const struct {
        std::string broken;
        bool holdsPath;
    } cases[] = {
        {"{\"CPU\":\"Test CPU\",\"crashPath\":" + json(oldLog).dump() + ",\"name\":\"A", true},
        {"{\"CPU\":\"Test CPU\",\"crashPa", false},
        {"\x01\x02 not json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken);
        for (const std::string& copy : BrokenCopies(crashPath()))
            DeleteFileW(AnsiToWide(copy).c_str());
        ASSERT_TRUE(WriteFileBytes(crashPath(), c.broken));

        // Asking for the path is what triggers the repair, so it has to come before the copies are
        // listed. With no path recovered, the answer is the full path of the copy, as BrokenCopies
        // lists it.
        const std::string found = Utility::getCrash<std::string>("crashPath", "");
        const std::vector<std::string> copies = BrokenCopies(crashPath());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFileBytes(copies[0]), c.broken);
        EXPECT_EQ(found, c.holdsPath ? oldLog : copies[0]);
        // The first two texts do hold a readable "CPU", yet the default comes back: the log path
        // is the one thing rescued.
        EXPECT_EQ(Utility::getCrash<std::string>("CPU", "Unknow"), "Unknow") << "nothing else is taken over";
        EXPECT_TRUE(Utility::setCrash<std::string>("crashPath", "this run"));
        EXPECT_EQ(Utility::getCrash<std::string>("crashPath", ""), "this run");
    }
    EXPECT_FALSE(FileExists(configPath())) << "the settings store is untouched";
}

// Every key of a whole settings store (but the protected sign-in secrets, whose stored
// form differs from the value) and of a whole crash store, each with a value of its type.
json WholeSettings()
{
    return json{{"version", "1.22.11071"},
                {"LogPath", "C:\\Users\\ada\\AppData\\Roaming\\Velmora\\log\\20261214\\velmora_info_20261214120000.log"},
                {"debug", 1},
                {"test", 1},
                {"LoginMode", 2},
                {"history", json::array({json::array({"861234567", "Ada"}), json::array({"861234568", "Bea"})})},
                {"history2", {{"861234567", "cHN3"}}},
                {"PhoneNumber", "13800138000"},
                {"disname", "\xe7\xbf\xa0\xe5\xb2\xad"},
                {"realname", "Ada Lovelace"},
                {"hospitalname", "Velmora"},
                {"my_vbg", "C:\\bg.png"},
                {"usemeetingvbg", true},
                {"closeaudio", false},
                {"closecamara", true},
                {"IsBroadcast", false},
                {"IsOpenLogin", true},
                {"newversion", "1.22.12000"},
                {"downloading", false},
                {"skipversion", true},
                {"NeedUploadCrash", false},
                {"HasShareCrashed", true},
                {"SHOW_NOVIDEO_USER", true}};
}

// Holds just strings, numbers and booleans. SetEach has no crash setter for arrays or objects and
// would report a failure for one.
json WholeCrash()
{
    return json{{"version", "1.22.11071"},
                {"crashPath", "C:\\Users\\ada\\AppData\\Roaming\\Velmora\\log\\20261213\\velmora_info_20261213090000.log"},
                {"name", "Ada"},
                {"loginTime", "2026-12-13 09:00:05"},
                {"loginKeepTime", 600},
                {"sharedStartTime", "2026-12-13 09:05:00"},
                {"sharedEndTime", "2026-12-13 09:06:00"},
                {"sharedKeepTime", 60},
                {"sharedUser", "Bea"},
                {"isme", false},
                {"CPU", "Test CPU"},
                {"GPU", "Test GPU"},
                {"OS", "Windows 10 Bulid 19045"},
                {"PM", 8},
                {"screen", "1920x1080 (0,0)"}};
}

// This and the two helpers after it choose the store by a flag, so that RunStoreCase and SetEach
// can treat both stores alike.
int GetInt(bool crash, const std::string& key, int fallback)
{
    return crash ? Utility::getCrash<int>(key, fallback) : Utility::getValue<int>(key, fallback);
}

bool SetInt(bool crash, const std::string& key, int value)
{
    return crash ? Utility::setCrash<int>(key, value) : Utility::setValue<int>(key, value);
}

bool SetString(bool crash, const std::string& key, const std::string& value)
{
    return crash ? Utility::setCrash<std::string>(key, value) : Utility::setValue<std::string>(key, value);
}

// Stores every member of `whole` but "version" through the typed setters; false when
// one of them fails.
bool SetEach(bool crash, const json& whole)
{
    // The results are gathered with &=, which doesn't cut evaluation short: after a failed setter
    // the remaining members are still stored, and the later comparison shows what is really
    // missing.
    bool stored = true;
    for (auto it = whole.begin(); it != whole.end(); ++it) {
        const json& value = it.value();
        // The version belongs to the store and is not set here, so a store that began as an empty
        // object still lacks it at the end. WholeStoreAfter counts on this.
        if (it.key() == "version") {
            continue;
        } else if (value.is_boolean()) {
            stored &= crash ? Utility::setCrash<bool>(it.key(), value.get<bool>())
                            : Utility::setValue<bool>(it.key(), value.get<bool>());
        } else if (value.is_number()) {
            stored &= SetInt(crash, it.key(), value.get<int>());
        } else if (value.is_string()) {
            stored &= SetString(crash, it.key(), value.get<std::string>());
        } else if (value.is_array() && !crash) {
            Utility::StringPairList list;
            for (const json& pair : value)
                list.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
            stored &= Utility::setValue<Utility::StringPairList>(it.key(), list);
        } else if (value.is_object() && !crash) {
            stored &= Utility::setValue<Utility::StringMap>(it.key(), value.get<Utility::StringMap>());
        } else {
            // Reached by null, and by an array or object meant for the crash store. Failing loudly
            // keeps a newly added member from being skipped unnoticed.
            ADD_FAILURE() << "no setter for " << it.key();
            stored = false;
        }
    }
    return stored;
}

json StoreDocument(const std::string& path)
{
    // Parsing with exceptions off gives a discarded value for malformed text. The caller's
    // comparison then fails and the rest of the case still runs.
    return json::parse(ReadFileBytes(path), nullptr, false);
}

unsigned long long FileSize(const std::string& path)
{
    // The size comes from the directory data, so the copy of more than 64 MiB needn't be loaded to
    // be checked. A missing file gives 0, the same as an empty one.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(AnsiToWide(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What keeps a store file from being read while it lasts: reads that fail or end early
// (as under another program's byte-range lock, through the store's test hook) or
// another program holding the file open without sharing it.
enum class Fault { None, ReadFailsAtOnce, ReadFailsPartWay, ReadEndsEarly, HeldWithoutSharing };

// Keeps one fault in force for as long as the object lives. The path is used only for the held
// file, which must already exist. A block around the object decides which calls meet the fault,
// and checks that read the file belong after that block.
class FaultWhile {
public:
    FaultWhile(Fault fault, const std::string& path)
    {
        switch (fault) {
        case Fault::ReadFailsAtOnce:
            LimitJsonFileReadsForTesting(0, ERROR_LOCK_VIOLATION);
            break;
        case Fault::ReadFailsPartWay:
            LimitJsonFileReadsForTesting(10, ERROR_LOCK_VIOLATION);
            break;
        case Fault::ReadEndsEarly:
            // Ten bytes and no error code: the read just ends early. Unlike the two faults above,
            // nothing but the missing bytes tells that the document is incomplete.
            LimitJsonFileReadsForTesting(10, 0);
            break;
        case Fault::HeldWithoutSharing:
            // Share mode 0 makes other attempts to open the file for reading or writing fail with
            // a sharing violation until this handle is closed.
            held_ = CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_NE(held_, INVALID_HANDLE_VALUE);
            break;
        case Fault::None:
            break;
        }
    }
    ~FaultWhile()
    {
        // The limit is lifted whichever fault was chosen, so that the following checks and cases
        // read files in full again.
        LimitJsonFileReadsForTesting(SIZE_MAX, 0);
        if (held_ != INVALID_HANDLE_VALUE)
            CloseHandle(held_);
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    FaultWhile(const FaultWhile&) = delete;
    FaultWhile& operator=(const FaultWhile&) = delete;

private:
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

std::string DeepFile()
{
    // The brackets balance, so this is well-formed JSON of about 100 KB. Its depth is what makes
    // it unfit as a store, not its syntax or its size.
    return "{\"version\":\"1.22.11071\",\"x\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
}

std::string HugeFile()
{
    // 64 << 20 is 67108864 bytes of padding, so the members around it push the file just over 64
    // MiB. It also holds valid "debug" and "PM" numbers: a getter that read it would return those
    // instead of the default.
    return "{\"version\":\"1.22.11071\",\"debug\":1,\"PM\":8,\"pad\":\"" + std::string(64 << 20, 'x') + "\"}";
}

// What a store does with a file it cannot read (the file stays as it is, the calls get
// their defaults or fail), a file that holds no store (kept aside, a new store) and an
// empty object (an empty store, written to).
enum class Kind { Unreadable, Broken, Empty };

struct StoreCase {
    const char* name;
    Kind kind;
    bool crash;               // the crash store, else the settings store
    Fault fault;              // lasts for the first calls
    std::string (*bytes)();   // the file at the start; null: a whole store
    bool inChild;             // run in a process of its own: today's stack overflow ends it
};

// A child process gets its case as an index into this table, so a row's position is its identity.
// Both sides run the same program and agree on it. The lambdas capture nothing, which lets them
// serve as plain function pointers.
const StoreCase kStoreCases[] = {
    {"empty object", Kind::Empty, false, Fault::None, [] { return std::string("{}"); }, false},
    {"crash store holding an empty object", Kind::Empty, true, Fault::None, [] { return std::string("{}"); }, false},
    {"read failing at once", Kind::Unreadable, false, Fault::ReadFailsAtOnce, nullptr, false},
    {"read failing part way", Kind::Unreadable, false, Fault::ReadFailsPartWay, nullptr, false},
    {"read ending before the file's size", Kind::Unreadable, false, Fault::ReadEndsEarly, nullptr, false},
    {"crash store whose read fails", Kind::Unreadable, true, Fault::ReadFailsAtOnce, nullptr, false},
    {"file held without sharing", Kind::Unreadable, false, Fault::HeldWithoutSharing, nullptr, false},
    {"crash store held without sharing", Kind::Unreadable, true, Fault::HeldWithoutSharing, nullptr, false},
    {"nested 50000 deep", Kind::Broken, false, Fault::None, &DeepFile, true},
    {"over 64 MiB", Kind::Broken, false, Fault::None, &HugeFile, false},
    {"crash store over 64 MiB", Kind::Broken, true, Fault::None, &HugeFile, false},
};

std::string StorePathOf(const StoreCase& c)
{
    return c.crash ? Utility::getCrashInfoPath() : Utility::getConfigPath();
}

// What the store holds at the end of its case: every key of a whole store.
json WholeStoreAfter(const StoreCase& c)
{
    json whole = c.crash ? WholeCrash() : WholeSettings();
    if (c.kind == Kind::Empty)
        whole.erase("version");  // nothing put it into the empty store
    return whole;
}

void RunStoreCase(const StoreCase& c)
{
    const std::string path = StorePathOf(c);
    // The file is planted directly and not through a setter, so the folder of the crash store has
    // to be made here. Leftovers of the case before, the store and its copies, go next.
    Utility::makeDirs(Utility::getLogDir());
    DeleteFileW(AnsiToWide(path).c_str());
    for (const std::string& copy : BrokenCopies(path))
        DeleteFileW(AnsiToWide(copy).c_str());
    const json whole = c.crash ? WholeCrash() : WholeSettings();
    const std::string bytes = c.bytes ? c.bytes() : whole.dump();
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    // The whole stores hold 1 for "debug" and 8 for "PM". A getter that returns -1 has therefore
    // used its default and not the file.
    const char* key = c.crash ? "PM" : "debug";  // an int key of the whole store

    // The counter of bytes read keeps running over the cases, so only its growth during this one
    // is judged.
    const unsigned long long readBefore = JsonFileBytesReadForTesting();
    {
        FaultWhile fault(c.fault, path);
        // The difference of two unsigned tick counts stays right even when the counter wraps round
        // to 0 in between.
        const DWORD start = GetTickCount();
        // For a broken file the first call sets it aside and the other 19 read the new store. For
        // an unreadable one the fault lasts through all 20, so a long wait in each call would
        // break the time limit.
        for (int call = 0; call < 20; ++call)
            EXPECT_EQ(GetInt(c.crash, key, -1), -1) << "call " << call;
        EXPECT_LT(GetTickCount() - start, 3000u) << "20 getters in a row";
        // The setter is tried for unreadable files only. In the other kinds it would succeed and
        // change the file that the checks below expect.
        if (c.kind == Kind::Unreadable)
            EXPECT_FALSE(SetInt(c.crash, key, 2));
    }
    // The limit is 1 MiB, far below the 64 MiB file, so reading that file even once would exceed
    // it.
    EXPECT_LT(JsonFileBytesReadForTesting() - readBefore, 1u << 20) << "no file larger than a store is read";

    const std::vector<std::string> copies = BrokenCopies(path);
    switch (c.kind) {
    case Kind::Unreadable: {
        EXPECT_TRUE(copies.empty());
        EXPECT_EQ(ReadFileBytes(path), bytes) << "the file is left as it is";
        // Readable again: the next setter stores its key at once, every other key kept.
        EXPECT_TRUE(SetInt(c.crash, key, 2));
        // One key differs from the planted document: "debug" goes from 1 to 2, or "PM" from 8 to
        // 2. Had the failed reads been taken for an empty store, the other keys would be gone
        // here.
        json changed = whole;
        changed[key] = 2;
        EXPECT_EQ(StoreDocument(path), changed);
        break;
    }
    case Kind::Broken:
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(FileSize(copies[0]), bytes.size()) << "kept whole";
        // A copy of 1 MiB or more is checked by its size alone. The deep document, at about 100
        // KB, is still compared byte for byte.
        if (bytes.size() < (1u << 20))
            EXPECT_EQ(ReadFileBytes(copies[0]), bytes);
        {
            json fresh = {{"version", "1.22.11071"}};
            if (c.crash)
                fresh["crashPath"] = copies[0];  // the kept file still tells of an unclean end
            EXPECT_EQ(StoreDocument(path), fresh);
        }
        break;
    case Kind::Empty: {
        EXPECT_TRUE(copies.empty());
        EXPECT_EQ(ReadFileBytes(path), bytes) << "getters write nothing";
        // The start-up's first write (its log under "LogPath", the crash check's
        // "crashPath") lands in the empty store.
        const char* logKey = c.crash ? "crashPath" : "LogPath";
        const std::string log = whole[logKey].get<std::string>();
        EXPECT_TRUE(SetString(c.crash, logKey, log));
        // The document holds this one member and no version: a setter adds its own key to an empty
        // object and nothing else.
        EXPECT_EQ(StoreDocument(path), json({{logKey, log}}));
        break;
    }
    }
    // Whatever state the case has reached, storing every member must now lead to the whole store.
    // For an unreadable file this also puts the key changed to 2 back to its first value.
    EXPECT_TRUE(SetEach(c.crash, whole));
    EXPECT_EQ(StoreDocument(path), WholeStoreAfter(c));
}

// Body of the child process of the store cases run in a process of their own.
TEST(StoreChild, DISABLED_RunsOneStoreCase)
{
    char number[16] = {};
    // A result of 0 means the variable isn't set, so a plain run with disabled tests switched on
    // skips this body.
    if (GetEnvironmentVariableA("VELMORA_STORE_CASE", number, sizeof(number)) == 0) {
        GTEST_SKIP() << "started by EveryStoreKeepsWhatItHoldsAndTakesEveryKeyAfterwards only";
    }
    RunStoreCase(kStoreCases[atoi(number)]);
}

TEST_F(SettingsStore, EveryStoreKeepsWhatItHoldsAndTakesEveryKeyAfterwards)
{
    for (size_t i = 0; i < sizeof(kStoreCases) / sizeof(kStoreCases[0]); ++i) {
        const StoreCase& c = kStoreCases[i];
        SCOPED_TRACE(c.name);
        if (!c.inChild) {
            RunStoreCase(c);
            continue;
        }
        PROCESS_INFORMATION child =
            StartStoreChild("StoreChild.DISABLED_RunsOneStoreCase", L"VELMORA_STORE_CASE", std::to_wstring(i));
        ASSERT_NE(child.hProcess, nullptr);
        if (WaitForSingleObject(child.hProcess, 120000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the child did not end";
            TerminateProcess(child.hProcess, 1);
        }
        // Starts as 1 so that a failed query counts as a failed child. A child ended after the
        // two-minute wait is given the same code.
        DWORD code = 1;
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        EXPECT_EQ(code, 0u) << "the child's exit code";
        // Checked here too, as the file (a deep document cannot even be printed here):
        // Wine may lose the code of a crash and report 0.
        const std::string after = ReadFileBytes(StorePathOf(c));
        // A finished case leaves a small document, well under 4096 bytes, while the planted one
        // has about 100000. The size tells the two apart before anything is parsed.
        if (after.size() < 4096u)
            EXPECT_EQ(json::parse(after, nullptr, false), WholeStoreAfter(c));
        else
            ADD_FAILURE() << "the child did not run the case to its end: the store holds " << after.size() << " bytes";
    }
}

TEST_F(SettingsStore, SetterWhoseWriteFailsReportsFailureAndKeepsTheFile)
{
    ASSERT_TRUE(Utility::setValue<int>("debug", 1));
    std::string before = ReadFileBytes(configPath());
    // A folder where this thread's temporary file would go makes the write fail.
    std::string blocker = configPath() + "." + std::to_string(GetCurrentProcessId()) + "." +
                          std::to_string(GetCurrentThreadId()) + ".tmp";
    // The folder's name repeats the pattern of the store's temporary file: store path, process id,
    // thread id, ".tmp". If the store changes that pattern the folder blocks nothing, and the
    // setter must run on this thread.
    ASSERT_TRUE(CreateDirectoryW(AnsiToWide(blocker).c_str(), nullptr));
    EXPECT_FALSE(Utility::setValue<int>("debug", 2));
    // The failed value must not linger in memory either: the getter still gives 1, in step with
    // the file.
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 1);
    EXPECT_EQ(ReadFileBytes(configPath()), before);
    RemoveDirectoryW(AnsiToWide(blocker).c_str());
    EXPECT_TRUE(Utility::setValue<int>("debug", 2));
}

TEST_F(SettingsStore, ValueThatIsNotUtf8IsRefusedWithoutTouchingTheFile)
{
    ASSERT_TRUE(Utility::setValue<std::string>("disname", "ok"));
    std::string before = ReadFileBytes(configPath());
    // The bytes FF and FE don't occur in UTF-8 text, so this can't be stored as a JSON string. The
    // setter has to refuse before it writes anything.
    EXPECT_FALSE(Utility::setValue<std::string>("disname", std::string("\xff\xfe", 2)));
    EXPECT_EQ(ReadFileBytes(configPath()), before);
}

TEST_F(SettingsStore, FileHeldOpenByAnotherProgramIsNotReplacedByANewStore)
{
    ASSERT_TRUE(Utility::setValue<int>("debug", 9));
    // The other program has changed the file, so it must be read, and shares nothing.
    writeConfig("{\"debug\":8,\"version\":\"1.22.11071\"}");
    std::string before = ReadFileBytes(configPath());
    HANDLE held = CreateFileW(AnsiToWide(configPath()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The default is right here, and not 9: the remembered value is out of date, and the new one
    // can't be read while the file is held.
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 0);
    EXPECT_FALSE(Utility::setValue<int>("test", 1));
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(configPath()), before);
    // Once the handle is closed the other program's 8 appears, so the failed calls have neither
    // replaced the file nor left a wrong value behind.
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 8);
}

TEST_F(SettingsStore, UnchangedStoreIsReadWithoutOpeningItsFile)
{
    ASSERT_TRUE(Utility::setValue<int>("debug", 9));
    ASSERT_TRUE(Utility::setCrash<std::string>("CPU", "Test CPU"));
    // With both files held unshared, an attempt to open them would fail and give the defaults. The
    // stored values can thus only come from memory, which is allowed because the files haven't
    // changed since the setters ran.
    std::vector<HANDLE> held;
    for (const std::string& path : {configPath(), crashPath()}) {
        held.push_back(CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 9);
    EXPECT_EQ(Utility::getCrash<std::string>("CPU", ""), "Test CPU");
    for (HANDLE h : held)
        CloseHandle(h);
}

TEST_F(SettingsStore, SetterOfTheStoredValueLeavesTheFileAsItIs)
{
    const Utility::StringPairList history = {{"861234567", "Ada"}};
    ASSERT_TRUE(Utility::setValue<int>("test", 0));
    ASSERT_TRUE(Utility::setValue<Utility::StringPairList>("history", history));
    ASSERT_TRUE(Utility::setCrash<std::string>("OS", "Windows 10 Bulid 19045"));
    // The identities are taken after the first writes. Comparing contents wouldn't do here, as
    // rewriting the same value leaves the same bytes.
    const unsigned long long settings = FileIdentity(configPath());
    const unsigned long long crash = FileIdentity(crashPath());

    EXPECT_TRUE(Utility::setValue<int>("test", 0));
    EXPECT_TRUE(Utility::setValue<Utility::StringPairList>("history", history));
    EXPECT_TRUE(Utility::setCrash<std::string>("OS", "Windows 10 Bulid 19045"));
    EXPECT_EQ(FileIdentity(configPath()), settings) << "a write replaces the file";
    EXPECT_EQ(FileIdentity(crashPath()), crash);

    EXPECT_TRUE(Utility::setValue<int>("test", 1));
    // The counterpart to the checks above: a real change does give the file a new identity.
    // Without this, equal identities would prove nothing.
    EXPECT_NE(FileIdentity(configPath()), settings);
    EXPECT_EQ(Utility::getValue<int>("test", 0), 1);
}

TEST_F(SettingsStore, CrashStoreLiesInTheLogFolderWhichIsCreatedOnFirstWrite)
{
    // The starting condition of the test: the first crash setter below has to make this folder
    // itself. At the end the settings file must still be missing, as the two stores are separate
    // files.
    EXPECT_FALSE(FileExists(appData_ + "/Velmora/log"));
    ASSERT_TRUE(Utility::setCrash<std::string>("CPU", "Test CPU"));
    ASSERT_TRUE(Utility::setCrash<int>("PM", 8));
    ASSERT_TRUE(Utility::setCrash<bool>("isme", true));
    EXPECT_TRUE(FileExists(crashPath()));
    EXPECT_EQ(Utility::getCrash<std::string>("CPU", ""), "Test CPU");
    EXPECT_EQ(Utility::getCrash<int>("PM", 0), 8);
    EXPECT_TRUE(Utility::getCrash<bool>("isme", false));
    EXPECT_FALSE(FileExists(configPath()));
}

TEST_F(SettingsStore, ConcurrentWritersKeepEveryKey)
{
    const int threads = 8;
    const int keysPerThread = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The failure
        // counter is shared by reference, so it is atomic and outlives the threads, which are
        // joined below.
        workers.emplace_back([t, &failures] {
            for (int k = 0; k < keysPerThread; ++k) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
                if (!Utility::setValue<int>(key, t * 1000 + k)) ++failures;
                if (!Utility::setCrash<int>(key, k)) ++failures;
                // The result doesn't matter. The call only mixes reads of one shared key with the
                // writes.
                Utility::getValue<int>("k0_0", 0);
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    json settings = configDocument();
    json crash = json::parse(ReadFileBytes(crashPath()));
    for (int t = 0; t < threads; ++t) {
        for (int k = 0; k < keysPerThread; ++k) {
            std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
            // Thread 3 stores 3007 under "k3_7". With 20 keys per thread the values don't overlap,
            // so a value stored under the wrong key shows up, and a lost one gives -1.
            EXPECT_EQ(settings.value(key, -1), t * 1000 + k) << key;
            EXPECT_EQ(crash.value(key, -1), k) << key;
        }
    }
    std::vector<std::pair<std::wstring, __int64>> files;
    // The crash store exists in the "log" subfolder at this point, yet one file is expected: the
    // listing is taken to cover this folder only, where cfg.json should stand alone.
    Utility::GetAllFile(appData_ + "/Velmora/", files);
    ASSERT_EQ(files.size(), 1u) << "no temporary file is left behind";
}

// Body of the child processes of ConcurrentProcessesKeepEveryKey; does nothing when
// run on its own.
TEST(StoreChild, DISABLED_WritesItsOwnKeys)
{
    char prefix[64] = {};
    if (GetEnvironmentVariableA("VELMORA_STORE_CHILD", prefix, sizeof(prefix)) == 0) {
        GTEST_SKIP() << "started by ConcurrentProcessesKeepEveryKey only";
    }
    // With the prefix "p1_" this stores "p1_0" to "p1_29". The first failed setter ends the test,
    // and the child's exit code reports that to the parent.
    for (int k = 0; k < 30; ++k) {
        ASSERT_TRUE(Utility::setValue<int>(std::string(prefix) + std::to_string(k), k));
    }
}

// Body of the child process of AnotherProcessesWritesAreSeenWholeAndAtOnce: writes
// values of one size one after the other, each large enough to take many writes of
// the file system to store.
TEST(StoreChild, DISABLED_CountsUp)
{
    char count[16] = {};
    if (GetEnvironmentVariableA("VELMORA_STORE_COUNT", count, sizeof(count)) == 0) {
        GTEST_SKIP() << "started by AnotherProcessesWritesAreSeenWholeAndAtOnce only";
    }
    // Counting starts at 1 because the parent has already stored value 0.
    for (int k = 1; k <= atoi(count); ++k) {
        ASSERT_TRUE(Utility::setValue<std::string>("counter", CounterValue(k)));
    }
}

TEST_F(SettingsStore, AnotherProcessesWritesAreSeenWholeAndAtOnce)
{
    const int count = 150;
    // Stored before the child starts, so each read finds a value. An empty default would fail the
    // size check in the loop.
    ASSERT_TRUE(Utility::setValue<std::string>("counter", CounterValue(0)));
    ASSERT_EQ(Utility::getValue<std::string>("counter", ""), CounterValue(0));
    PROCESS_INFORMATION child = StartStoreChild("StoreChild.DISABLED_CountsUp", L"VELMORA_STORE_COUNT",
                                                std::to_wstring(count));
    ASSERT_NE(child.hProcess, nullptr);
    // Each read gives a whole value, never one older than the read before it.
    int last = 0;
    int reads = 0;
    bool ended = false;
    while (!ended) {
        // The child's end is tested before the read, not after it. The last pass therefore reads
        // once the child is gone and has to find its final value, 150. In the other order the loop
        // could end with an older one.
        ended = WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0;
        const std::string value = Utility::getValue<std::string>("counter", "");
        ASSERT_EQ(value.size(), CounterValue(0).size()) << "read " << reads;
        // The text is read as a decimal number in spite of its leading zeros, so "000042 " gives
        // 42. An equal number is fine, as the reader may come round before the next write.
        const int k = atoi(value.c_str());
        ASSERT_GE(k, last) << "read " << reads;
        last = k;
        ++reads;
    }
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(last, count) << "the read after the child's last write sees it";
}

// Starts child processes that each write their own keys ("p<i>_<k>", 30 each) while this
// one writes "parent_<k>" (when asked), and waits for them to end.
void WriteKeysInProcesses(int processes, bool parentWrites)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::vector<PROCESS_INFORMATION> children;
    for (int i = 0; i < processes; ++i) {
        std::wstring prefix = L"p" + std::to_wstring(i) + L"_";
        // Each child gets the environment as it stands at its start, so the variable can be given
        // a new prefix for the next child without disturbing those already running.
        SetEnvironmentVariableW(L"VELMORA_STORE_CHILD", prefix.c_str());
        std::wstring command = L"\"" + std::wstring(self) +
                               L"\" --gtest_filter=StoreChild.DISABLED_WritesItsOwnKeys --gtest_also_run_disabled_tests";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        // No early return: the children already started are still waited for below.
        const BOOL started = StartTestProcess(nullptr, command, FALSE, 0, nullptr, &si, &pi);
        // Fetched straight after the start, before the assertion below can make system calls that
        // overwrite the error code.
        const DWORD error = GetLastError();
        EXPECT_TRUE(started) << "child " << i << ": error " << error;
        if (!started)
            break;
        children.push_back(pi);
    }
    SetEnvironmentVariableW(L"VELMORA_STORE_CHILD", nullptr);
    // Runs while the children are writing, before they are waited for. Moved below the wait, these
    // writes would no longer compete with theirs.
    for (int k = 0; parentWrites && k < 30; ++k) {
        EXPECT_TRUE(Utility::setValue<int>("parent_" + std::to_string(k), k));
    }
    for (auto& pi : children) {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
        // The code starts as 1, so a failed query isn't taken for success. A child still running
        // after two minutes fails both checks.
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

TEST_F(SettingsStore, ConcurrentProcessesKeepEveryKey)
{
    WriteKeysInProcesses(3, true);
    json settings = configDocument();
    for (const std::string prefix : {"p0_", "p1_", "p2_", "parent_"}) {
        for (int k = 0; k < 30; ++k) {
            // The fallback -1 is not a value that was written, so it marks a key lost when one
            // process overwrote another's update.
            EXPECT_EQ(settings.value(prefix + std::to_string(k), -1), k) << prefix << k;
        }
    }
}

// Processes that meet one broken store at about the same time: one of them keeps it
// aside, and every write of all of them lands in the new store.
TEST_F(SettingsStore, ProcessesMeetingABrokenStoreKeepItOnceAndEveryKey)
{
    const std::string broken = "{\"version\":\"1.22.11071\",\"debug\":";
    writeConfig(broken);
    // The parent writes nothing, so the children are the first to meet the broken file. If a late
    // one set aside the new store as well, there would be a second copy, and keys already written
    // would be missing.
    WriteKeysInProcesses(3, false);
    json settings = configDocument();
    for (const std::string prefix : {"p0_", "p1_", "p2_"}) {
        for (int k = 0; k < 30; ++k) {
            EXPECT_EQ(settings.value(prefix + std::to_string(k), -1), k) << prefix << k;
        }
    }
    const std::vector<std::string> copies = BrokenCopies(configPath());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(copies[0]), broken);
}

TEST_F(SettingsStore, SignInSecretsAreStoredProtectedAndReadBackPlain)
{
    for (const char* key : {"token", "adminpsw"}) {
        ASSERT_TRUE(Utility::setValue<std::string>(key, "s3cret-value"));
        EXPECT_EQ(Utility::getValue<std::string>(key, ""), "s3cret-value");
        std::string stored = configDocument()[key].get<std::string>();
        // Searching backwards from position 0 can match at the start only, so the result 0 means
        // that the stored text begins with the marker.
        EXPECT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;
        // Searches the whole file, so the plain text must not turn up under another member either.
        EXPECT_EQ(ReadFileBytes(configPath()).find("s3cret"), std::string::npos);
    }
    // Clearing the token (sign-out) stores the empty text.
    ASSERT_TRUE(Utility::setValue<std::string>("token", ""));
    // With "x" as the default, an empty answer shows that the empty text was stored and read, and
    // not taken for a missing value.
    EXPECT_EQ(Utility::getValue<std::string>("token", "x"), "");
}

TEST_F(SettingsStore, PlainSecretOfAnOlderVersionIsReadAndRewrittenProtected)
{
    writeConfig("{\"version\":\"1.22.11071\",\"token\":\"old-token\",\"disname\":\"me\"}");
    // The getter does the conversion: no setter is called, yet the file read next holds the
    // protected form. The other member has to survive that rewrite.
    EXPECT_EQ(Utility::getValue<std::string>("token", ""), "old-token");
    json document = configDocument();
    EXPECT_EQ(document["token"].get<std::string>().rfind("dpapi:", 0), 0u);
    EXPECT_EQ(document["disname"], "me");
    EXPECT_EQ(Utility::getValue<std::string>("token", ""), "old-token");
}

TEST_F(SettingsStore, DamagedProtectedSecretGivesTheDefault)
{
    // The marker is there but the rest isn't valid protected data. The caller gets its default,
    // not the raw stored text.
    writeConfig("{\"version\":\"1.22.11071\",\"token\":\"dpapi:AAAA\"}");
    EXPECT_EQ(Utility::getValue<std::string>("token", "none"), "none");
}

TEST_F(SettingsStore, CipherKeyIsASettingWithTheBuiltInDefault)
{
    EXPECT_EQ(Utility::getAesKey(), "m3p9z4y2o6h1f3oy");
    ASSERT_TRUE(Utility::setValue<std::string>(Utility::kAesKeySetting, "0123456789abcdef"));
    EXPECT_EQ(Utility::getAesKey(), "0123456789abcdef");
    // Setting the value succeeds, and the getter does the judging: the 16-character key before was
    // used, while this one of 5 characters is passed over for the default.
    ASSERT_TRUE(Utility::setValue<std::string>(Utility::kAesKeySetting, "short"));
    EXPECT_EQ(Utility::getAesKey(), "m3p9z4y2o6h1f3oy");
}

TEST_F(SettingsStore, LoadJsonFileCreatesAMissingFileAndThrowsOnGarbage)
{
    std::string path = appData_ + "/other.json";
    json created = Utility::loadJsonFile(path);
    EXPECT_EQ(created, json({{"version", "1.22.11071"}}));
    EXPECT_TRUE(FileExists(path));
    ASSERT_TRUE(WriteFileBytes(path, "[1,"));
    // Unlike the getters of the stores, this call passes the parse error on to its caller and
    // leaves the damaged file where it is, with no new document in its place.
    EXPECT_ANY_THROW(Utility::loadJsonFile(path));
    EXPECT_EQ(ReadFileBytes(path), "[1,");
}

}  // namespace
