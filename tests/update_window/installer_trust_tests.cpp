// The installer trust check on real files: the fake installer unsigned, signed,
// tampered after signing and signed by another certificate, under the right and
// wrong names, with and without an expected signer; and a trusted one started.
#include <gtest/gtest.h>

#include "tests/ui_harness/TempFolder.h"
#include "tests/update_window/UpdateFixture.h"
#include "utils/InstallerTrust.h"
#include "utils/TextFunctions.h"

using installer_trust::Verdict;
using namespace UpdateTest;

namespace {

// An existing file of that name is overwritten, and the path comes back even when the copy fails,
// with the failure recorded.
std::wstring Copy(const UiTest::TempFolder& folder, const wchar_t* fixture, const std::wstring& name)
{
    const std::wstring path = folder.Path() + L"\\" + name;
    EXPECT_TRUE(::CopyFileW(InstallerFixture(fixture).c_str(), path.c_str(), FALSE)) << fixture;
    return path;
}

}  // namespace

// Length is bounded too: the text of 32 digits passes and the one of 33 does not.
TEST(InstallerTrust, VersionTextsThatMayNameAFile)
{
    const struct {
        const char* version;
        bool safe;
    } cases[] = {
        {"1.23.4", true},        {"1.23.4-beta_2", true}, {"A", true},
        {"", false},             {"..\\..\\evil", false}, {"1.2/3", false},
        {"1.2 3", false},        {"1.2:3", false},        {"12345678901234567890123456789012", true},
        {"123456789012345678901234567890123", false},     {"版本", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(c.safe, installer_trust::IsSafeVersionText(c.version));
        // An empty path is how PackagePathFor refuses, and it must refuse exactly the texts that
        // IsSafeVersionText does.
        EXPECT_EQ(c.safe, !installer_trust::PackagePathFor(L"C:\\p\\", c.version).empty());
    }
    EXPECT_EQ(L"C:\\p\\updater_1.2.exe", installer_trust::PackagePathFor(L"C:\\p", "1.2"));
}

// The cases share one folder and their copies stay in it, so the fixtures go under other names and
// the good package stays untouched for the rows that reuse it.
TEST(InstallerTrust, OnlyTheAnnouncedVersionsSignedPackagePasses)
{
    UiTest::TempFolder folder;
    const std::wstring packages = folder.Path() + L"\\";
    const std::wstring good = Copy(folder, L"signed.exe", L"updater_1.23.4.exe");
    const std::wstring subject = Utf8ToWide(FixtureText(L"signer.txt"));
    const std::string thumbprint = FixtureText(L"thumbprint.txt");
    // Twenty bytes in hex. A stray line end in the fixture file would show here, before it could
    // spoil the pairs below.
    ASSERT_EQ(40u, thumbprint.size());
    // The thumbprint as a certificate viewer shows it: lower case, in pairs.
    std::wstring spaced;
    // "AB12" turns into "ab 12 ", trailing blank included, so the 40 digits become 60 characters
    // and the check has to match them regardless of blanks and case.
    for (size_t i = 0; i < thumbprint.size(); i += 2)
        spaced += Utf8ToWide(thumbprint.substr(i, 2)) + L" ";
    for (wchar_t& c : spaced)
        c = static_cast<wchar_t>(towlower(c));

    // The wrong-name rows use the properly signed fixture, so only the name can fail them. The
    // unfit version goes with the good package, so there the version text alone decides.
    const struct {
        const char* name;
        const wchar_t* fixture;  // null: the good package itself
        const wchar_t* fileName;
        const char* version;
        std::wstring signer;
        Verdict expected;
    } cases[] = {
        {"signed", nullptr, nullptr, "1.23.4", L"", Verdict::Trusted},
        {"signed, its subject's name pinned", nullptr, nullptr, "1.23.4", subject, Verdict::Trusted},
        {"signed, its thumbprint pinned", nullptr, nullptr, "1.23.4", spaced, Verdict::Trusted},
        {"signed, another signer pinned", nullptr, nullptr, "1.23.4", L"Someone Else", Verdict::WrongSigner},
        {"unsigned", L"unsigned.exe", L"updater_1.23.5.exe", "1.23.5", L"", Verdict::NotSigned},
        {"tampered", L"tampered.exe", L"updater_1.23.6.exe", "1.23.6", L"", Verdict::BadSignature},
        {"another signer, no pin", L"other.exe", L"updater_1.23.7.exe", "1.23.7", L"", Verdict::Trusted},
        {"another signer, pinned", L"other.exe", L"updater_1.23.7.exe", "1.23.7", subject, Verdict::WrongSigner},
        {"another version's name", L"signed.exe", L"updater_1.23.8.exe", "1.23.9", L"", Verdict::WrongFile},
        {"not an updater name", L"signed.exe", L"setup.exe", "1.23.4", L"", Verdict::WrongFile},
        {"a version unfit for a name", nullptr, nullptr, "..\\1.23.4", L"", Verdict::BadVersion},
        {"missing", nullptr, L"updater_9.9.exe", "9.9", L"", Verdict::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = good;
        // No file name means the good package, a name with a fixture makes a copy, and a name
        // alone is a path where nothing was put, which is the missing case.
        if (c.fileName)
            path = c.fixture ? Copy(folder, c.fixture, c.fileName) : packages + c.fileName;
        // Compared as int so that a failure prints plain numbers; the message repeats the check
        // for its text, but only when the comparison fails.
        EXPECT_EQ(static_cast<int>(c.expected),
                  static_cast<int>(installer_trust::CheckInstaller(path, packages, c.version, c.signer)))
            << installer_trust::Describe(installer_trust::CheckInstaller(path, packages, c.version, c.signer));
    }
    // A path that leads out of the folder and back is the same file.
    EXPECT_EQ(Verdict::Trusted, installer_trust::CheckInstaller(folder.Path() + L"\\x\\..\\updater_1.23.4.exe",
                                                                packages, "1.23.4", L""));

    installer_trust::Signer signer;
    ASSERT_TRUE(installer_trust::ReadSigner(good, &signer));
    // The name and the thumbprint must equal the fixture texts whole, while the full subject may
    // hold other parts around its CN.
    EXPECT_EQ(subject, signer.commonName);
    EXPECT_EQ(thumbprint, signer.thumbprint);
    EXPECT_NE(std::wstring::npos, signer.subject.find(L"CN=Velmora Test Signer"));
}

TEST(InstallerTrust, ATrustedInstallerStartsWithItsQuotedPathAndARefusedOneNever)
{
    UiTest::TempFolder folder;
    const std::wstring packages = folder.Path() + L"\\";
    const std::wstring good = Copy(folder, L"signed.exe", L"updater_1.23.4.exe");
    const installer_trust::Launch launch = installer_trust::LaunchInstaller(good, packages, "1.23.4", L"", SW_SHOW);
    ASSERT_EQ(Verdict::Trusted, launch.verdict);
    ASSERT_TRUE(launch.started) << launch.error;
    // The quotes are checked twice: here in the command line the launch reports, and below in the
    // one the new process wrote into its marker.
    EXPECT_EQ(L"\"" + good + L"\"", launch.commandLine);
    std::wstring commandLine;
    ASSERT_TRUE(WaitForMarker(good, &commandLine));
    EXPECT_EQ(L"\"" + good + L"\"", commandLine);

    // A version of its own gives this package its own marker name, so the marker left by the first
    // run cannot be taken for this one's.
    const std::wstring unsigned_ = Copy(folder, L"unsigned.exe", L"updater_1.23.5.exe");
    const installer_trust::Launch refused =
        installer_trust::LaunchInstaller(unsigned_, packages, "1.23.5", L"", SW_SHOW);
    EXPECT_EQ(Verdict::NotSigned, refused.verdict);
    EXPECT_FALSE(refused.started);
    EXPECT_FALSE(FileExists(unsigned_ + L".ran"));
}
