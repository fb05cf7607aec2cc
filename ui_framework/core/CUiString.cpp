// CUiString: the UI framework's wide string with a small inline buffer. Value type,
// owned by whoever holds it; UI thread only (no locking).
#include "ui_framework/core/CUiString.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Stores a terminated wide text either in the object's own array or in a malloc block, with m_pstr
// pointing at whichever is in use. Assign and Append choose the storage by comparing the new
// length with this threshold, and most other operations are built on those two. The length is not
// stored but counted up to the terminator when needed. If an allocation fails in Assign or Append,
// the old text stays in place and the caller is not told.
const int kHeapThreshold = 63;  // this many characters or more go to the heap
}

CUiString::CUiString() : m_pstr(m_szBuffer)
{
    m_szBuffer[0] = L'\0';
}

CUiString::CUiString(wchar_t ch) : m_pstr(m_szBuffer)
{
    m_szBuffer[0] = ch;
    m_szBuffer[1] = L'\0';
}

CUiString::CUiString(const wchar_t* text, int length) : m_pstr(m_szBuffer)
{
    m_szBuffer[0] = L'\0';
    Assign(text, length);
}

CUiString::CUiString(const CUiString& src) : m_pstr(m_szBuffer)
{
    // m_pstr must point at this object's own array, not at the source's. The array is terminated
    // first so that a failed allocation in Assign leaves a valid empty string.
    m_szBuffer[0] = L'\0';
    Assign(src.m_pstr, -1);
}

CUiString::~CUiString()
{
    if (m_pstr != m_szBuffer)
        free(m_pstr);
}

int CUiString::GetLength() const
{
    return static_cast<int>(wcslen(m_pstr));
}

void CUiString::Assign(const wchar_t* text, int length)
{
    if (text == nullptr)
        text = L"";
    if (length < 0)
        length = static_cast<int>(wcslen(text));
    // A 62-character text stays inline and a 63-character one goes to the heap, although the
    // 64-character array could just hold it with its terminator.
    if (length < kHeapThreshold) {
        // The source may point into our own heap buffer: move before freeing.
        wmemmove(m_szBuffer, text, length);
        m_szBuffer[length] = L'\0';
        if (m_pstr != m_szBuffer) {
            free(m_pstr);
            m_pstr = m_szBuffer;
        }
        return;
    }
    // Reuses the block only when the new text is no longer than the current one, since the
    // capacity is not recorded. The move copes with a source inside the same block.
    if (m_pstr != m_szBuffer && length <= GetLength()) {
        wmemmove(m_pstr, text, length);
        m_pstr[length] = L'\0';
        return;
    }
    size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
    wchar_t* buffer = static_cast<wchar_t*>(malloc(bytes));
    if (buffer == nullptr)
        return;  // out of memory: keep the old text
    // Copies before the old block is freed, because the source may lie inside it.
    wmemcpy(buffer, text, length);
    buffer[length] = L'\0';
    if (m_pstr != m_szBuffer)
        free(m_pstr);
    m_pstr = buffer;
}

void CUiString::Empty()
{
    if (m_pstr != m_szBuffer)
        free(m_pstr);
    m_pstr = m_szBuffer;
    m_szBuffer[0] = L'\0';
}

const CUiString& CUiString::operator=(const CUiString& src)
{
    if (this != &src)
        Assign(src.m_pstr, -1);
    return *this;
}

const CUiString& CUiString::operator=(const wchar_t* text)
{
    if (text == nullptr)
        Empty();
    else
        Assign(text, -1);
    return *this;
}

const CUiString& CUiString::operator=(wchar_t ch)
{
    Empty();
    m_szBuffer[0] = ch;
    m_szBuffer[1] = L'\0';
    return *this;
}

void CUiString::Append(const wchar_t* text)
{
    if (text == nullptr)
        return;
    int oldLength = GetLength();
    int added = static_cast<int>(wcslen(text));
    int newLength = oldLength + added;
    // Writes straight to the inline array, relying on heap texts having at least 63 characters: a
    // shorter total then means that the text is already inline.
    if (newLength < kHeapThreshold) {
        wmemmove(m_szBuffer + oldLength, text, added);
        // The terminator is written separately because, when a string is appended to itself, the
        // copy overwrites the source's own terminator.
        m_szBuffer[newLength] = L'\0';
        return;
    }
    size_t bytes = (static_cast<size_t>(newLength) + 1) * sizeof(wchar_t);
    if (m_pstr == m_szBuffer) {
        wchar_t* buffer = static_cast<wchar_t*>(malloc(bytes));
        if (buffer == nullptr)
            return;
        wmemcpy(buffer, m_szBuffer, oldLength);
        wmemcpy(buffer + oldLength, text, added);
        buffer[newLength] = L'\0';
        m_pstr = buffer;
        return;
    }
    // The appended text may be our own buffer, which realloc can move.
    bool self = text >= m_pstr && text <= m_pstr + oldLength;
    // The offset is taken while the old block is still valid; after realloc the source is found
    // again from the new address.
    ptrdiff_t offset = self ? text - m_pstr : 0;
    wchar_t* buffer = static_cast<wchar_t*>(realloc(m_pstr, bytes));
    if (buffer == nullptr)
        return;
    m_pstr = buffer;
    if (self)
        text = m_pstr + offset;
    wmemmove(m_pstr + oldLength, text, added);
    m_pstr[newLength] = L'\0';
}

const CUiString& CUiString::operator+=(const CUiString& src)
{
    Append(src.m_pstr);
    return *this;
}

const CUiString& CUiString::operator+=(const wchar_t* text)
{
    Append(text);
    return *this;
}

const CUiString& CUiString::operator+=(wchar_t ch)
{
    // Append needs a terminated text, so the character is wrapped in one; a null character
    // therefore adds nothing.
    wchar_t text[2] = {ch, L'\0'};
    Append(text);
    return *this;
}

CUiString CUiString::operator+(const wchar_t* text) const
{
    CUiString result(*this);
    result.Append(text);
    return result;
}

CUiString CUiString::operator+(const CUiString& src) const
{
    CUiString result(*this);
    result.Append(src.m_pstr);
    return result;
}

bool CUiString::operator==(const wchar_t* text) const
{
    return Compare(text) == 0;
}

bool CUiString::operator!=(const wchar_t* text) const
{
    return Compare(text) != 0;
}

int CUiString::Compare(const wchar_t* text) const
{
    // Null compares as an empty text, so an empty string equals a null pointer.
    return wcscmp(m_pstr, text ? text : L"");
}

int CUiString::CompareNoCase(const wchar_t* text) const
{
    return _wcsicmp(m_pstr, text ? text : L"");
}

CUiString CUiString::Left(int n) const
{
    int length = GetLength();
    if (n < 0)
        n = 0;
    if (n > length)
        n = length;
    return CUiString(m_pstr, n);
}

CUiString CUiString::Mid(int start, int n) const
{
    int length = GetLength();
    if (start < 0 || start > length)
        return CUiString();
    // A negative count means "to the end", and a count past the end is cut: Mid(4, 5) on "abcdef"
    // gives n = 2 and returns "ef".
    if (n < 0 || start + n > length)
        n = length - start;
    if (n < 1)
        return CUiString();
    return CUiString(m_pstr + start, n);
}

CUiString CUiString::Right(int n) const
{
    int length = GetLength();
    if (n < 0)
        return CUiString();
    if (n > length)
        n = length;
    return CUiString(m_pstr + length - n, n);
}

int CUiString::Find(const wchar_t* text, int start) const
{
    if (text == nullptr)
        return -1;
    // A start equal to the length is accepted and searches from the terminator. Replace depends on
    // this when its last replacement ends the text.
    if (start != 0 && (start < 0 || start > GetLength()))
        return -1;
    if (text[0] == L'\0')
        return start;  // C's wcsstr finds an empty text at once; not every runtime does
    const wchar_t* found = wcsstr(m_pstr + start, text);
    return found ? static_cast<int>(found - m_pstr) : -1;
}

int CUiString::Find(wchar_t ch, int start) const
{
    if (start != 0 && (start < 0 || start >= GetLength()))
        return -1;
    // Searching for the null character finds the terminator, as wcschr does, so the result is then
    // the length.
    const wchar_t* found = wcschr(m_pstr + start, ch);
    return found ? static_cast<int>(found - m_pstr) : -1;
}

int CUiString::ReverseFind(wchar_t ch) const
{
    const wchar_t* found = wcsrchr(m_pstr, ch);
    return found ? static_cast<int>(found - m_pstr) : -1;
}

int CUiString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    if (oldText == nullptr || oldText[0] == L'\0')
        return 0;
    if (newText == nullptr)
        newText = L"";
    int oldLength = static_cast<int>(wcslen(oldText));
    int newLength = static_cast<int>(wcslen(newText));
    int count = 0;
    int pos = Find(oldText, 0);
    while (pos >= 0) {
        CUiString rest = Mid(pos + oldLength);
        CUiString result = Left(pos);
        result.Append(newText);
        result.Append(rest.GetData());
        Assign(result.GetData(), result.GetLength());
        ++count;
        // Resumes behind the inserted text, so a replacement that contains the old text is not
        // replaced again. Turning "a" into "aa" in "aXa" gives "aaXa", then from position 2
        // "aaXaa", and returns 2.
        pos = Find(oldText, pos + newLength);
    }
    return count;
}

void CUiString::MakeLower()
{
    _wcslwr(m_pstr);
}

int CUiString::Format(const wchar_t* format, ...)
{
    if (format == nullptr) {
        Empty();
        return -1;
    }
    va_list args;
    va_start(args, format);
    // The first pass only measures the result. It uses up the argument list, which is why va_start
    // is called again before the second pass.
    int length = _vscwprintf(format, args);
    va_end(args);
    if (length < 0) {
        Empty();
        return -1;
    }
    // Formatting goes to a separate buffer, so the arguments may point into this string's current
    // text, which Assign replaces only afterwards.
    wchar_t* buffer = static_cast<wchar_t*>(calloc(static_cast<size_t>(length) + 1, sizeof(wchar_t)));
    if (buffer == nullptr) {
        Empty();
        return -1;
    }
    va_start(args, format);
    int written = _vsnwprintf(buffer, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    if (written < 0) {
        free(buffer);
        Empty();
        return -1;
    }
    Assign(buffer, written);
    free(buffer);
    return written;
}

int CUiString::FormatShort(const wchar_t* format, ...)
{
    // wvsprintfW writes at most 1024 characters: format into a buffer that size
    // so a long result cannot overrun, then keep the first 63.
    wchar_t buffer[1025] = {0};
    va_list args;
    va_start(args, format);
    int written = wvsprintfW(buffer, format ? format : L"", args);
    va_end(args);
    // A 100-character result is cut at index 63 and keeps 63 characters, which Assign then puts on
    // the heap. The return value is still 100, so a result above 63 tells the caller that text was
    // lost.
    if (written > kInlineChars - 1)
        buffer[kInlineChars - 1] = L'\0';
    Assign(buffer, -1);
    return written;
}
