#pragma once
// Whether a downloaded update installer may run, and running it.
//
// An installer runs only when it is the package of the announced version, stored as
// "updater_<version>.exe" in the packages folder, and its Authenticode signature
// verifies (WinVerifyTrust). When an expected signer is configured (the setting
// "UpdateSigner": a certificate subject, or the SHA-1 thumbprint in hexadecimal), the
// certificate that signed the file must match it as well. Any thread; no state.
#include <windows.h>

#include <string>

namespace installer_trust {

enum class Verdict {
    Trusted,
    BadVersion,    // the version text is not one a file name may carry
    WrongFile,     // not the announced version's package in the packages folder
    Missing,       // the file cannot be opened
    NotSigned,     // no Authenticode signature
    BadSignature,  // the signature does not verify (tampered, expired, untrusted...)
    WrongSigner,   // signed, but not by the expected signer
};

// A version text that may become part of a file name: 1 to 32 characters of
// 0-9, A-Z, a-z, '.', '_' and '-'.
bool IsSafeVersionText(const std::string& version);

// "<packages folder>updater_<version>.exe"; empty for a version that is not safe.
std::wstring PackagePathFor(const std::wstring& packagesFolder, const std::string& version);

// The certificate that signed a file, as far as it could be read.
struct Signer {
    std::wstring subject;     // the full subject ("CN=..., O=...")
    std::wstring commonName;  // its simple display name
    std::string thumbprint;   // SHA-1 of the certificate, upper-case hexadecimal
};

// Whether `signer` is the one `expected` names: its thumbprint (hexadecimal, spaces
// and colons ignored, any case), its full subject or its common name (any case).
// An empty expectation matches every signer.
bool SignerMatches(const Signer& signer, const std::wstring& expected);

// The signing certificate of a signed file; false when none can be read.
bool ReadSigner(const std::wstring& path, Signer* signer);

// Checks `path` as the installer of `version`: its name, its signature and (when
// `expectedSigner` is not empty) its signer. `path` must be
// PackagePathFor(packagesFolder, version), compared without regard to case and to
// the kind of slashes.
Verdict CheckInstaller(const std::wstring& path, const std::wstring& packagesFolder, const std::string& version,
                       const std::wstring& expectedSigner);

// A short English description of a verdict, for the log.
const wchar_t* Describe(Verdict verdict);

// The result of LaunchInstaller.
struct Launch {
    Verdict verdict = Verdict::Missing;
    bool started = false;    // CreateProcessW succeeded
    DWORD error = 0;         // GetLastError of a failed start
    std::wstring commandLine;  // what the process was given
};

// Checks the installer as CheckInstaller does while holding it open against writes,
// then starts it with CreateProcessW: the path as the application name, the quoted
// path as the command line, shown with `showCommand`; no waiting. The file cannot be
// swapped between the check and the start.
Launch LaunchInstaller(const std::wstring& path, const std::wstring& packagesFolder, const std::string& version,
                       const std::wstring& expectedSigner, WORD showCommand);

}  // namespace installer_trust
