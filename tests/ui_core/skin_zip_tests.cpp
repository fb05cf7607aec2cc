// Skin archive reader on archives the tests build: sources, lookup, extraction
// and every kind of damage.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/ui_harness/ZipFixture.h"
#include "tests/ui_harness/TempFolder.h"
#include "ui_framework/core/SkinZip.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Closes the handle on every way out of a test, including a failed ASSERT, and accepts null so
// that a failed open can be wrapped before it is checked. Tests declare it after the archive
// string or temporary folder, so it closes while those still exist. A copy would close the same
// handle twice.
struct ZipCloser {
    SkinZipHandle* h;
    ~ZipCloser() {
        if (h) CloseSkinZip(h);
    }
};

// Returns null on failure; the reason is then in SkinZipLastError. The archive string must stay
// alive and unchanged while the handle is used.
SkinZipHandle* OpenMemory(const std::string& archive) {
    return OpenSkinZip(archive.data(), static_cast<unsigned int>(archive.size()), ZIP_MEMORY);
}

// Extracts the entry into a buffer of its own size; returns the result code.
DWORD ReadEntry(SkinZipHandle* zip, const wchar_t* name, std::string* out) {
    int index = -1;
    SkinZipEntry entry;
    DWORD res = FindSkinZipItem(zip, name, true, &index, &entry);
    // Entry and index are used only after ZR_OK; any other lookup code goes straight to the
    // caller.
    if (res != ZR_OK) return res;
    out->assign(entry.uncompressedSize, '\0');
    // An empty entry passes null with size 0 instead of the address of a character that does not
    // exist.
    res = ExtractSkinZipItem(zip, index, out->empty() ? nullptr : &(*out)[0], entry.uncompressedSize, ZIP_MEMORY);
    // A buffer of exactly the entry's size is full before the reader reports the end, so ZR_MORE
    // here means that all bytes have arrived. Error codes pass through unchanged.
    return res == ZR_MORE ? ZR_OK : res;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened gives an empty string, so callers must compare with non-empty
    // contents to notice a missing file.
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
    CloseHandle(f);
    return out;
}

}  // namespace

TEST(SkinZip, StoredAndDeflatedEntriesGiveTheSameBytes) {
    std::string data = SampleBytes(50000, 7);
    // The same bytes go in twice, by method 0 (stored) and method 8 (deflated), so both reading
    // paths are held to one expected result.
    std::string archive = ZipFixture().Add("res/a.bin", data, 0).Add("res/b.bin", data, 8).Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    std::string stored, deflated;
    EXPECT_EQ(ReadEntry(zip.h, L"res/a.bin", &stored), ZR_OK);
    EXPECT_EQ(ReadEntry(zip.h, L"res/b.bin", &deflated), ZR_OK);
    EXPECT_EQ(stored, data);
    EXPECT_EQ(deflated, data);
}

TEST(SkinZip, EntryOfUnknownMethodFailsCleanly) {
    std::string archive = ZipFixture().Add("odd.bin", "payload", 12).Add("ok.txt", "fine").Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    int index = -1;
    SkinZipEntry entry;
    // The lookup already refuses the entry, so the extraction below names index 0 directly instead
    // of using a found index.
    EXPECT_EQ(FindSkinZipItem(zip.h, L"odd.bin", true, &index, &entry), ZR_CORRUPT);
    char buf[16];
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 0, buf, sizeof(buf), ZIP_MEMORY), ZR_FLATE);
    std::string ok;
    // One unreadable entry must not affect the others in the same archive.
    EXPECT_EQ(ReadEntry(zip.h, L"ok.txt", &ok), ZR_OK);
    EXPECT_EQ(ok, "fine");
}

TEST(SkinZip, ArchiveBehindAStubOpensAndExtracts) {
    ZipFixture f;
    // The archive begins 3,000 bytes into the buffer, so the reader cannot take the start of the
    // buffer as the base of its offsets.
    f.stub = std::string(3000, 'M');
    // One entry uses the default method and one is stored, so the shifted position is checked for
    // two entries at different places.
    f.Add("skin/login.xml", "<Window/>").Add("res/x.png", SampleBytes(9000, 2), 0);
    std::string archive = f.Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    std::string a, b;
    EXPECT_EQ(ReadEntry(zip.h, L"skin/login.xml", &a), ZR_OK);
    EXPECT_EQ(a, "<Window/>");
    EXPECT_EQ(ReadEntry(zip.h, L"res/x.png", &b), ZR_OK);
    EXPECT_EQ(b, SampleBytes(9000, 2));
}

TEST(SkinZip, EndRecordIsFoundBehindALongCommentButNotOutOfReach) {
    ZipFixture f;
    f.Add("a.txt", "alpha");
    // The end record takes 22 bytes without its comment, so it starts 65,022 bytes before the end
    // here and can still be found by searching backwards.
    f.comment = std::string(65000, 'c');
    std::string archive = f.Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    std::string a;
    EXPECT_EQ(ReadEntry(zip.h, L"a.txt", &a), ZR_OK);
    EXPECT_EQ(a, "alpha");

    f.comment = std::string(65535, 'c');  // the end record now starts 65,557 bytes before the end
    std::string outOfReach = f.Build();
    EXPECT_EQ(OpenMemory(outOfReach), nullptr);
    // The code is -1 stored in an unsigned DWORD, hence the cast.
    EXPECT_EQ(SkinZipLastError, static_cast<DWORD>(-1));
}

TEST(SkinZip, MultiDiskArchivesAreRefused) {
    // The first three rows set the disk numbers. The last leaves both at 0 and makes only the
    // entry count of this disk differ from the total, which must be refused as well.
    struct Case {
        uint16_t thisDisk, centralDisk;
        int delta;
    } cases[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        ZipFixture f;
        f.Add("a.txt", "alpha");
        f.thisDisk = c.thisDisk;
        f.centralDisk = c.centralDisk;
        f.entriesOnDiskDelta = c.delta;
        std::string archive = f.Build();
        EXPECT_EQ(OpenMemory(archive), nullptr) << c.thisDisk << "," << c.centralDisk << "," << c.delta;
        EXPECT_EQ(SkinZipLastError, static_cast<DWORD>(-103));
    }
}

TEST(SkinZip, BadCrcIsReportedByMemoryAndFileExtraction) {
    ZipFixture f;
    f.Add("deflated.txt", SampleBytes(20000, 3));
    f.Add("stored.txt", SampleBytes(300, 4), 0);
    // Both entries keep their data and get a wrong checksum, so nothing but the CRC comparison can
    // reject them.
    f.entries[0].corruptCrc = true;
    f.entries[1].corruptCrc = true;
    std::string archive = f.Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    std::string out;
    // ReadEntry extracts in a single call with a buffer of exact size, so the CRC has to be
    // checked as the last byte is delivered, not on a later call.
    EXPECT_EQ(ReadEntry(zip.h, L"deflated.txt", &out), ZR_FLATE);
    EXPECT_EQ(ReadEntry(zip.h, L"stored.txt", &out), ZR_FLATE);

    TempFolder dir;
    std::wstring target = dir.Path() + L"\\out.txt";
    // The same damage gets another code when the target is a file: ZR_WRITE instead of ZR_FLATE.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 0, const_cast<wchar_t*>(target.c_str()), 0, ZIP_FILENAME), ZR_WRITE);
}

TEST(SkinZip, DataShorterThanDeclaredIsAnError) {
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        ZipFixture f;
        f.Add("short.txt", SampleBytes(1000, 5), method);
        // The entry claims 1,500 bytes but holds 1,000. Extraction runs out of data before the
        // buffer is full and must report that, not return a partly filled buffer as success.
        f.entries[0].declaredSizeDelta = 500;
        std::string archive = f.Build();
        ZipCloser zip{OpenMemory(archive)};
        ASSERT_NE(zip.h, nullptr);
        std::string out;
        EXPECT_EQ(ReadEntry(zip.h, L"short.txt", &out), ZR_FLATE) << method;
    }
}

TEST(SkinZip, NamesMatchWithoutCaseAndWithEitherSeparator) {
    // One name is stored with a slash and the other with a backslash, so separators must be evened
    // out in the stored names as well as in the request.
    std::string archive = ZipFixture().Add("skin/login_ui.xml", "<Window/>").Add("res\\icon.png", "png").Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    struct Case {
        const wchar_t* name;
        bool ignoreCase;
        int expectIndex;
    } cases[] = {
        {L"skin/login_ui.xml", false, 0}, {L"SKIN\\LOGIN_UI.XML", true, 0}, {L"Skin/Login_UI.xml", true, 0},
        {L"SKIN\\LOGIN_UI.XML", false, -1}, {L"skin\\login_ui.xml", false, 0}, {L"res/icon.png", false, 1},
        {L"RES/ICON.PNG", true, 1},        {L"skin/missing.xml", true, -1},
    };
    for (const Case& c : cases) {
        // Starts at 7, which no row expects, so a result of -1 proves that a failed lookup sets
        // the index itself.
        int index = 7;
        SkinZipEntry entry;
        DWORD res = FindSkinZipItem(zip.h, c.name, c.ignoreCase, &index, &entry);
        EXPECT_EQ(index, c.expectIndex) << c.name;
        EXPECT_EQ(res, c.expectIndex >= 0 ? ZR_OK : ZR_NOTFOUND) << c.name;
        // The entry is marked too: after a miss its index is -1, so it cannot be mistaken for the
        // first entry.
        if (c.expectIndex < 0) EXPECT_EQ(entry.index, -1);
    }
    int index;
    SkinZipEntry entry;
    // A request longer than any name the reader can match must end as not found, and the next
    // lookup on the same handle must still work.
    std::wstring tooLong(300, L'a');
    EXPECT_EQ(FindSkinZipItem(zip.h, tooLong.c_str(), true, &index, &entry), ZR_NOTFOUND);
    EXPECT_EQ(FindSkinZipItem(zip.h, L"skin/login_ui.xml", true, &index, &entry), ZR_OK);
    EXPECT_STREQ(entry.name, L"skin/login_ui.xml");
    EXPECT_EQ(entry.uncompressedSize, 9u);
}

TEST(SkinZip, NamesUpTo255CharactersAreFoundAndLongerOnesAreNot) {
    std::string name255(255, 'n'), name400(400, 'm');
    std::string archive = ZipFixture().Add(name255, "x").Add(name400, "y").Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    int index = -1;
    SkinZipEntry entry;
    // Asks in capitals for a name stored in small letters; the entry then returns the stored
    // spelling at its full length of 255.
    EXPECT_EQ(FindSkinZipItem(zip.h, std::wstring(255, L'N').c_str(), true, &index, &entry), ZR_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(std::wstring(entry.name), std::wstring(255, L'n'));
    EXPECT_EQ(FindSkinZipItem(zip.h, std::wstring(400, L'm').c_str(), true, &index, &entry), ZR_NOTFOUND);
    char buf[1];
    // The entry with the 400-character name cannot be found by name but can still be read by
    // index. Its single byte fills the buffer, so the result is ZR_MORE.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 1, buf, 1, ZIP_MEMORY), ZR_MORE);
    EXPECT_EQ(buf[0], 'y');
}

TEST(SkinZip, MemoryExtractionReportsMoreUntilTheEntryEnds) {
    std::string data = SampleBytes(100, 9);
    std::string archive = ZipFixture().Add("hundred.bin", data).Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    char buf[100];
    // Delivering the last byte still returns ZR_MORE. Only the following call, which has nothing
    // left to deliver, returns ZR_OK.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 0, buf, sizeof(buf), ZIP_MEMORY), ZR_MORE);
    EXPECT_EQ(std::string(buf, sizeof(buf)), data);
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 0, buf, sizeof(buf), ZIP_MEMORY), ZR_OK);

    // In small pieces.
    std::string pieces;
    DWORD res;
    // The ZR_OK above ended the previous pass, so this one starts again at the first byte.
    // Fourteen calls give 98 bytes, the fifteenth gives the last 2 and still returns ZR_MORE, and
    // the sixteenth returns ZR_OK.
    while ((res = ExtractSkinZipItem(zip.h, 0, buf, 7, ZIP_MEMORY)) == ZR_MORE) {
        // The result code does not tell how many bytes were written, so the length is worked out
        // from the known total: after 98 bytes only 2 of the 7 are taken.
        pieces.append(buf, 7 < 100 - pieces.size() ? 7 : 100 - pieces.size());
    }
    EXPECT_EQ(res, ZR_OK);
    EXPECT_EQ(pieces, data);
}

TEST(SkinZip, HandleChecksAndBadArguments) {
    char buf[4];
    int index;
    SkinZipEntry entry;
    EXPECT_EQ(CloseSkinZip(nullptr), ZR_ARGS);
    EXPECT_EQ(FindSkinZipItem(nullptr, L"x", true, &index, &entry), ZR_ARGS);
    // A handle built by hand with 2 in its first field. It must be turned away with ZR_NOTMMAP,
    // without use of the null pointer beside it.
    SkinZipHandle wrongKind{2, nullptr};
    EXPECT_EQ(ExtractSkinZipItem(&wrongKind, 0, buf, 4, ZIP_MEMORY), ZR_NOTMMAP);
    // The value 9 is not an accepted kind of source, so the open fails before the data matters.
    EXPECT_EQ(OpenSkinZip("x", 1, 9), nullptr);
    EXPECT_EQ(SkinZipLastError, ZR_ARGS);
    EXPECT_EQ(OpenSkinZip(L"Z:\\no\\such\\file.zip", 0, ZIP_FILENAME), nullptr);
    EXPECT_EQ(SkinZipLastError, ZR_NOFILE);

    std::string archive = ZipFixture().Add("a.txt", "alpha").Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    // With one entry only index 0 exists; this is the first index past the end, and the next line
    // tries the one below zero.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 1, buf, 4, ZIP_MEMORY), ZR_ARGS);
    EXPECT_EQ(ExtractSkinZipItem(zip.h, -1, buf, 4, ZIP_MEMORY), ZR_ARGS);
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 0, buf, 4, 7), ZR_ARGS);
}

TEST(SkinZip, OpensFromAFileNameAndAFileHandle) {
    TempFolder dir;
    ZipFixture f;
    // A prefix of 10 bytes makes sure that archives read from a file also cope with a start other
    // than offset 0.
    f.stub = "stub-bytes";
    f.Add("skin/a.xml", "<Window size=\"1,2\"/>");
    std::string archive = f.Build();
    std::wstring path = dir.Write(L"skin.zip", archive);

    ZipCloser byName{OpenSkinZip(path.c_str(), 0, ZIP_FILENAME)};
    ASSERT_NE(byName.h, nullptr);
    std::string a;
    EXPECT_EQ(ReadEntry(byName.h, L"skin/a.xml", &a), ZR_OK);
    EXPECT_EQ(a, "<Window size=\"1,2\"/>");

    // FILE_SHARE_READ matters because the reader opened by name is still alive and has the same
    // file in use.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ZipCloser byHandle{OpenSkinZip(file, 0, ZIP_HANDLE)};
    // Closing before the ASSERT also means that the handle is not left open when the check fails.
    CloseHandle(file);  // the reader keeps its own duplicate
    ASSERT_NE(byHandle.h, nullptr);
    std::string b;
    EXPECT_EQ(ReadEntry(byHandle.h, L"SKIN/A.XML", &b), ZR_OK);
    EXPECT_EQ(b, a);
}

TEST(SkinZip, ExtractsToFilesAndKeepsArchiveFoldersBelowTheBase) {
    TempFolder dir;
    ZipFixture f;
    f.Add("res/", "", 0);
    f.entries.back().externalAttributes = 0x10;
    f.Add("res/deep/file.txt", "contents");
    f.Add("../escape/", "", 0);
    f.entries.back().externalAttributes = 0x10;
    std::string archive = f.Build();

    WCHAR old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    // The reader takes the current directory at the time of opening as the base for relative
    // targets, so the change has to come before OpenMemory.
    SetCurrentDirectoryW(dir.Path().c_str());
    ZipCloser zip{OpenMemory(archive)};
    // The current directory belongs to the whole process. It is put back before the ASSERT, so a
    // failed open cannot leave later tests in the temporary folder.
    SetCurrentDirectoryW(old);
    ASSERT_NE(zip.h, nullptr);

    // For a folder entry the given target name is not used: the folder is created below the base
    // under its name in the archive.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 0, const_cast<wchar_t*>(L"ignored"), 0, ZIP_FILENAME), ZR_OK);
    EXPECT_NE(GetFileAttributesW((dir.Path() + L"\\res").c_str()), INVALID_FILE_ATTRIBUTES);
    // The relative target is resolved against the base remembered at opening, although the current
    // directory has changed back since, and the folders out and deep are created on the way.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 1, const_cast<wchar_t*>(L"out/deep/file.txt"), 0, ZIP_FILENAME), ZR_OK);
    EXPECT_EQ(ReadFileBytes(dir.Path() + L"\\out\\deep\\file.txt"), "contents");
    // A folder name that climbs out with ".." is refused, and the next check confirms that nothing
    // appeared beside the base.
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 2, const_cast<wchar_t*>(L"x"), 0, ZIP_FILENAME), ZR_NOFILE);
    EXPECT_EQ(GetFileAttributesW((dir.Path() + L"\\..\\escape").c_str()), INVALID_FILE_ATTRIBUTES);

    // Into an open handle.
    std::wstring target = dir.Path() + L"\\by_handle.txt";
    HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExtractSkinZipItem(zip.h, 1, out, 0, ZIP_HANDLE), ZR_OK);
    // Extraction leaves the caller's handle open. It was created with share mode 0, so it must be
    // closed before ReadFileBytes can open the file.
    CloseHandle(out);
    EXPECT_EQ(ReadFileBytes(target), "contents");
}

TEST(SkinZip, UnixTimesOfTheLocalExtraFieldReplaceTheDosTime) {
    ZipFixture f;
    f.Add("t.txt", "time");
    // "UT", 5 bytes: flags (modification only), 2001-09-09 01:46:40 UTC.
    uint32_t t = 1000000000;
    // The explicit length 5 is needed because the literal contains a zero byte, where a plain
    // conversion would stop. One flag byte and the four bytes of t make up the 5 bytes that the
    // header announces.
    f.entries[0].localExtra = std::string("UT\x05\x00\x01", 5) + std::string(reinterpret_cast<const char*>(&t), 4);
    std::string archive = f.Build();
    ZipCloser zip{OpenMemory(archive)};
    ASSERT_NE(zip.h, nullptr);
    int index;
    SkinZipEntry entry;
    ASSERT_EQ(FindSkinZipItem(zip.h, L"t.txt", false, &index, &entry), ZR_OK);
    SYSTEMTIME st;
    FileTimeToSystemTime(&entry.mtime, &st);
    EXPECT_EQ(st.wYear, 2001);
    EXPECT_EQ(st.wMonth, 9);
    EXPECT_EQ(st.wDay, 9);
    // The stored time is UTC and must come back as UTC; a shift to local time would show up in the
    // hour.
    EXPECT_EQ(st.wHour, 1);
    FileTimeToSystemTime(&entry.atime, &st);
    EXPECT_EQ(st.wYear, 2025);  // the DOS time of the fixture
}

// Every truncation and many random corruptions of a small archive: each open
// either fails or yields entries that read or fail; nothing crashes or hangs.
TEST(SkinZip, DamagedArchivesNeverCrashOrHang) {
    ZipFixture f;
    f.Add("skin/a.xml", "<Window size=\"400,300\"><Button name=\"ok\"/></Window>");
    f.Add("res/b.bin", SampleBytes(3000, 11));
    f.Add("res/c.bin", SampleBytes(200, 12), 0);
    f.comment = "comment";
    const std::string good = f.Build();

    // Exercises one archive in both ways, by name and by index. Result codes are ignored, as
    // damaged data may fail or succeed; only a crash or an endless loop counts.
    auto exercise = [](const std::string& archive) {
        SkinZipHandle* zip = OpenMemory(archive);
        if (!zip) return;
        for (const wchar_t* name : {L"skin/a.xml", L"res/b.bin", L"res/c.bin"}) {
            std::string out;
            ReadEntry(zip, name, &out);
        }
        char buf[64];
        // Index 3 is past the three entries of the sound archive, so the range check is exercised
        // too.
        for (int i = 0; i < 4; ++i) {
            // Sound data needs few calls, 47 full or partial buffers for the 3,000-byte entry.
            // Reaching 100,000 means that the reader keeps returning ZR_MORE without coming to an
            // end.
            int guard = 0;
            while (ExtractSkinZipItem(zip, i, buf, sizeof(buf), ZIP_MEMORY) == ZR_MORE && ++guard < 100000) {
            }
            ASSERT_LT(guard, 100000);
        }
        CloseSkinZip(zip);
    };
    for (size_t cut = 0; cut < good.size(); ++cut) exercise(good.substr(0, cut));
    uint32_t x = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string bad = good;
        // Changes one to four bytes: round 6 gives 1 + 6 % 4 = 3. The fixed start value of x makes
        // each round repeatable.
        for (int k = 0; k < 1 + round % 4; ++k) {
            x = x * 1103515245u + 12345u;
            size_t at = (x >> 8) % bad.size();
            x = x * 1103515245u + 12345u;
            // Takes bits 16 to 23, so any byte value can occur. The generator was stepped again
            // first, so the value does not come from the same number as the position.
            bad[at] = static_cast<char>(x >> 16);
        }
        exercise(bad);
    }
}
