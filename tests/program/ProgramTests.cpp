// Brisvane.exe end to end: its log, its stores, its clean-ups and what the file carries.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <regex>

#include "ProgramHarness.h"

namespace {

// Runs the built program against a throwaway APPDATA folder and judges it from outside: by its
// window, its exit code, and the log, JSON and folder contents on disk. Tests that need an earlier
// run's leftovers plant them before constructing Program, because the start is what reads or
// prunes them. They wait for the login window before looking at files, then close it and check
// what a normal end leaves. The last test starts nothing and parses the executable itself. The
// helpers turn unreadable or absent values into results that fail a comparison instead of
// throwing.
const std::wstring kTitle = L"翠岭星桥登录";


// With exceptions turned off, text that is not valid JSON gives a discarded value, for which
// is_object() is false, so callers test the type and need no try block.
nlohmann::json ReadJson(const std::wstring& path)
{
    return nlohmann::json::parse(ReadAll(path), nullptr, false);
}

// Paths are stored with mixed separators; compare them as the file system would.
std::string Normal(std::string path)
{
    // The cast to unsigned char matters for UTF-8 paths: tolower on a negative char is undefined.
    // "C:/Data/Log" becomes "c:\data\log".
    for (char& c : path)
        c = c == '/' ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return path;
}

// Broken JSON, an absent key and a value that is not a string all come back as "<missing>", which
// then shows in the failure message. A stored string comes back unchanged.
std::string StoredText(const std::wstring& store, const char* key)
{
    const nlohmann::json doc = ReadJson(store);
    // contains() has to come before doc[key]: on a const object, operator[] with an absent key is
    // undefined instead of adding the key.
    if (!doc.is_object() || !doc.contains(key) || !doc[key].is_string())
        return "<missing>";
    return doc[key].get<std::string>();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Program, StartsWithItsLogAndEndsCleanlyWhenTheLoginWindowCloses)
{
    // Declared before the program so that it is destroyed after it: the process has ended by the
    // time its data folder is removed.
    TempFolder appData(L"run");
    Program program(appData.Path());
    const HWND login = program.WaitForLoginWindow();
    ASSERT_NE(login, nullptr) << "no login window";

    // The window: a visible popup with its system menu; the skin draws its caption, so
    // the system's is taken off (its icon is checked in process: Wine does not answer
    // WM_GETICON across processes).
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(login, GWL_STYLE));
    EXPECT_TRUE(style & WS_VISIBLE);
    // WS_CAPTION is two bits (WS_BORDER and WS_DLGFRAME), so the mask is compared as a whole: the
    // result must be 0x80080000, and either caption bit left on fails it.
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_POPUP | WS_SYSMENU));

    const std::wstring logFile = FindLogFile(appData);
    ASSERT_FALSE(logFile.empty()) << "no log/<date>/velmora_info_<time>.log";
    const std::string log = ReadAll(logFile);
    EXPECT_TRUE(Contains(log, "##START_APP##")) << log;
    EXPECT_TRUE(Contains(log, "VERSION:1.22.11071")) << log;
    // "%D{%m/%d/%y %H:%M:%S,%q} [%-5t] [%-5p] %M %m%n "
    const std::regex entry(" ?\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[[^\\]]{5,}\\] \\[(INFO |ERROR)\\] \\S.*");
    // Without a newline find() gives npos, and substr then takes the whole log.
    std::string firstLine = log.substr(0, log.find('\n'));
    // A "\r\n" ending leaves the carriage return on the line. The pattern must match the whole
    // line and its dot does not match "\r", so it has to go first.
    if (!firstLine.empty() && firstLine.back() == '\r')
        firstLine.pop_back();
    // "11/07/22 10:11:12,345 [312  ] [INFO ] Started" would match: the thread field is padded to
    // at least five characters, and INFO carries a space to be as wide as ERROR.
    EXPECT_TRUE(std::regex_match(firstLine, entry)) << firstLine;

    const std::wstring config = DataDir(appData) + L"\\cfg.json";
    const std::wstring crashInfo = DataDir(appData) + L"\\log\\CrashInfo.json";
    EXPECT_EQ(Normal(StoredText(config, "LogPath")), Normal(Narrow(logFile)));
    EXPECT_EQ(Normal(StoredText(crashInfo, "crashPath")), Normal(Narrow(logFile)));

    EXPECT_EQ(program.CloseAndWait(), 0u);
    // Read again after the process has ended, since the earlier copy was taken while the program
    // still ran and cannot hold the stop line.
    const std::string finalLog = ReadAll(logFile);
    EXPECT_TRUE(Contains(finalLog, "##STOP_APP##")) << finalLog;
    EXPECT_FALSE(Contains(finalLog, "previous run ended uncleanly"));
    // This file left on disk is what makes the next start report an unclean exit, so a normal end
    // has to remove it.
    EXPECT_FALSE(Exists(crashInfo));
    EXPECT_EQ(StoredText(config, "LogPath"), "");
}

// Every run gets a file for the stand-in SDK's faults, and a run that left one there fails
// the test that made it. A command shell plays the SDK's part: it appends a fault line to
// the file its environment names, as the stand-in does.
TEST(ProgramHarness, AFaultRecordedInARunFailsTheTest)
{
    TempFolder appData(L"faults");
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring shell = std::wstring(system) + L"\\cmd.exe";
    // Lives outside the block below, so that the path can still be checked once the run is
    // destroyed.
    std::wstring file;
    // The macro expects exactly one non-fatal failure containing the given text. The run sits in
    // its own block because its destructor reports the fault, and that must happen while failures
    // are being intercepted. Waiting for the exit first lets the shell finish writing; the
    // destructor would otherwise end it.
    EXPECT_NONFATAL_FAILURE(
        {
            Program run(appData.Path(), {}, shell,
                        L"/c echo meeting.4(0) on a destroyed service>>\"%BRISVANE_SDK_FAULT_FILE%\"");
            file = run.SdkFaultFile();
            run.WaitForExit();
        },
        "meeting.4(0) on a destroyed service");
    EXPECT_FALSE(file.empty());
    EXPECT_FALSE(Exists(file)) << "the run's fault file is left behind";
}

TEST(Program, LeftoverCrashInformationIsTakenAsAnUncleanExit)
{
    TempFolder appData(L"unclean");
    const std::wstring logDir = DataDir(appData) + L"\\log";
    // CreateDirectoryW makes one level at a time, so the parent comes first.
    ASSERT_TRUE(CreateDirectoryW(DataDir(appData).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(logDir.c_str(), nullptr));
    // As the program writes it: the data folder with "/" separators below it. The log
    // itself is gone, so nothing is uploaded.
    const std::string oldLog = Narrow(appData.Path()) + "/Velmora/log/20221107/velmora_info_20221107101112.log";
    nlohmann::json leftover = {{"version", "1.22.11071"}, {"crashPath", oldLog}, {"name", "-"}};
    ASSERT_TRUE(WriteAll(logDir + L"\\CrashInfo.json", leftover.dump() + "\r\n"));

    Program program(appData.Path());
    ASSERT_NE(program.WaitForLoginWindow(), nullptr);
    const std::wstring logFile = FindLogFile(appData);
    ASSERT_FALSE(logFile.empty());
    const std::string log = ReadAll(logFile);
    EXPECT_TRUE(Contains(log, "previous run ended uncleanly")) << log;
    // Compared without Normal(): the log has to quote the path exactly as it was stored, mixed
    // separators included.
    EXPECT_TRUE(Contains(log, oldLog)) << log;
    // From now on the crash information describes this run.
    EXPECT_EQ(Normal(StoredText(logDir + L"\\CrashInfo.json", "crashPath")), Normal(Narrow(logFile)));

    EXPECT_EQ(program.CloseAndWait(), 0u);
    EXPECT_FALSE(Exists(logDir + L"\\CrashInfo.json"));
}

TEST(Program, StartUpKeepsTheNewestLogFoldersImagesDumpsAndSdkLogs)
{
    TempFolder appData(L"clean");
    const std::wstring data = DataDir(appData);
    const std::wstring logDir = data + L"\\log";
    const std::wstring images = data + L"\\VirtualBg";
    const std::wstring dumps = data + L"\\CrashReporter";
    const std::wstring sdkLogs = appData.Path() + L"\\zoomsdk\\logs";
    // Parents stand before their children in this list, as each call creates a single level.
    for (const std::wstring& folder : {data, logDir, images, dumps, appData.Path() + L"\\zoomsdk", sdkLogs})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Narrow(folder);

    // Eight old log folders: with this run's own folder there are nine, and seven stay.
    for (int day = 1; day <= 8; ++day) {
        const std::wstring folder = logDir + L"\\2020010" + std::to_wstring(day);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteAll(folder + L"\\velmora_info_2020010" + std::to_wstring(day) + L"000000.log", "old\n"));
        // Set after the log file is written, since adding an entry renews the folder's own write
        // time. Ages run from 99 days for 20200101 to 92 for 20200108, so order by name and order
        // by age agree, and the first two folders are the ones to go.
        SetAge(folder, 100 - day);
    }
    for (int i = 0; i < 25; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\bg%02d.jpg", i);
        ASSERT_TRUE(WriteAll(images + name, "jpg"));
        // bg00 is 50 days old and bg24 is 26, so the highest numbers are the newest.
        SetAge(images + name, 50 - i);
    }
    for (int i = 0; i < 3; ++i) {
        const std::wstring dump = dumps + L"\\1.22.11071-2020010" + std::to_wstring(i + 1) + L"-000000.dmp";
        ASSERT_TRUE(WriteAll(dump, "MDMP"));
        // Ages 10, 9 and 8 days: the dump of 20200103 is the newest and the one expected to stay.
        SetAge(dump, 10 - i);
    }
    for (int i = 0; i < 2; ++i) {
        const std::wstring folder = sdkLogs + L"\\session" + std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteAll(folder + L"\\sdk.log", "sdk"));
        SetAge(folder, 10 - i);
    }

    Program program(appData.Path());
    // Nothing below waits for the clean-ups, so they must be finished by the time the login window
    // shows.
    ASSERT_NE(program.WaitForLoginWindow(), nullptr);

    const std::wstring logFile = FindLogFile(appData);
    ASSERT_FALSE(logFile.empty());
    // The path continues after logDir with a separator and the eight-digit date folder; the + 1
    // skips the separator.
    const std::wstring today = logFile.substr(logDir.size() + 1, 8);
    std::vector<std::wstring> expectedLogs = {L"20200103", L"20200104", L"20200105", L"20200106",
                                              L"20200107", L"20200108", today, L"CrashInfo.json"};
    // The vectors are compared element by element, so order counts. Digits sort before letters,
    // which puts CrashInfo.json last; it is there because the program is still running.
    std::sort(expectedLogs.begin(), expectedLogs.end());
    EXPECT_EQ(ListNames(logDir), expectedLogs);

    std::vector<std::wstring> expectedImages;
    // Twenty of the 25 images stay, so bg00 to bg04, the oldest five, are missing from the list.
    for (int i = 5; i < 25; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"bg%02d.jpg", i);
        expectedImages.push_back(name);
    }
    EXPECT_EQ(ListNames(images), expectedImages);
    EXPECT_EQ(ListNames(dumps), std::vector<std::wstring>{L"1.22.11071-20200103-000000.dmp"});
    EXPECT_EQ(ListNames(sdkLogs), std::vector<std::wstring>{L"session1"});

    EXPECT_EQ(program.CloseAndWait(), 0u);
}

namespace {

// Reads the 32-bit value of an exported data symbol straight from the executable file.
bool ReadExportedDword(const std::string& image, const char* symbol, uint32_t* value)
{
    auto at = [&](size_t offset, size_t size) { return offset + size <= image.size(); };
    if (!at(0, sizeof(IMAGE_DOS_HEADER)))
        return false;
    // Headers are copied into locals instead of being read through a cast pointer, because their
    // offsets in the file need not suit the structures' alignment.
    IMAGE_DOS_HEADER dos;
    memcpy(&dos, image.data(), sizeof(dos));
    const size_t nt = static_cast<size_t>(dos.e_lfanew);
    if (!at(nt, sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) + sizeof(WORD)))
        return false;
    IMAGE_FILE_HEADER file;
    // The 4 skips the "PE" signature that stands before the file header.
    memcpy(&file, image.data() + nt + 4, sizeof(file));
    const size_t optional = nt + 4 + sizeof(file);
    WORD magic;
    memcpy(&magic, image.data() + optional, sizeof(magic));
    IMAGE_DATA_DIRECTORY exportDir;
    // The 64-bit and 32-bit optional headers place DataDirectory at different offsets (112 and
    // 96), so the magic read from the file picks the structure, whatever the test program's own
    // bitness.
    if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        IMAGE_OPTIONAL_HEADER64 oh;
        memcpy(&oh, image.data() + optional, sizeof(oh));
        exportDir = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    } else {
        IMAGE_OPTIONAL_HEADER32 oh;
        memcpy(&oh, image.data() + optional, sizeof(oh));
        exportDir = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    }
    // The section table begins where the file says the optional header ends, not at a sizeof,
    // since that header's size can vary.
    const size_t sections = optional + file.SizeOfOptionalHeader;
    // Turns an address relative to the loaded image into a file offset through the section that
    // holds it. With a section at 0x3000 whose data starts at 0x1C00 in the file, 0x3010 becomes
    // 0x1C10. False when no section covers the address.
    auto toOffset = [&](DWORD rva, size_t* offset) {
        for (WORD i = 0; i < file.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            if (!at(sections + i * sizeof(s), sizeof(s)))
                return false;
            memcpy(&s, image.data() + sections + i * sizeof(s), sizeof(s));
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData)) {
                *offset = rva - s.VirtualAddress + s.PointerToRawData;
                return true;
            }
        }
        return false;
    };
    size_t exportOffset;
    if (!exportDir.VirtualAddress || !toOffset(exportDir.VirtualAddress, &exportOffset) ||
        !at(exportOffset, sizeof(IMAGE_EXPORT_DIRECTORY)))
        return false;
    IMAGE_EXPORT_DIRECTORY ed;
    memcpy(&ed, image.data() + exportOffset, sizeof(ed));
    size_t names, ordinals, functions;
    if (!toOffset(ed.AddressOfNames, &names) || !toOffset(ed.AddressOfNameOrdinals, &ordinals) ||
        !toOffset(ed.AddressOfFunctions, &functions))
        return false;
    for (DWORD i = 0; i < ed.NumberOfNames; ++i) {
        DWORD nameRva;
        WORD ordinal;
        memcpy(&nameRva, image.data() + names + i * 4, 4);
        // The name and ordinal tables run in parallel, and the ordinal is a plain index into the
        // address table, with no base to subtract: if name 3 has ordinal 5, its address is read at
        // functions + 20.
        memcpy(&ordinal, image.data() + ordinals + i * 2, 2);
        size_t nameOffset;
        if (!toOffset(nameRva, &nameOffset) || strcmp(image.c_str() + nameOffset, symbol) != 0)
            continue;
        // For exported data the address table entry locates the variable itself, so the four bytes
        // there are its initial value in the file.
        DWORD dataRva;
        memcpy(&dataRva, image.data() + functions + ordinal * 4, 4);
        size_t dataOffset;
        if (!toOffset(dataRva, &dataOffset) || !at(dataOffset, 4))
            return false;
        memcpy(value, image.data() + dataOffset, 4);
        return true;
    }
    return false;
}

}  // namespace

TEST(Program, ExecutableAsksForTheDiscreteGpuAndCarriesItsIcon)
{
    const std::string image = ReadAll(BrisvaneExe());
    ASSERT_FALSE(image.empty());
    // Graphics drivers on machines with two GPUs look for these exports in the executable, and a
    // value of 1 asks for the faster one.
    for (const char* symbol : {"NvOptimusEnablement", "AmdPowerXpressRequestHighPerformance"}) {
        // ReadExportedDword leaves the value alone when it fails, so starting at 0 makes the
        // second check fail too.
        uint32_t value = 0;
        EXPECT_TRUE(ReadExportedDword(image, symbol, &value)) << symbol << " is not exported";
        EXPECT_EQ(value, 1u) << symbol;
    }

    // Mapped as data, the executable runs no code and loads no imports, which is enough for
    // looking up resources. GetProcAddress does not work on such a module, so the exports above
    // are read from the file.
    HMODULE module = LoadLibraryExW(BrisvaneExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Must stop the test here: FindResourceW with a null module would search the test program's
    // own resources.
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(123), RT_GROUP_ICON), nullptr);
    FreeLibrary(module);
}
