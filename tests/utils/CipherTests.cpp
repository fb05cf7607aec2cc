#include <windows.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "utils/AES.h"
#include "utils/Utility.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

Bytes Sequence(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(i);
    return out;
}

Bytes RandomBytes(std::mt19937& rng, size_t n)
{
    Bytes out(n);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

// OpenSSL's answer for the same key, mode and data, without padding.
Bytes OpenSslCipher(const Bytes& key, const Bytes& iv, const Bytes& data, int mode, bool encrypt)
{
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
    case 16: cipher = mode == AES::ECB ? EVP_aes_128_ecb() : mode == AES::CBC ? EVP_aes_128_cbc() : EVP_aes_128_cfb128(); break;
    case 24: cipher = mode == AES::ECB ? EVP_aes_192_ecb() : mode == AES::CBC ? EVP_aes_192_cbc() : EVP_aes_192_cfb128(); break;
    default: cipher = mode == AES::ECB ? EVP_aes_256_ecb() : mode == AES::CBC ? EVP_aes_256_cbc() : EVP_aes_256_cfb128(); break;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), mode == AES::ECB ? nullptr : iv.data(), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(data.size() + 32);
    int n = 0, tail = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

TEST(AesCipher, MatchesTheFips197Examples)
{
    struct Case { std::string key, plain, cipher; };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        Bytes key = FromHex(c.key), plain = FromHex(c.plain), expected = FromHex(c.cipher);
        AES aes;
        aes.SetKey(key.data(), nullptr, static_cast<int>(key.size()), 16);
        Bytes out(16), back(16);
        aes.Encrypt(plain.data(), out.data(), 16, AES::ECB);
        EXPECT_EQ(out, expected) << c.key;
        aes.Decrypt(out.data(), back.data(), 16, AES::ECB);
        EXPECT_EQ(back, plain) << c.key;
    }
}

TEST(AesCipher, AgreesWithOpenSslOnRandomKeysTextsAndModes)
{
    std::mt19937 rng(20240105);
    for (int round = 0; round < 60; ++round) {
        size_t keyLength = 16 + 8 * static_cast<size_t>(round % 3);
        int mode = (round / 3) % 3;
        Bytes key = RandomBytes(rng, keyLength);
        Bytes iv = RandomBytes(rng, 16);
        Bytes data = RandomBytes(rng, 16 * (1 + rng() % 8));
        AES encryptor;
        encryptor.SetKey(key.data(), iv.data(), static_cast<int>(keyLength), 16);
        // Two calls continue one stream in the chained modes.
        Bytes out(data.size());
        size_t half = (data.size() / 32) * 16;
        if (half > 0) encryptor.Encrypt(data.data(), out.data(), half, mode);
        encryptor.Encrypt(data.data() + half, out.data() + half, data.size() - half, mode);
        EXPECT_EQ(out, OpenSslCipher(key, iv, data, mode, true)) << "round " << round;

        AES decryptor;
        decryptor.SetKey(key.data(), iv.data(), static_cast<int>(keyLength), 16);
        Bytes back(data.size());
        decryptor.Decrypt(out.data(), back.data(), out.size(), mode);
        EXPECT_EQ(back, data) << "round " << round;
    }
}

TEST(AesCipher, WiderRijndaelBlocksMatchThePublishedVectors)
{
    // Rijndael's own test vectors for every block and key length (B. Gladman's set, as
    // printed in "The Design of Rijndael"): the first bytes of one key and one plain
    // text. Their 16-byte-block entries are FIPS-197's appendix B example and its
    // companions for 24- and 32-byte keys.
    const std::string key = "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe";
    const std::string plain = "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8";
    struct Case { int keyLength, blockSize; std::string cipher; };
    const Case cases[] = {
        {16, 16, "3925841d02dc09fbdc118597196a0b32"},
        {24, 16, "f9fb29aefc384a250340d833b87ebc00"},
        {32, 16, "1a6e6c2c662e7da6501ffb62bc9e93f3"},
        {16, 24, "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
        {24, 24, "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf"},
        {32, 24, "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c"},
        {16, 32, "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
        {24, 32, "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
        {32, 32, "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyLength) + "-byte key, " + std::to_string(c.blockSize) + "-byte block");
        Bytes k = FromHex(key.substr(0, static_cast<size_t>(c.keyLength) * 2));
        Bytes p = FromHex(plain.substr(0, static_cast<size_t>(c.blockSize) * 2));
        AES aes;
        aes.SetKey(k.data(), nullptr, c.keyLength, c.blockSize);
        Bytes out(static_cast<size_t>(c.blockSize)), back(static_cast<size_t>(c.blockSize));
        aes.Encrypt(p.data(), out.data(), out.size(), AES::ECB);
        EXPECT_EQ(out, FromHex(c.cipher));
        aes.Decrypt(out.data(), back.data(), back.size(), AES::ECB);
        EXPECT_EQ(back, p);
    }
}

TEST(AesCipher, WiderRijndaelBlocksRoundTrip)
{
    std::mt19937 rng(7);
    for (int keyLength : {16, 24, 32}) {
        for (int blockSize : {24, 32}) {
            for (int mode : {AES::ECB, AES::CBC, AES::CFB}) {
                Bytes key = RandomBytes(rng, static_cast<size_t>(keyLength));
                Bytes chain = RandomBytes(rng, static_cast<size_t>(blockSize));
                Bytes data = RandomBytes(rng, static_cast<size_t>(blockSize) * 3);
                AES a, b;
                a.SetKey(key.data(), chain.data(), keyLength, blockSize);
                b.SetKey(key.data(), chain.data(), keyLength, blockSize);
                Bytes out(data.size()), back(data.size());
                a.Encrypt(data.data(), out.data(), data.size(), mode);
                EXPECT_NE(out, data);
                b.Decrypt(out.data(), back.data(), out.size(), mode);
                EXPECT_EQ(back, data) << keyLength << "/" << blockSize << "/" << mode;
            }
        }
    }
}

TEST(AesCipher, BadSizesAndLengthsWriteNothing)
{
    Bytes key = Sequence(32);
    Bytes data(32, 0x11);
    Bytes out(48, 0xAB);
    AES wrongKey;
    wrongKey.SetKey(key.data(), nullptr, 20, 16);
    wrongKey.Encrypt(data.data(), out.data(), 16, AES::ECB);
    EXPECT_EQ(out, Bytes(48, 0xAB));
    AES nullKey;
    nullKey.SetKey(nullptr, nullptr, 16, 16);
    nullKey.Encrypt(data.data(), out.data(), 16, AES::ECB);
    EXPECT_EQ(out, Bytes(48, 0xAB));
    AES good;
    good.SetKey(key.data(), nullptr, 16, 16);
    for (size_t length : {size_t(0), size_t(15), size_t(17)}) {
        good.Encrypt(data.data(), out.data(), length, AES::ECB);
        good.Decrypt(data.data(), out.data(), length, AES::ECB);
    }
    EXPECT_EQ(out, Bytes(48, 0xAB));
}

TEST(AesText, PaddingAlwaysAddsOneToSixteenBytes)
{
    AES aes;
    unsigned char out[64];
    EXPECT_EQ(aes.EncryptText("", out, sizeof(out), "m3q8v1x6t9k2w7pz"), 16);
    EXPECT_EQ(aes.EncryptText("0123456789abcdef", out, sizeof(out), "m3q8v1x6t9k2w7pz"), 32);
    EXPECT_EQ(out[32], 0) << "a zero byte follows the cipher text";
    EXPECT_EQ(aes.EncryptText("0123456789abcde", out, sizeof(out), "m3q8v1x6t9k2w7pz"), 16);

    // The full padding block is sixteen bytes of 16 (compare with OpenSSL's PKCS#7).
    std::string key = "m3q8v1x6t9k2w7pz";
    Bytes k(key.begin(), key.end());
    Bytes plain = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    Bytes padded = plain;
    padded.insert(padded.end(), 16, 16);
    aes.EncryptText("0123456789abcdef", out, sizeof(out), key);
    EXPECT_EQ(Bytes(out, out + 32), OpenSslCipher(k, Bytes(16), padded, AES::ECB, true));
}

TEST(AesText, TextsOfAnyLengthEncryptWithoutOverflowingTheBuffer)
{
    std::mt19937 rng(99);
    for (size_t length : {size_t(1), size_t(239), size_t(240), size_t(255), size_t(256), size_t(5000)}) {
        std::string text(length, 'x');
        for (auto& c : text) c = static_cast<char>('a' + rng() % 26);
        AES aes;
        Bytes cipher = aes.EncryptText(text, "m3q8v1x6t9k2w7pz");
        EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16);
        EXPECT_EQ(aes.DecryptText(cipher.data(), cipher.size(), "m3q8v1x6t9k2w7pz"), text);

        // A buffer too small is refused and left untouched.
        Bytes small(cipher.size(), 0xCD);
        EXPECT_EQ(aes.EncryptText(text, small.data(), small.size(), "m3q8v1x6t9k2w7pz"), -1);
        EXPECT_EQ(small, Bytes(cipher.size(), 0xCD));
    }
}

TEST(AesText, InvalidPaddingOrLengthDecryptsToEmptyText)
{
    const std::string key = "m3q8v1x6t9k2w7pz";
    Bytes k(key.begin(), key.end());
    struct Case { const char* name; Bytes plainBlocks; };
    Bytes lastZero(16, 'a'); lastZero[15] = 0;
    Bytes lastSeventeen(16, 'a'); lastSeventeen[15] = 17;
    Bytes threeNotRepeated(16, 'a'); threeNotRepeated[15] = 3; threeNotRepeated[14] = 3; threeNotRepeated[13] = 9;
    Bytes negative(16, 'a'); negative[15] = 0xF0;
    const Case cases[] = {
        {"pad 0", lastZero}, {"pad 17", lastSeventeen}, {"pad 3 with a different byte", threeNotRepeated},
        {"pad 0xF0", negative},
    };
    for (const auto& c : cases) {
        Bytes cipher = OpenSslCipher(k, Bytes(16), c.plainBlocks, AES::ECB, true);
        AES aes;
        EXPECT_EQ(aes.DecryptText(cipher.data(), cipher.size(), key), "") << c.name;
    }
    Bytes valid(16, 'a'); valid[15] = 2; valid[14] = 2;
    Bytes cipher = OpenSslCipher(k, Bytes(16), valid, AES::ECB, true);
    AES aes;
    EXPECT_EQ(aes.DecryptText(cipher.data(), cipher.size(), key), std::string(14, 'a'));
    EXPECT_EQ(aes.DecryptText(cipher.data(), 15, key), "") << "length not a multiple of 16";
    EXPECT_EQ(aes.DecryptText(cipher.data(), 0, key), "");
}

TEST(Base64, EncodesOnOneLineOrWithLineFeeds)
{
    char* oneLine = Utility::base64Encode("abc", 3, false);
    char* withNewline = Utility::base64Encode("abc", 3, true);
    EXPECT_STREQ(oneLine, "YWJj");
    EXPECT_STREQ(withNewline, "YWJj\n");
    free(oneLine);
    free(withNewline);

    std::string data(100, 'z');
    char* encoded = Utility::base64Encode(data.data(), 100, false);
    EXPECT_EQ(std::string(encoded).find('\n'), std::string::npos);
    int length = 0;
    char* decoded = Utility::base64Decode(encoded, static_cast<int>(strlen(encoded)), false, &length);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(std::string(decoded, 100), data);
    EXPECT_EQ(decoded[100], '\0');
    free(encoded);
    free(decoded);

    char* garbage = Utility::base64Decode("!!!!", 4, false, &length);
    ASSERT_NE(garbage, nullptr);
    EXPECT_EQ(length, 0);
    free(garbage);
    char* empty = Utility::base64Decode("", 0, false, &length);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    free(empty);
}

TEST(EncipheredText, RoundTripsTextsOfAnyLength)
{
    const char* key = "m3q8v1x6t9k2w7pz";
    for (std::string text : {std::string(""), std::string("13800138000"), std::string("\xe7\xbf\xa0\xe5\xb2\xad"),
                             std::string(300, 'p')}) {
        std::string sealed = Utility::encryptToBase64(text.c_str(), key);
        EXPECT_FALSE(sealed.empty());
        EXPECT_EQ(Utility::decryptFromBase64(sealed.c_str(), key), text);
    }
    EXPECT_NE(Utility::decryptFromBase64(Utility::encryptToBase64("secret", key).c_str(), "0000000000000000"),
              "secret");
    EXPECT_EQ(Utility::decryptFromBase64("not base64 at all", key), "");
    EXPECT_EQ(Utility::decryptFromBase64("", key), "");
}

TEST(EncipheredText, CipherTextEndingInAZeroByteDecryptsCorrectly)
{
    const std::string key = "m3q8v1x6t9k2w7pz";
    int found = 0;
    for (int i = 0; i < 20000 && found < 3; ++i) {
        std::string text = "password-" + std::to_string(i);
        AES aes;
        Bytes cipher = aes.EncryptText(text, key);
        if (cipher.back() != 0) continue;
        ++found;
        std::string sealed = Utility::encryptToBase64(text.c_str(), key.c_str());
        EXPECT_EQ(Utility::decryptFromBase64(sealed.c_str(), key.c_str()), text) << text;
    }
    EXPECT_GT(found, 0);
}

TEST(UserProtection, RoundTripsAndRejectsTamperedText)
{
    std::string sealed = Utility::protectForUser("token-123");
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find("token-123"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(Utility::unprotectForUser(sealed, &plain));
    EXPECT_EQ(plain, "token-123");
    EXPECT_FALSE(Utility::unprotectForUser(sealed.substr(0, sealed.size() / 2), &plain)) << "truncated";
    char* foreign = Utility::base64Encode("not a protected blob at all, just bytes", 40, false);
    EXPECT_FALSE(Utility::unprotectForUser(foreign, &plain));
    free(foreign);
    EXPECT_FALSE(Utility::unprotectForUser("", &plain));
}

}  // namespace
