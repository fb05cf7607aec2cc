#pragma once
// Rijndael block cipher with 16/24/32-byte keys and blocks, in ECB, CBC or CFB mode over
// whole blocks, plus two text operations that add and remove PKCS#7 padding. With a
// 16-byte key and 16-byte blocks it is AES-128 (FIPS-197). Reports failure by writing
// nothing; never throws.
#include <cstddef>
#include <string>
#include <vector>

class AES {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    AES();
    virtual ~AES();

    // Nothing happens (the object stays unusable) for a null key or sizes other than
    // 16, 24 or 32. `chain` (block-size bytes, may be null for zeros) seeds CBC/CFB.
    void SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockSize);

    void EncryptBlock(const unsigned char* in, unsigned char* out);
    void DecryptBlock(const unsigned char* in, unsigned char* out);
    // `length` must be a non-zero multiple of the block size; otherwise nothing is written.
    void Encrypt(const unsigned char* in, unsigned char* out, size_t length, int mode = ECB);
    void Decrypt(const unsigned char* in, unsigned char* out, size_t length, int mode = ECB);
    void XorBlock(unsigned char* target, const unsigned char* source);

    // Pads the text (1 to 16 bytes of PKCS#7) and enciphers it in ECB mode with the
    // first 16 bytes of `key` (zero-filled when shorter). Writes the cipher text and one
    // zero byte to `out` when outCapacity holds them and returns the cipher length;
    // returns -1 and writes nothing when it does not.
    int EncryptText(const std::string& text, unsigned char* out, size_t outCapacity, const std::string& key);
    // Same, into a vector of exactly the cipher length (any text length).
    std::vector<unsigned char> EncryptText(const std::string& text, const std::string& key);
    // Deciphers `length` bytes and removes the padding. Gives "" when length is not a
    // non-zero multiple of 16 or the padding is not valid PKCS#7.
    std::string DecryptText(const unsigned char* in, size_t length, const std::string& key);

private:
    void EncryptBlock128(const unsigned char* in, unsigned char* out);
    void DecryptBlock128(const unsigned char* in, unsigned char* out);
    void EncryptBlockGeneral(const unsigned char* in, unsigned char* out);
    void DecryptBlockGeneral(const unsigned char* in, unsigned char* out);

    bool initialised_ = false;
    unsigned int encryptKeys_[15][8] = {};
    unsigned int decryptKeys_[15][8] = {};
    int keyLength_ = 0;
    int blockSize_ = 0;
    int rounds_ = 0;
    unsigned char initialChain_[32] = {};
    unsigned char chain_[32] = {};
};
