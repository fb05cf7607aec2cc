// Installer trust: the checks a downloaded update installer passes before it runs
// (name, Authenticode signature, expected signer) and its start. Stateless; any
// thread. WinVerifyTrust runs without user interface and without network look-ups.
#include "utils/InstallerTrust.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace installer_trust {

namespace {

// Owns one handle and closes it at the end of the scope. Both INVALID_HANDLE_VALUE, which
// CreateFileW gives on failure, and null count as no handle, so the class serves files and process
// handles alike.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle()
    {
        if (valid())
            ::CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Owns one reference to a certificate context and frees it at the end of the scope; null is
// allowed and freed as nothing.
class Certificate {
public:
    explicit Certificate(PCCERT_CONTEXT context) : m_context(context) {}
    ~Certificate()
    {
        if (m_context)
            ::CertFreeCertificateContext(m_context);
    }
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;
    PCCERT_CONTEXT get() const { return m_context; }

private:
    PCCERT_CONTEXT m_context;
};

// Absolute form of a path, with "." and ".." resolved as text; the file need not exist. Empty for
// an empty path or when the system call fails.
std::wstring FullPath(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    // Asked without a buffer, the call returns the size including the terminator; with a buffer it
    // returns the length without it. For "C:\a.exe" that is 9, then 8, so a second result not
    // below the buffer size means the path did not fit.
    DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return std::wstring();
    std::wstring full(length, L'\0');
    length = ::GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
    if (length == 0 || length >= full.size())
        return std::wstring();
    full.resize(length);
    return full;
}

// Slashes made one kind and letters one case, for comparing two paths of this machine.
std::wstring Comparable(const std::wstring& path)
{
    std::wstring text = FullPath(path);
    for (wchar_t& c : text) {
        if (c == L'/')
            c = L'\\';
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

// Changes case one character at a time, so the length stays the same; SignerMatches uses it on
// both sides of a comparison.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring Trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

// Hexadecimal digits only, upper case; empty when anything but digits, blanks and
// colons is in the text.
std::string HexOnly(const std::wstring& text)
{
    // "ab:CD 12" gives "ABCD12". A single other character empties the whole result, so a signer's
    // name is never reduced to the hexadecimal letters it happens to contain.
    std::string hex;
    for (wchar_t c : text) {
        if (c == L' ' || c == L':')
            continue;
        if (!std::iswxdigit(c))
            return std::string();
        hex.push_back(static_cast<char>(std::towupper(c)));
    }
    return hex;
}

// One name of the certificate, in the form chosen by `type`. The length the system reports counts
// the terminator, so 1 means an empty name, and the last character is cut off after the second
// call.
std::wstring NameOf(PCCERT_CONTEXT cert, DWORD type)
{
    DWORD length = ::CertGetNameStringW(cert, type, 0, nullptr, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring name(length, L'\0');
    length = ::CertGetNameStringW(cert, type, 0, nullptr, &name[0], length);
    name.resize(length > 0 ? length - 1 : 0);
    return name;
}

// The whole subject as X.500 text. SignerMatches compares it as one string, so a configured
// subject must use the same order and separators that this conversion produces.
std::wstring SubjectOf(PCCERT_CONTEXT cert)
{
    CERT_NAME_BLOB* subject = &cert->pCertInfo->Subject;
    DWORD length = ::CertNameToStrW(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring text(length, L'\0');
    length = ::CertNameToStrW(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, &text[0], length);
    text.resize(length > 0 ? length - 1 : 0);
    return text;
}

// Copies the names and thumbprint into `signer`, which therefore stays valid after the certificate
// is freed. A null certificate gives false; a thumbprint that cannot be read stays empty and the
// result is still true.
bool DescribeCertificate(PCCERT_CONTEXT cert, Signer* signer)
{
    if (!cert || !signer)
        return false;
    signer->subject = SubjectOf(cert);
    signer->commonName = NameOf(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE);
    BYTE hash[20] = {};
    DWORD size = sizeof(hash);
    signer->thumbprint.clear();
    if (::CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size)) {
        static const char digits[] = "0123456789ABCDEF";
        // Two digits per byte, high half first: 0xA7 becomes "A7", and the 20 bytes of a SHA-1
        // hash become 40 characters.
        for (DWORD i = 0; i < size; ++i) {
            signer->thumbprint.push_back(digits[hash[i] >> 4]);
            signer->thumbprint.push_back(digits[hash[i] & 15]);
        }
    }
    return true;
}

// The signer's certificate from the file's embedded signature.
bool SignerFromFile(const std::wstring& path, Signer* signer)
{
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    DWORD encoding = 0, content = 0, format = 0;
    if (!::CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                            CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, &store, &message,
                            nullptr))
        return false;
    bool found = false;
    DWORD size = 0;
    // The first call only asks for the size, the second fills the buffer. Index 0 takes the first
    // signer of the message.
    if (::CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (::CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            // The issuer and serial number point into `buffer`, so it has to live until the
            // certificate search is over.
            const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            // CERT_FIND_SUBJECT_CERT identifies a certificate by issuer and serial number, so the
            // other fields can stay zero.
            CERT_INFO wanted = {};
            wanted.Issuer = info->Issuer;
            wanted.SerialNumber = info->SerialNumber;
            Certificate cert(::CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                          CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
            found = DescribeCertificate(cert.get(), signer);
        }
    }
    ::CryptMsgClose(message);
    ::CertCloseStore(store, 0);
    return found;
}

// WinVerifyTrust on the open file; on success, also the signer it verified.
Verdict VerifySignature(const std::wstring& path, HANDLE file, Signer* signer, bool* signerRead)
{
    *signerRead = false;
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    // Passing the handle makes the verification read the file the caller holds open instead of
    // opening the path anew.
    fileInfo.hFile = file;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // VERIFY keeps the provider's state alive after the call so that the signer can be read from
    // it; the CLOSE call below releases it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status == ERROR_SUCCESS && data.hWVTStateData) {
        CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* providerSigner =
            provider ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        // Element 0 of the chain is the signing certificate itself; the issuers follow it.
        if (providerSigner && providerSigner->csCertChain > 0 && providerSigner->pasCertChain &&
            providerSigner->pasCertChain[0].pCert)
            *signerRead = DescribeCertificate(providerSigner->pasCertChain[0].pCert, signer);
    }
    // Needed after a failed verification too. The verdict rests on `status` from the first call,
    // not on the result of this one.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status == ERROR_SUCCESS)
        return Verdict::Trusted;
    // The codes have their top bit set and LONG is signed, so both sides are cast to DWORD to
    // compare alike.
    switch (static_cast<DWORD>(status)) {
    case static_cast<DWORD>(TRUST_E_NOSIGNATURE):
    case static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case static_cast<DWORD>(TRUST_E_PROVIDER_UNKNOWN):
        return Verdict::NotSigned;
    default:
        return Verdict::BadSignature;
    }
}

// Everything but the start, on a file already held open.
Verdict Check(const std::wstring& path, HANDLE file, const std::wstring& packagesFolder, const std::string& version,
              const std::wstring& expectedSigner)
{
    // The text checks come before the costly signature check. A wrong name is therefore reported
    // as WrongFile even when the file could not be opened either.
    if (!IsSafeVersionText(version))
        return Verdict::BadVersion;
    const std::wstring expected = PackagePathFor(packagesFolder, version);
    // The empty test matters: with an empty packages folder the expected path is empty too, and
    // two empty paths would compare equal.
    if (path.empty() || Comparable(path) != Comparable(expected))
        return Verdict::WrongFile;
    if (file == INVALID_HANDLE_VALUE)
        return Verdict::Missing;
    Signer signer;
    bool signerRead = false;
    const Verdict verdict = VerifySignature(path, file, &signer, &signerRead);
    if (verdict != Verdict::Trusted)
        return verdict;
    // A setting of blanks only counts as no expectation, so a verified signature is enough.
    if (Trimmed(expectedSigner).empty())
        return Verdict::Trusted;
    // Second source for the signer, used when the verification state gave none. The caller still
    // holds the file open, so this reads the same content.
    if (!signerRead)
        signerRead = SignerFromFile(path, &signer);
    // A signer that cannot be read counts as the wrong one.
    return signerRead && SignerMatches(signer, expectedSigner) ? Verdict::Trusted : Verdict::WrongSigner;
}

// Gives INVALID_HANDLE_VALUE on failure, which includes a file that another handle still has open
// for writing; a download must be closed before it is checked.
HANDLE OpenAgainstWrites(const std::wstring& path)
{
    // Others may read (the process start does) but nobody may write, rename or delete
    // the file while it is held.
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool IsSafeVersionText(const std::string& version)
{
    if (version.empty() || version.size() > 32)
        return false;
    for (char c : version) {
        // With no slash, backslash or colon allowed, the version cannot lead out of the packages
        // folder: even ".." only yields "updater_...exe". Explicit ranges keep the test
        // independent of the locale.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::wstring PackagePathFor(const std::wstring& packagesFolder, const std::string& version)
{
    if (!IsSafeVersionText(version) || packagesFolder.empty())
        return std::wstring();
    std::wstring folder = packagesFolder;
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    // The version holds ASCII only.
    return folder + L"updater_" + std::wstring(version.begin(), version.end()) + L".exe";
}

bool SignerMatches(const Signer& signer, const std::wstring& expected)
{
    const std::wstring wanted = Trimmed(expected);
    if (wanted.empty())
        return true;
    const std::string hex = HexOnly(wanted);
    // Only 40 digits can be a SHA-1 thumbprint. Anything else, and a thumbprint that differs, goes
    // on to the name comparison.
    if (hex.size() == 40 && !signer.thumbprint.empty() && hex == signer.thumbprint)
        return true;
    const std::wstring lower = Lower(wanted);
    return (!signer.subject.empty() && Lower(signer.subject) == lower) ||
           (!signer.commonName.empty() && Lower(signer.commonName) == lower);
}

// Only reads the certificate and does not verify the signature; a null `signer` gives false.
bool ReadSigner(const std::wstring& path, Signer* signer)
{
    return signer && SignerFromFile(path, signer);
}

// The file is held only until this returns, so the verdict describes that moment. LaunchInstaller
// repeats the check under its own handle for this reason.
Verdict CheckInstaller(const std::wstring& path, const std::wstring& packagesFolder, const std::string& version,
                       const std::wstring& expectedSigner)
{
    FileHandle file(path.empty() ? INVALID_HANDLE_VALUE : OpenAgainstWrites(path));
    return Check(path, file.valid() ? file.get() : INVALID_HANDLE_VALUE, packagesFolder, version, expectedSigner);
}

const wchar_t* Describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Trusted:
        return L"trusted";
    case Verdict::BadVersion:
        return L"the version text is not allowed";
    case Verdict::WrongFile:
        return L"not the announced version's package";
    case Verdict::Missing:
        return L"the file cannot be opened";
    case Verdict::NotSigned:
        return L"not signed";
    case Verdict::BadSignature:
        return L"the signature does not verify";
    case Verdict::WrongSigner:
        return L"signed by another signer";
    }
    return L"unknown";
}

Launch LaunchInstaller(const std::wstring& path, const std::wstring& packagesFolder, const std::string& version,
                       const std::wstring& expectedSigner, WORD showCommand)
{
    Launch launch;
    // Must stay in scope until CreateProcessW has returned: this handle keeps the checked file and
    // the started file the same.
    FileHandle file(path.empty() ? INVALID_HANDLE_VALUE : OpenAgainstWrites(path));
    launch.verdict =
        Check(path, file.valid() ? file.get() : INVALID_HANDLE_VALUE, packagesFolder, version, expectedSigner);
    // A refusal leaves `error` at 0 and `commandLine` empty, which tells it apart from a start
    // that failed.
    if (launch.verdict != Verdict::Trusted)
        return launch;
    // The application is named, so no other program can be found in its place; the
    // command line holds the quoted path only.
    launch.commandLine = L"\"" + path + L"\"";
    // CreateProcessW may write into its command line, so it gets a terminated copy of its own and
    // `launch.commandLine` stays intact.
    std::vector<wchar_t> commandLine(launch.commandLine.begin(), launch.commandLine.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // Without this flag wShowWindow would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        // Read at once, before the handle's destructor makes another system call that could change
        // it.
        launch.error = ::GetLastError();
        return launch;
    }
    launch.started = true;
    // The installer runs on its own; its handles are not needed.
    FileHandle thread(process.hThread);
    // Closing the process and thread handles does not end the installer.
    FileHandle processHandle(process.hProcess);
    return launch;
}

}  // namespace installer_trust
