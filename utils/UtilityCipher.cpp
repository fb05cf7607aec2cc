// Base64 through OpenSSL's BIO filters, the AES+Base64 text pair used for the meeting
// credentials and the join history, and protection of sign-in secrets for the current
// Windows user (DPAPI). Stateless; any thread.
#include "utils/Utility.h"

#include <wincrypt.h>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "utils/AES.h"
#include "utils/Log.h"

namespace {

// Ties protected values to this program: another program of the same user needs it too.
const char kEntropy[] = "Velmora settings store";

}  // namespace

// The input runs through a Base64 filter BIO into a memory BIO, whose contents are copied to a
// malloc'ed, NUL-terminated string that the caller releases with std::free. A null `data` is
// accepted when `length` is 0 and gives an empty string. Null is returned for bad arguments or a
// failed allocation.
char* Utility::base64Encode(const char* data, int length, bool withNewlines)
{
    LOG_INFO(L"");
    if (length < 0 || (data == nullptr && length > 0)) {
        return nullptr;
    }
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* mem = BIO_new(BIO_s_mem());
    // BIO_free ignores null, so whichever of the two was created is released here.
    if (b64 == nullptr || mem == nullptr) {
        BIO_free(b64);
        BIO_free(mem);
        return nullptr;
    }
    // By default the filter breaks its output into lines; this flag keeps it on one line, and a
    // decoder has to be given the same setting.
    if (!withNewlines) {
        BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    }
    // From here the two BIOs form one chain, so the single BIO_free_all below releases both.
    BIO* chain = BIO_push(b64, mem);
    if (length > 0) {
        BIO_write(chain, data, length);
    }
    (void)BIO_flush(chain);
    char* encoded = nullptr;
    // `encoded` points into the memory BIO's own buffer, so the copy must be made before the chain
    // is freed.
    long size = BIO_get_mem_data(mem, &encoded);
    if (size < 0) {
        size = 0;
    }
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (out != nullptr) {
        if (size > 0) {
            std::memcpy(out, encoded, static_cast<size_t>(size));
        }
        out[size] = '\0';
    }
    BIO_free_all(chain);
    return out;
}

// The result is a buffer the caller releases with std::free. Decoded bytes may include zeros, so
// `decodedLength` is the only reliable measure of them. Empty text gives an empty buffer, not
// null.
char* Utility::base64Decode(const char* text, int length, bool withNewlines, int* decodedLength)
{
    LOG_INFO(L"");
    if (decodedLength != nullptr) {
        *decodedLength = 0;
    }
    if (length < 0 || (text == nullptr && length > 0)) {
        return nullptr;
    }
    // One byte more than the text: the result is always NUL-terminated.
    char* out = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (out == nullptr || length == 0) {
        return out;
    }
    BIO* b64 = BIO_new(BIO_f_base64());
    // The memory BIO reads `text` in place without copying it, so `text` must stay valid until the
    // chain is freed.
    BIO* mem = BIO_new_mem_buf(text, length);
    if (b64 == nullptr || mem == nullptr) {
        BIO_free(b64);
        BIO_free(mem);
        return out;
    }
    if (!withNewlines) {
        BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    }
    BIO* chain = BIO_push(b64, mem);
    int total = 0;
    // A read may return less than was asked for, so reading goes on until nothing more comes.
    // Decoded data is shorter than its text: "TWFu" is 4 characters and yields 3 bytes, so the
    // next read ends the loop.
    while (total < length) {
        int got = BIO_read(chain, out + total, length - total);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    BIO_free_all(chain);
    if (decodedLength != nullptr) {
        *decodedLength = total;
    }
    return out;
}

// An empty result signals failure. Both arguments are read up to their first NUL.
std::string Utility::encryptToBase64(const char* plainText, const char* key)
{
    LOG_INFO(L"");
    if (plainText == nullptr || key == nullptr) {
        return std::string();
    }
    AES aes;
    std::vector<unsigned char> cipher = aes.EncryptText(std::string(plainText), std::string(key));
    // base64Encode takes an int length; a larger size would not survive the cast.
    if (cipher.size() > static_cast<size_t>(INT_MAX)) {
        return std::string();
    }
    char* encoded = base64Encode(reinterpret_cast<const char*>(cipher.data()), static_cast<int>(cipher.size()), false);
    if (encoded == nullptr) {
        return std::string();
    }
    // Base64 text holds no zero byte, so building the string from a C string loses nothing.
    std::string result(encoded);
    std::free(encoded);
    return result;
}

std::string Utility::decryptFromBase64(const char* base64Text, const char* key)
{
    LOG_INFO(L"");
    if (base64Text == nullptr || key == nullptr) {
        return std::string();
    }
    size_t textLength = std::strlen(base64Text);
    if (textLength > static_cast<size_t>(INT_MAX)) {
        return std::string();
    }
    int decodedLength = 0;
    char* decoded = base64Decode(base64Text, static_cast<int>(textLength), false, &decodedLength);
    if (decoded == nullptr) {
        return std::string();
    }
    // The decoded length, not the last non-zero byte: a cipher text may end in 0x00.
    AES aes;
    std::string plain = aes.DecryptText(reinterpret_cast<const unsigned char*>(decoded),
                                        static_cast<size_t>(decodedLength), std::string(key));
    std::free(decoded);
    return plain;
}

// The returned Base64 text can be turned back only by unprotectForUser, which must pass the same
// entropy bytes. An empty result signals failure.
std::string Utility::protectForUser(const std::string& plain)
{
    DATA_BLOB input;
    input.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()));
    input.cbData = static_cast<DWORD>(plain.size());
    DATA_BLOB entropy;
    entropy.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    // The terminator is left out: the array has 23 bytes, of which 22 are used. Changing the text
    // or this length makes values stored earlier unreadable.
    entropy.cbData = static_cast<DWORD>(sizeof(kEntropy) - 1);
    DATA_BLOB output = {};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt.
    if (!CryptProtectData(&input, L"Velmora", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        LOG_ERROR(L"CryptProtectData failed: " << GetLastError());
        return std::string();
    }
    char* encoded = nullptr;
    if (output.cbData <= static_cast<DWORD>(INT_MAX)) {
        encoded = base64Encode(reinterpret_cast<const char*>(output.pbData), static_cast<int>(output.cbData), false);
    }
    // The system allocated this blob, so it goes back through LocalFree, not std::free, whether or
    // not it was encoded.
    LocalFree(output.pbData);
    if (encoded == nullptr) {
        return std::string();
    }
    std::string result(encoded);
    std::free(encoded);
    return result;
}

// Reverses protectForUser. `plain` is written only on success and keeps its old value when false
// is returned.
bool Utility::unprotectForUser(const std::string& protectedText, std::string* plain)
{
    if (plain == nullptr || protectedText.size() > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    int length = 0;
    char* decoded = base64Decode(protectedText.c_str(), static_cast<int>(protectedText.size()), false, &length);
    if (decoded == nullptr) {
        return false;
    }
    // base64Decode gives a non-null buffer even for empty or undecodable text, so the length has
    // to be checked as well.
    if (length <= 0) {
        std::free(decoded);
        return false;
    }
    DATA_BLOB input;
    input.pbData = reinterpret_cast<BYTE*>(decoded);
    input.cbData = static_cast<DWORD>(length);
    DATA_BLOB entropy;
    entropy.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    entropy.cbData = static_cast<DWORD>(sizeof(kEntropy) - 1);
    DATA_BLOB output = {};
    BOOL ok = CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output);
    std::free(decoded);
    if (!ok) {
        LOG_ERROR(L"CryptUnprotectData failed: " << GetLastError());
        return false;
    }
    // The explicit length keeps any zero bytes inside the secret.
    plain->assign(reinterpret_cast<const char*>(output.pbData), output.cbData);
    // The clear text is wiped before its memory is released; unlike a plain memset, this call is
    // not optimised away.
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return true;
}
