// Rijndael/AES with table lookups (four 32-bit tables per direction), words packed most
// significant byte first. Objects are plain values owned by their caller; no shared
// state beyond the constant tables, so any thread may use its own object.
#include "utils/AES.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "utils/TextFunctions.h"

namespace {

// Derives the cipher's lookup tables at compile time from byte arithmetic in GF(2^8), then runs
// the block cipher and its chaining modes on them. SetKey has to succeed first: it fills one key
// schedule per direction, and until then the block and buffer methods return without touching
// their output. Encrypt and Decrypt walk a buffer block by block through EncryptBlock and
// DecryptBlock, which pick a fixed path for 16-byte blocks or a general one for larger blocks. CBC
// and CFB carry their state in chain_, which runs on from one call to the next. The text methods
// key a local object of their own, so they neither need nor change the caller's key.
constexpr unsigned char xtime(unsigned char b)
{
    return static_cast<unsigned char>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

// Multiplies by shift and add in the field: each set bit of b adds (XOR) the matching doubling of
// a. For b = 3 the result is a ^ xtime(a), so gmul(0x57, 3) = 0x57 ^ 0xae = 0xf9.
constexpr unsigned char gmul(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b != 0) {
        if (b & 1) {
            product ^= a;
        }
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr unsigned char ginverse(unsigned char a)
{
    // Zero has no inverse; the cipher lets it stand for itself, which is why S[0] comes out as the
    // bare constant 0x63.
    if (a == 0) {
        return 0;
    }
    // a^254 = a^-1 in GF(2^8).
    unsigned char result = 1;
    unsigned char base = a;
    int exponent = 254;
    // Square and multiply: 254 is 11111110 in binary, so the first pass only squares and the seven
    // after it also multiply into the result.
    while (exponent > 0) {
        if (exponent & 1) {
            result = gmul(result, base);
        }
        base = gmul(base, base);
        exponent >>= 1;
    }
    return result;
}

// The operand is promoted to int, so the cast is what drops the bits shifted past the top: 0x80
// rotated by 1 gives 0x100 | 0x01, cut to 0x01.
constexpr unsigned char rotl8(unsigned char x, int shift)
{
    return static_cast<unsigned char>((x << shift) | (x >> (8 - shift)));
}

// S and Si are the byte substitution and its inverse. Te and Td join the substitution with the
// column mixing of their direction, one table per byte row. U is the inverse mixing alone, needed
// for round keys, which must not pass through a substitution.
struct Tables {
    unsigned char S[256] = {};
    unsigned char Si[256] = {};
    unsigned int Te[4][256] = {};
    unsigned int Td[4][256] = {};
    unsigned int U[4][256] = {};
    unsigned int rcon[30] = {};
};

// The shift must lie between 1 and 31: a shift of 0 would also shift left by 32, which is
// undefined. makeTables therefore treats row 0 separately.
constexpr unsigned int ror32(unsigned int x, int shift)
{
    return (x >> shift) | (x << (32 - shift));
}

constexpr unsigned int word(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    return (static_cast<unsigned int>(a) << 24) | (static_cast<unsigned int>(b) << 16) |
           (static_cast<unsigned int>(c) << 8) | static_cast<unsigned int>(d);
}

constexpr Tables makeTables()
{
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        unsigned char inv = ginverse(static_cast<unsigned char>(i));
        unsigned char s = static_cast<unsigned char>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^
                                                     rotl8(inv, 4) ^ 0x63);
        t.S[i] = s;
        // The substitution is one to one, so storing i at position s fills the whole inverse table
        // by the end of the loop.
        t.Si[s] = static_cast<unsigned char>(i);
    }
    // Needs a second loop because Si is complete only after the first one has run through all 256
    // values.
    for (int i = 0; i < 256; ++i) {
        unsigned char s = t.S[i];
        unsigned int te = word(gmul(s, 2), s, s, gmul(s, 3));
        unsigned char si = t.Si[i];
        unsigned int td = word(gmul(si, 0x0e), gmul(si, 0x09), gmul(si, 0x0d), gmul(si, 0x0b));
        unsigned char x = static_cast<unsigned char>(i);
        unsigned int u = word(gmul(x, 0x0e), gmul(x, 0x09), gmul(x, 0x0d), gmul(x, 0x0b));
        // A byte in row r contributes the same mixed column as in row 0, turned down by r bytes,
        // so the other three tables are rotations of the first.
        for (int r = 0; r < 4; ++r) {
            t.Te[r][i] = r == 0 ? te : ror32(te, 8 * r);
            t.Td[r][i] = r == 0 ? td : ror32(td, 8 * r);
            t.U[r][i] = r == 0 ? u : ror32(u, 8 * r);
        }
    }
    // The round constants are successive doublings of 1 held in the top byte. The largest index
    // used is 28, for a 16-byte key with 32-byte blocks: the last word is 119, and 119 / 4 - 1 =
    // 28.
    unsigned char r = 1;
    for (int i = 0; i < 30; ++i) {
        t.rcon[i] = static_cast<unsigned int>(r) << 24;
        r = xtime(r);
    }
    return t;
}

constexpr Tables kTables = makeTables();
// Known entries checked by the compiler: a slip in the field arithmetic stops the build instead of
// silently changing the cipher text. For the forward table, 0x63 doubled is 0xc6 and tripled is
// 0xa5.
static_assert(kTables.S[0x00] == 0x63 && kTables.S[0x53] == 0xed, "S-box");
static_assert(kTables.Si[0x63] == 0x00, "inverse S-box");
static_assert(kTables.Te[0][0x00] == 0xc66363a5u, "forward table");

const unsigned char* const S = kTables.S;
const unsigned char* const Si = kTables.Si;

inline unsigned int loadWord(const unsigned char* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

inline void storeWord(unsigned int w, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

// Substitutes the four bytes where they stand; any rotation is done by the caller beforehand.
inline unsigned int subWord(unsigned int w)
{
    return word(S[w >> 24], S[(w >> 16) & 0xff], S[(w >> 8) & 0xff], S[w & 0xff]);
}

// Applies the inverse column mixing to one key word, a table per byte position. Used only by
// SetKey.
inline unsigned int invMixColumn(unsigned int w)
{
    return kTables.U[0][w >> 24] ^ kTables.U[1][(w >> 16) & 0xff] ^ kTables.U[2][(w >> 8) & 0xff] ^
           kTables.U[3][w & 0xff];
}

bool validSize(int n)
{
    return n == 16 || n == 24 || n == 32;
}

// Row shift offsets of rows 1..3 for 4-, 6- and 8-word blocks.
void shiftOffsets(int blockWords, int* s1, int* s2, int* s3)
{
    *s1 = 1;
    *s2 = blockWords == 8 ? 3 : 2;
    *s3 = blockWords == 8 ? 4 : 3;
}

void reportBadPadding()
{
    // The console line is in the Chinese ANSI code page, as the program always wrote it.
    std::string line = WideToCodePage(L"\u53bb\u586b\u5145\u5931\u8d25\uff01\u89e3\u5bc6\u51fa\u9519\uff01\uff01", 936);
    // Written by size and without a format string, then flushed so that the line appears at once
    // even when the output is buffered.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The text operations always use 16 key bytes; a shorter key is zero-filled.
void keyBytes(const std::string& key, unsigned char out[16])
{
    std::memset(out, 0, 16);
    // Only the first 16 bytes count, so keys that agree in those bytes are the same key here.
    std::memcpy(out, key.data(), key.size() < 16 ? key.size() : 16);
}

}  // namespace

AES::AES() = default;

AES::~AES() = default;

void AES::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockSize)
{
    // A rejected call changes nothing, so an object keyed earlier goes on with its old key and
    // chain.
    if (key == nullptr || !validSize(keyLength) || !validSize(blockSize)) {
        return;
    }
    keyLength_ = keyLength;
    blockSize_ = blockSize;
    if (chain != nullptr) {
        std::memcpy(initialChain_, chain, static_cast<size_t>(blockSize));
    } else {
        std::memset(initialChain_, 0, sizeof(initialChain_));
    }
    // Puts the running chain back to the seed. Calling SetKey again is thus how a new CBC or CFB
    // stream is started on the same object.
    std::memcpy(chain_, initialChain_, sizeof(chain_));

    const int nk = keyLength / 4;
    const int nb = blockSize / 4;
    // The longer of key and block decides the rounds: 16 and 16 bytes give 10, a 24-byte key with
    // 16-byte blocks gives 12, and 32 bytes in either gives 14.
    rounds_ = (nk > nb ? nk : nb) + 6;

    // Rijndael key expansion into a flat schedule, then cut into rows of nb words.
    unsigned int schedule[15 * 8] = {};
    // One row of nb words per round plus one for the initial key addition: 4 * 11 = 44 words for
    // AES-128. The largest case, 8 * 15 = 120, fills the schedule array exactly.
    const int total = nb * (rounds_ + 1);
    for (int i = 0; i < nk; ++i) {
        schedule[i] = loadWord(key + 4 * i);
    }
    for (int i = nk; i < total; ++i) {
        unsigned int temp = schedule[i - 1];
        // The first word of every key-length group gets the rotation, substitution and round
        // constant. With nk = 4, word 4 uses rcon[0] and word 8 uses rcon[1].
        if (i % nk == 0) {
            temp = subWord((temp << 8) | (temp >> 24)) ^ kTables.rcon[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            // Reached only with 32-byte keys (nk = 8), for the middle word of each group: 12, 20,
            // 28 and so on.
            temp = subWord(temp);
        }
        schedule[i] = schedule[i - nk] ^ temp;
    }
    std::memset(encryptKeys_, 0, sizeof(encryptKeys_));
    std::memset(decryptKeys_, 0, sizeof(decryptKeys_));
    // Rows are cut by block length, not key length, so a row may straddle two expansion groups.
    // Columns past nb stay zero and are not read.
    for (int r = 0; r <= rounds_; ++r) {
        for (int j = 0; j < nb; ++j) {
            encryptKeys_[r][j] = schedule[r * nb + j];
        }
    }
    // Decryption keys: reverse round order, inverse column mixing on the inner rounds.
    for (int r = 0; r <= rounds_; ++r) {
        for (int j = 0; j < nb; ++j) {
            unsigned int w = encryptKeys_[rounds_ - r][j];
            // The Td tables mix the state before the round key is added, so inner keys must be
            // mixed the same way to cancel out. The first and last rows are added where no mixing
            // takes place and are copied as they are.
            decryptKeys_[r][j] = (r == 0 || r == rounds_) ? w : invMixColumn(w);
        }
    }
    // Set last, once both schedules are complete.
    initialised_ = true;
}

// The input block is loaded in full before any output is stored, on both paths, so in and out may
// be the same buffer.
void AES::EncryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!initialised_) {
        return;
    }
    if (blockSize_ == 16) {
        EncryptBlock128(in, out);
    } else {
        EncryptBlockGeneral(in, out);
    }
}

// Runs on decryptKeys_, already in reverse order, so the rounds count upwards here as well.
void AES::DecryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!initialised_) {
        return;
    }
    if (blockSize_ == 16) {
        DecryptBlock128(in, out);
    } else {
        DecryptBlockGeneral(in, out);
    }
}

// Each state word is one column of the block. A round is four lookups and a key word per column,
// which covers substitution, row shift and column mixing in one step.
void AES::EncryptBlock128(const unsigned char* in, unsigned char* out)
{
    const auto& Te = kTables.Te;
    const unsigned int(*k)[8] = encryptKeys_;
    unsigned int s0 = loadWord(in) ^ k[0][0];
    unsigned int s1 = loadWord(in + 4) ^ k[0][1];
    unsigned int s2 = loadWord(in + 8) ^ k[0][2];
    unsigned int s3 = loadWord(in + 12) ^ k[0][3];
    for (int r = 1; r < rounds_; ++r) {
        // The row shift lies in the choice of words: row 0 comes from s0, row 1 from s1, row 2
        // from s2, row 3 from s3. Each new column reads all four old ones, so results wait in t0
        // to t3 until the round is done.
        unsigned int t0 = Te[0][s0 >> 24] ^ Te[1][(s1 >> 16) & 0xff] ^ Te[2][(s2 >> 8) & 0xff] ^ Te[3][s3 & 0xff] ^ k[r][0];
        unsigned int t1 = Te[0][s1 >> 24] ^ Te[1][(s2 >> 16) & 0xff] ^ Te[2][(s3 >> 8) & 0xff] ^ Te[3][s0 & 0xff] ^ k[r][1];
        unsigned int t2 = Te[0][s2 >> 24] ^ Te[1][(s3 >> 16) & 0xff] ^ Te[2][(s0 >> 8) & 0xff] ^ Te[3][s1 & 0xff] ^ k[r][2];
        unsigned int t3 = Te[0][s3 >> 24] ^ Te[1][(s0 >> 16) & 0xff] ^ Te[2][(s1 >> 8) & 0xff] ^ Te[3][s2 & 0xff] ^ k[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const unsigned int* last = k[rounds_];
    // The last round has no column mixing, so it uses the plain S-box in place of the Te tables.
    storeWord(word(S[s0 >> 24], S[(s1 >> 16) & 0xff], S[(s2 >> 8) & 0xff], S[s3 & 0xff]) ^ last[0], out);
    storeWord(word(S[s1 >> 24], S[(s2 >> 16) & 0xff], S[(s3 >> 8) & 0xff], S[s0 & 0xff]) ^ last[1], out + 4);
    storeWord(word(S[s2 >> 24], S[(s3 >> 16) & 0xff], S[(s0 >> 8) & 0xff], S[s1 & 0xff]) ^ last[2], out + 8);
    storeWord(word(S[s3 >> 24], S[(s0 >> 16) & 0xff], S[(s1 >> 8) & 0xff], S[s2 & 0xff]) ^ last[3], out + 12);
}

void AES::DecryptBlock128(const unsigned char* in, unsigned char* out)
{
    const auto& Td = kTables.Td;
    const unsigned int(*k)[8] = decryptKeys_;
    unsigned int s0 = loadWord(in) ^ k[0][0];
    unsigned int s1 = loadWord(in + 4) ^ k[0][1];
    unsigned int s2 = loadWord(in + 8) ^ k[0][2];
    unsigned int s3 = loadWord(in + 12) ^ k[0][3];
    for (int r = 1; r < rounds_; ++r) {
        // Rows shift the other way when deciphering, so column 0 draws on s0, s3, s2, s1.
        unsigned int t0 = Td[0][s0 >> 24] ^ Td[1][(s3 >> 16) & 0xff] ^ Td[2][(s2 >> 8) & 0xff] ^ Td[3][s1 & 0xff] ^ k[r][0];
        unsigned int t1 = Td[0][s1 >> 24] ^ Td[1][(s0 >> 16) & 0xff] ^ Td[2][(s3 >> 8) & 0xff] ^ Td[3][s2 & 0xff] ^ k[r][1];
        unsigned int t2 = Td[0][s2 >> 24] ^ Td[1][(s1 >> 16) & 0xff] ^ Td[2][(s0 >> 8) & 0xff] ^ Td[3][s3 & 0xff] ^ k[r][2];
        unsigned int t3 = Td[0][s3 >> 24] ^ Td[1][(s2 >> 16) & 0xff] ^ Td[2][(s1 >> 8) & 0xff] ^ Td[3][s0 & 0xff] ^ k[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const unsigned int* last = k[rounds_];
    storeWord(word(Si[s0 >> 24], Si[(s3 >> 16) & 0xff], Si[(s2 >> 8) & 0xff], Si[s1 & 0xff]) ^ last[0], out);
    storeWord(word(Si[s1 >> 24], Si[(s0 >> 16) & 0xff], Si[(s3 >> 8) & 0xff], Si[s2 & 0xff]) ^ last[1], out + 4);
    storeWord(word(Si[s2 >> 24], Si[(s1 >> 16) & 0xff], Si[(s0 >> 8) & 0xff], Si[s3 & 0xff]) ^ last[2], out + 8);
    storeWord(word(Si[s3 >> 24], Si[(s2 >> 16) & 0xff], Si[(s1 >> 8) & 0xff], Si[s0 & 0xff]) ^ last[3], out + 12);
}

void AES::EncryptBlockGeneral(const unsigned char* in, unsigned char* out)
{
    const auto& Te = kTables.Te;
    const int nb = blockSize_ / 4;
    int s1, s2, s3;
    shiftOffsets(nb, &s1, &s2, &s3);
    unsigned int a[8];
    unsigned int t[8];
    for (int i = 0; i < nb; ++i) {
        a[i] = loadWord(in + 4 * i) ^ encryptKeys_[0][i];
    }
    for (int r = 1; r < rounds_; ++r) {
        for (int i = 0; i < nb; ++i) {
            // The offsets wrap around the block. With 8 words they are 1, 3 and 4, so column 6
            // takes its rows from words 6, 7, 1 and 2.
            t[i] = Te[0][a[i] >> 24] ^ Te[1][(a[(i + s1) % nb] >> 16) & 0xff] ^ Te[2][(a[(i + s2) % nb] >> 8) & 0xff] ^
                   Te[3][a[(i + s3) % nb] & 0xff] ^ encryptKeys_[r][i];
        }
        std::memcpy(a, t, sizeof(unsigned int) * static_cast<size_t>(nb));
    }
    for (int i = 0; i < nb; ++i) {
        unsigned int w = word(S[a[i] >> 24], S[(a[(i + s1) % nb] >> 16) & 0xff], S[(a[(i + s2) % nb] >> 8) & 0xff],
                              S[a[(i + s3) % nb] & 0xff]);
        storeWord(w ^ encryptKeys_[rounds_][i], out + 4 * i);
    }
}

void AES::DecryptBlockGeneral(const unsigned char* in, unsigned char* out)
{
    const auto& Td = kTables.Td;
    const int nb = blockSize_ / 4;
    int s1, s2, s3;
    shiftOffsets(nb, &s1, &s2, &s3);
    unsigned int a[8];
    unsigned int t[8];
    for (int i = 0; i < nb; ++i) {
        a[i] = loadWord(in + 4 * i) ^ decryptKeys_[0][i];
    }
    for (int r = 1; r < rounds_; ++r) {
        for (int i = 0; i < nb; ++i) {
            // Adding nb before the subtraction keeps the index from going negative, where % would
            // give a negative result: for column 0, offset 1 and 8 words it yields 7.
            t[i] = Td[0][a[i] >> 24] ^ Td[1][(a[(i + nb - s1) % nb] >> 16) & 0xff] ^
                   Td[2][(a[(i + nb - s2) % nb] >> 8) & 0xff] ^ Td[3][a[(i + nb - s3) % nb] & 0xff] ^ decryptKeys_[r][i];
        }
        std::memcpy(a, t, sizeof(unsigned int) * static_cast<size_t>(nb));
    }
    for (int i = 0; i < nb; ++i) {
        unsigned int w = word(Si[a[i] >> 24], Si[(a[(i + nb - s1) % nb] >> 16) & 0xff],
                              Si[(a[(i + nb - s2) % nb] >> 8) & 0xff], Si[a[(i + nb - s3) % nb] & 0xff]);
        storeWord(w ^ decryptKeys_[rounds_][i], out + 4 * i);
    }
}

// Combines exactly one block in place; both CBC directions use it.
void AES::XorBlock(unsigned char* target, const unsigned char* source)
{
    if (!initialised_) {
        return;
    }
    for (int i = 0; i < blockSize_; ++i) {
        target[i] ^= source[i];
    }
}

void AES::Encrypt(const unsigned char* in, unsigned char* out, size_t length, int mode)
{
    // Partial blocks are refused outright; padding is the caller's business, as in EncryptText.
    if (!initialised_ || length == 0 || length % static_cast<size_t>(blockSize_) != 0) {
        return;
    }
    const size_t bs = static_cast<size_t>(blockSize_);
    for (size_t offset = 0; offset < length; offset += bs) {
        const unsigned char* block = in + offset;
        unsigned char* result = out + offset;
        if (mode == CBC) {
            // chain_ doubles as the work buffer: plain text is mixed into it, the sum is
            // enciphered, and the cipher block then replaces it for the next round.
            XorBlock(chain_, block);
            EncryptBlock(chain_, result);
            std::memcpy(chain_, result, bs);
        } else if (mode == CFB) {
            unsigned char stream[32];
            EncryptBlock(chain_, stream);
            for (size_t i = 0; i < bs; ++i) {
                result[i] = static_cast<unsigned char>(stream[i] ^ block[i]);
            }
            // The chain is taken from the output, which holds cipher text here; the input block
            // may just have been overwritten.
            std::memcpy(chain_, result, bs);
        } else {
            // A mode other than CBC or CFB is handled as ECB, where blocks are independent and the
            // chain is left alone.
            EncryptBlock(block, result);
        }
    }
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, size_t length, int mode)
{
    if (!initialised_ || length == 0 || length % static_cast<size_t>(blockSize_) != 0) {
        return;
    }
    const size_t bs = static_cast<size_t>(blockSize_);
    for (size_t offset = 0; offset < length; offset += bs) {
        unsigned char block[32];
        std::memcpy(block, in + offset, bs);  // in and out may be the same buffer
        unsigned char* result = out + offset;
        if (mode == CBC) {
            DecryptBlock(block, result);
            XorBlock(result, chain_);
            // The next block needs this block's cipher text, so it comes from the saved copy.
            std::memcpy(chain_, block, bs);
        } else if (mode == CFB) {
            unsigned char stream[32];
            // CFB enciphers the chain in both directions: the same key stream that was added to
            // the text takes it off again.
            EncryptBlock(chain_, stream);
            for (size_t i = 0; i < bs; ++i) {
                result[i] = static_cast<unsigned char>(stream[i] ^ block[i]);
            }
            std::memcpy(chain_, block, bs);
        } else {
            DecryptBlock(block, result);
        }
    }
}

std::vector<unsigned char> AES::EncryptText(const std::string& text, const std::string& key)
{
    const size_t n = text.size();
    // There is always at least one byte of padding: 5 bytes of text become 16 with padding value
    // 11, and 16 bytes become 32 with a full block of 16s.
    const size_t padded = (n / 16 + 1) * 16;
    const unsigned char pad = static_cast<unsigned char>(16 - n % 16);
    // The buffer starts out filled with the padding value, so copying the text over its front
    // leaves the padding in place.
    std::vector<unsigned char> plain(padded, pad);
    std::memcpy(plain.data(), text.data(), n);

    unsigned char keyBuffer[16];
    keyBytes(key, keyBuffer);
    AES cipher;
    // The key is passed as the chain seed too, but ECB never reads the chain.
    cipher.SetKey(keyBuffer, keyBuffer, 16, 16);
    std::vector<unsigned char> out(padded, 0);
    cipher.Encrypt(plain.data(), out.data(), padded, ECB);
    SecureZeroMemory(plain.data(), plain.size());
    return out;
}

int AES::EncryptText(const std::string& text, unsigned char* out, size_t outCapacity, const std::string& key)
{
    const size_t padded = (text.size() / 16 + 1) * 16;
    // Room is needed for the closing zero as well, so a 5-byte text takes 17 bytes. The upper
    // limit keeps the length within the int returned.
    if (out == nullptr || outCapacity < padded + 1 || padded > 0x7fffffff) {
        return -1;
    }
    std::vector<unsigned char> cipher = EncryptText(text, key);
    std::memcpy(out, cipher.data(), cipher.size());
    // The zero is not part of the returned length, and cipher text may contain zero bytes itself,
    // so readers must go by the length.
    out[cipher.size()] = 0;
    return static_cast<int>(cipher.size());
}

std::string AES::DecryptText(const unsigned char* in, size_t length, const std::string& key)
{
    if (in == nullptr || length == 0 || length % 16 != 0) {
        return std::string();
    }
    unsigned char keyBuffer[16];
    keyBytes(key, keyBuffer);
    AES cipher;
    cipher.SetKey(keyBuffer, keyBuffer, 16, 16);
    std::vector<unsigned char> plain(length, 0);
    cipher.Decrypt(in, plain.data(), length, ECB);

    // The last byte tells how many bytes to remove, and all of them must hold that same value: a
    // final 3 needs two more 3s before it.
    const unsigned int pad = plain[length - 1];
    bool valid = pad >= 1 && pad <= 16 && pad <= length;
    for (size_t i = 0; valid && i < pad; ++i) {
        valid = plain[length - 1 - i] == pad;
    }
    // Deciphering with a different key usually ends up here. The caller sees an empty string, the
    // same answer as for an enciphered empty text.
    if (!valid) {
        SecureZeroMemory(plain.data(), plain.size());
        reportBadPadding();
        return std::string();
    }
    std::string result(reinterpret_cast<const char*>(plain.data()), length - pad);
    // The work buffer is wiped with a call the compiler may not drop; the returned string is the
    // caller's to look after.
    SecureZeroMemory(plain.data(), plain.size());
    return result;
}
