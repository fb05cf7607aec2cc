// The skin markup parser: one UTF-16 buffer parsed in place into a flat array
// of element records; names and values are read straight out of the buffer.
// The document owns both buffers. UI thread only (it reads the manager's skin
// source statics). Every step checks for the end of the text, and nesting is
// bounded, so damaged markup ends in an error message, never a crash.
#include "ui_framework/core/CSkinXml.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/SkinZip.h"

namespace SkinUI {
namespace {

// The "> 0" test stops the scan at the terminator. Control characters 1 to 31 count as white space
// along with the space.
inline void SkipWhiteSpace(LPWSTR& p) {
    while (*p > 0 && *p <= 32) ++p;
}

// The terminator is not a name character, so SkipName cannot run past the end of the text. A
// hyphen or a dot ends a name.
inline bool IsNameChar(WCHAR c) {
    if (c < 0x80) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L':';
    }
    return std::iswalnum(c) != 0;
}

inline void SkipName(LPWSTR& p) {
    while (IsNameChar(*p)) ++p;
}

}  // namespace

CSkinXml::CSkinXml(LPCWSTR text) {
    if (text) LoadFromText(text);
}

CSkinXml::~CSkinXml() { Clear(); }

// The error message and location are left alone, so they can still be read after a failed load has
// cleared the document.
void CSkinXml::Clear() {
    std::free(m_text);
    std::free(m_elements);
    m_text = nullptr;
    m_elements = nullptr;
    m_elementCount = 0;
    m_elementCapacity = 0;
}

// Returns false so that callers can fail in one statement. Both strings are copied, truncated if
// need be, because location often points into m_text, which the load functions free right after a
// failed parse.
bool CSkinXml::Fail(LPCWSTR message, LPCWSTR location) {
    wcsncpy_s(m_errorMessage, _countof(m_errorMessage), message ? message : L"", _TRUNCATE);
    wcsncpy_s(m_errorLocation, _countof(m_errorLocation), location ? location : L"", _TRUNCATE);
    return false;
}

// Record 0 is a placeholder, so the first real element is record 1 and a count of 1 means there is
// no element.
CSkinXmlNode CSkinXml::GetRoot() { return m_elementCount > 1 ? CSkinXmlNode(this, 1) : CSkinXmlNode(); }

// The text is copied because parsing writes into the buffer. It must not point into this
// document's own buffer, which Clear frees first. Null is treated as empty text, which loads
// successfully but has no root.
bool CSkinXml::LoadFromText(LPCWSTR text) {
    Clear();
    if (!text) text = L"";
    size_t length = std::wcslen(text);
    if (length >= 0x7FFFFFFF) return Fail(L"File too large", nullptr);
    m_text = static_cast<LPWSTR>(std::malloc((length + 1) * sizeof(WCHAR)));
    if (!m_text) return Fail(L"Out of memory", nullptr);
    std::memcpy(m_text, text, (length + 1) * sizeof(WCHAR));
    if (!Parse()) {
        Clear();
        return false;
    }
    return true;
}

bool CSkinXml::LoadFromBytes(const BYTE* bytes, DWORD size, int encoding) {
    Clear();
    if (!bytes) size = 0;
    if (size >= 0x7FFFFFFF) return Fail(L"File too large", nullptr);
    if (encoding == kSkinXmlUtf8 || encoding == kSkinXmlAnsi) {
        UINT codePage = CP_UTF8;
        if (encoding == kSkinXmlUtf8) {
            // The byte order mark is optional for UTF-8 and is dropped so that it does not stand
            // before the first tag.
            if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
                bytes += 3;
                size -= 3;
            }
        } else {
            codePage = CP_ACP;
        }
        // This first call only measures. Because an explicit size is passed, the converted text
        // gets no terminator of its own, and the code adds one below.
        int wide = size ? MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(bytes), static_cast<int>(size),
                                              nullptr, 0)
                        : 0;
        if (wide < 0) wide = 0;
        m_text = static_cast<LPWSTR>(std::malloc((static_cast<size_t>(wide) + 1) * sizeof(WCHAR)));
        if (!m_text) return Fail(L"Out of memory", nullptr);
        if (wide)
            MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(bytes), static_cast<int>(size), m_text, wide);
        m_text[wide] = 0;
    } else if (encoding == kSkinXmlUtf16) {
        bool big = size > 1 && bytes[0] == 0xFE && bytes[1] == 0xFF;
        bool little = size > 1 && bytes[0] == 0xFF && bytes[1] == 0xFE;
        // UTF-16 input must start with a byte order mark, as nothing else tells the byte order.
        // This test also guarantees at least two bytes, so the subtraction below cannot wrap.
        if (!big && !little) return Fail(L"Unsupported text encoding", nullptr);
        // One unit is taken off for the mark, and an odd last byte is dropped: 7 bytes give 7 / 2
        // - 1 = 2 units.
        size_t units = size / 2 - 1;
        m_text = static_cast<LPWSTR>(std::malloc((units + 1) * sizeof(WCHAR)));
        if (!m_text) return Fail(L"Out of memory", nullptr);
        std::memcpy(m_text, bytes + 2, units * sizeof(WCHAR));
        if (big) {
            // Swaps the two bytes of each unit: "<" stored as 00 3C is read as 0x3C00 and becomes
            // 0x003C.
            for (size_t i = 0; i < units; ++i) m_text[i] = static_cast<WCHAR>((m_text[i] >> 8) | (m_text[i] << 8));
        }
        m_text[units] = 0;
    } else {
        return Fail(L"Unsupported text encoding", nullptr);
    }
    if (!Parse()) {
        Clear();
        return false;
    }
    return true;
}

bool CSkinXml::LoadFromFile(LPCWSTR name, int encoding) {
    SKINUI_ASSERT_UI_THREAD();
    Clear();
    if (!name) return Fail(L"Error opening file", nullptr);
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (CSkinManager::GetSkinZipName().IsEmpty()) {
        // Folder and name are joined as they are, with no separator added.
        CUiString path = CSkinManager::GetSkinFolder() + name;
        HANDLE file = CreateFileW(path.GetData(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Fail(L"Error opening file", nullptr);
        LARGE_INTEGER fileSize = {};
        // A failed size query becomes zero and is therefore reported as an empty file.
        if (!GetFileSizeEx(file, &fileSize)) fileSize.QuadPart = 0;
        if (fileSize.QuadPart == 0) {
            CloseHandle(file);
            return Fail(L"File is empty", nullptr);
        }
        if (fileSize.QuadPart > kMaxFileSize) {
            CloseHandle(file);
            return Fail(L"File too large", nullptr);
        }
        size = static_cast<DWORD>(fileSize.QuadPart);
        bytes = static_cast<BYTE*>(std::malloc(size));
        DWORD got = 0;
        BOOL ok = bytes && ReadFile(file, bytes, size, &got, nullptr);
        CloseHandle(file);
        // A short read counts as a failure, so a partly filled buffer is never parsed.
        if (!ok || got != size) {
            std::free(bytes);
            return Fail(L"Could not read file", nullptr);
        }
    } else {
        SkinZipHandle* zip = nullptr;
        bool opened = false;
        // A cached handle is only borrowed from the manager. The "opened" flag marks a handle
        // opened here, and only that one is closed below.
        if (CSkinManager::IsSkinZipCached()) {
            zip = CSkinManager::GetSkinZipHandle();
        } else {
            CUiString path = CSkinManager::GetSkinFolder() + CSkinManager::GetSkinZipName().GetData();
            zip = OpenSkinZip(path.GetData(), 0, ZIP_FILENAME);
            opened = zip != nullptr;
        }
        if (!zip) return Fail(L"Error opening zip file", nullptr);
        int index = -1;
        SkinZipEntry entry;
        // Failures are collected here instead of returning at once, so that every path reaches the
        // close and the free below.
        const wchar_t* error = nullptr;
        if (FindSkinZipItem(zip, name, true, &index, &entry) != ZR_OK) {
            error = L"Could not find ziped file";
        } else if (entry.uncompressedSize == 0) {
            error = L"File is empty";
        } else if (entry.uncompressedSize > kMaxFileSize) {
            error = L"File too large";
        } else {
            size = entry.uncompressedSize;
            bytes = static_cast<BYTE*>(std::malloc(size));
            // A failed allocation is turned into an error code, so it takes the same path as a
            // failed extraction.
            DWORD res = bytes ? ExtractSkinZipItem(zip, index, bytes, size, ZIP_MEMORY) : ZR_FLATE;
            if (res != ZR_OK && res != ZR_MORE) error = L"Could not unzip file";
        }
        if (opened) CloseSkinZip(zip);
        if (error) {
            std::free(bytes);
            return Fail(error, nullptr);
        }
    }
    // The bytes are converted into the document's own buffer, so this one can be freed whatever
    // the result.
    bool ok = LoadFromBytes(bytes, size, encoding);
    std::free(bytes);
    return ok;
}

// Growing may move the array, so an Element pointer is invalid after the next call; keep indexes
// instead. The new record is uninitialised and the caller must set every field.
bool CSkinXml::ReserveElement(uint32_t* index) {
    if (m_elementCount >= m_elementCapacity) {
        // Grows by half plus 500, giving 500, 1250, 2375 and so on. The sum is made in 64 bits so
        // that it cannot wrap before the limit check.
        uint64_t capacity = static_cast<uint64_t>(m_elementCapacity) + m_elementCapacity / 2 + 500;
        if (capacity > 0x7FFFFFFF) return false;
        Element* grown = static_cast<Element*>(std::realloc(m_elements, static_cast<size_t>(capacity) * sizeof(Element)));
        if (!grown) return false;
        m_elements = grown;
        m_elementCapacity = static_cast<uint32_t>(capacity);
    }
    *index = m_elementCount++;
    return true;
}

// Needs a terminated m_text and an empty element array, so that the placeholder gets index 0.
// Index 0 can then mean "none" in the child, next and parent links.
bool CSkinXml::Parse() {
    m_errorMessage[0] = 0;
    m_errorLocation[0] = 0;
    uint32_t placeholder;
    if (!ReserveElement(&placeholder)) return Fail(L"Out of memory", nullptr);
    m_elements[0] = Element{0, 0, 0, 0, 0};
    LPWSTR p = m_text;
    return ParseElements(p, 0, 0);
}

// Reads the sibling elements under one parent and calls itself for children. It returns true at
// the parent's closing tag, leaving p on it for the caller to match, or at an accepted end of
// text.
bool CSkinXml::ParseElements(LPWSTR& p, uint32_t parent, int depth) {
    // Each nesting level uses a stack frame, so this limit bounds the recursion.
    if (depth > kMaxDepth) return Fail(L"Elements nested too deeply", p);
    uint32_t previous = 0;
    for (;;) {
        // The text may end at top level or directly inside record 1, so a missing final closing
        // tag is tolerated there. Deeper down, the end of the text falls through to the error
        // below.
        if (*p == 0 && parent <= 1) return true;
        SkipWhiteSpace(p);
        // Text content is read only straight after a start tag. Text that follows a child element
        // or a comment ends in this error.
        if (*p != L'<') return Fail(L"Expected start tag", p);
        if (p[1] == L'/') return true;
        *p++ = 0;
        SkipWhiteSpace(p);
        // Comments, declarations and processing instructions are skipped.
        if (*p == L'!' || *p == L'?') {
            // The skip ends at the first "->" or "?>", even when "->" occurs inside a comment's
            // text.
            WCHAR close = *p == L'!' ? L'-' : L'?';
            while (*p && !(p[0] == close && p[1] == L'>')) ++p;
            if (*p) p += 2;
            SkipWhiteSpace(p);
            continue;
        }
        SkipWhiteSpace(p);
        uint32_t pos;
        if (!ReserveElement(&pos)) return Fail(L"Out of memory", p);
        Element* el = &m_elements[pos];
        // Names and data are stored as offsets from m_text, not as pointers.
        el->name = static_cast<uint32_t>(p - m_text);
        el->child = 0;
        el->next = 0;
        el->parent = parent;
        el->data = 0;
        // The first child hangs on its parent and later ones on the previous sibling. In
        // <a><b/><c/></a> the records are 1, 2 and 3: child of 1 is 2, next of 2 is 3.
        if (previous == 0 && parent != 0) m_elements[parent].child = pos;
        else if (previous != 0) m_elements[previous].next = pos;
        previous = pos;

        LPWSTR name = p;
        SkipName(p);
        LPWSTR nameEnd = p;
        // ParseAttributes overwrites the character at p and steps past it, so p must not be on the
        // terminator.
        if (*p == 0) return Fail(L"Error parsing element name", p);
        if (!ParseAttributes(p)) return false;
        SkipWhiteSpace(p);
        if (p[0] == L'/' && p[1] == L'>') {
            // An empty element's data points at the "/", which is then zeroed, so it reads as an
            // empty string.
            m_elements[pos].data = static_cast<uint32_t>(p - m_text);
            *p = 0;
            p += 2;
        } else {
            if (*p != L'>') return Fail(L"Expected start-tag closing", p);
            m_elements[pos].data = static_cast<uint32_t>(++p - m_text);
            LPWSTR dest = p;
            if (!ParseData(p, dest, L'<')) return false;
            if (*p == 0 && parent <= 1) return true;
            if (*p != L'<') return Fail(L"Expected end-tag start", p);
            if (p[0] == L'<' && p[1] != L'/') {
                if (!ParseElements(p, pos, depth + 1)) return false;
            }
            if (p[0] == L'<' && p[1] == L'/') {
                // The content ends here (dest may sit on this very "<").
                *dest = 0;
                p += 2;
                SkipWhiteSpace(p);
                // The name is not terminated until the tag is finished, because in <a> the
                // character after it is the ">" still to be tested. Hence the comparison by
                // length.
                size_t length = static_cast<size_t>(nameEnd - name);
                // Matching is case-sensitive. A longer closing name passes this prefix test but
                // fails at the ">" test: for "ab" closed by "abc", the "c" is found there.
                if (std::wcsncmp(p, name, length) != 0) return Fail(L"Unmatched closing tag", p);
                p += length;
                SkipWhiteSpace(p);
                if (*p++ != L'>') return Fail(L"Unmatched closing tag", p - 1);
            }
        }
        *nameEnd = 0;
        SkipWhiteSpace(p);
    }
}

bool CSkinXml::ParseAttributes(LPWSTR& p) {
    // A name directly followed by ">" or "/>" has no attributes (and "/" must
    // stay for the empty-element test).
    if (*p == L'>' || *p == L'/') return true;
    *p++ = 0;
    SkipWhiteSpace(p);
    while (*p && *p != L'>' && *p != L'/') {
        SkipName(p);
        LPWSTR nameEnd = p;
        SkipWhiteSpace(p);
        // In a="x" the equals sign and nameEnd are the same character, so the blank is written
        // first and the zero second. The other order would wipe out the name's terminator.
        if (*p != L'=') return Fail(L"Error while parsing attributes", p);
        *p++ = L' ';
        *nameEnd = 0;
        SkipWhiteSpace(p);
        if (*p++ != L'"') return Fail(L"Expected attribute value", p - 1);
        LPWSTR dest = p;
        if (!ParseData(p, dest, L'"')) return false;
        if (*p == 0) return Fail(L"Error while parsing attribute string", p);
        *dest = 0;
        // If entities or spaces shortened the value, the zero lies before the closing quote, which
        // is blanked so that only spaces follow. Otherwise the zero has already replaced the
        // quote.
        if (dest != p) *p = L' ';
        ++p;
        SkipWhiteSpace(p);
    }
    return true;
}

// Copies text from p to dest (which lags behind in the same buffer) up to
// `end` or the terminator, decoding the five entities; the gap left behind is
// filled with spaces.
bool CSkinXml::ParseData(LPWSTR& p, LPWSTR& dest, WCHAR end) {
    // The result is always true; callers look at *p to tell the end character from the end of the
    // text. Output is never longer than input, so d cannot overtake s.
    LPWSTR s = p;
    LPWSTR d = dest;
    for (;;) {
        WCHAR c = *s;
        if (c == 0 || c == end) break;
        if (c == L'&') {
            ++s;
            // Each comparison runs only if the one before it matched, so the look-ahead stops at
            // the terminator. Decoded output is not scanned again: "&amp;lt;" yields "&lt;".
            if (s[0] == L'a' && s[1] == L'm' && s[2] == L'p' && s[3] == L';') {
                *d++ = L'&';
                s += 4;
            } else if (s[0] == L'l' && s[1] == L't' && s[2] == L';') {
                *d++ = L'<';
                s += 3;
            } else if (s[0] == L'g' && s[1] == L't' && s[2] == L';') {
                *d++ = L'>';
                s += 3;
            } else if (s[0] == L'q' && s[1] == L'u' && s[2] == L'o' && s[3] == L't' && s[4] == L';') {
                *d++ = L'"';
                s += 5;
            } else if (s[0] == L'a' && s[1] == L'p' && s[2] == L'o' && s[3] == L's' && s[4] == L';') {
                *d++ = L'\'';
                s += 5;
            } else {
                *d++ = L'&';
            }
        } else if (c == L' ') {
            *d++ = *s++;
            // Only a run that starts with a space shrinks to that space. A leading line break or
            // tab is copied as it is.
            if (!m_preserveWhiteSpace) SkipWhiteSpace(s);
        } else {
            *d++ = *s++;
        }
    }
    // The slot at d is left out because, when nothing was removed, it holds the stop character
    // that the callers still test.
    for (LPWSTR fill = d + 1; fill < s; ++fill) *fill = L' ';
    p = s;
    dest = d;
    return true;
}

}  // namespace SkinUI
