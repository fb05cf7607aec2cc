#pragma once
#include <cwchar>

// Wide string of the UI framework. Texts shorter than 63 characters live in an
// inline buffer; longer ones in a heap buffer of exactly length + 1 characters.
// Not thread-safe: UI thread only.
class CUiString {
public:
    enum { kInlineChars = 64 };

    CUiString();
    CUiString(wchar_t ch);
    CUiString(const wchar_t* text, int length = -1);
    CUiString(const CUiString& src);
    ~CUiString();

    void Assign(const wchar_t* text, int length = -1);
    void Empty();

    const CUiString& operator=(const CUiString& src);
    const CUiString& operator=(const wchar_t* text);
    const CUiString& operator=(wchar_t ch);

    void Append(const wchar_t* text);
    const CUiString& operator+=(const CUiString& src);
    const CUiString& operator+=(const wchar_t* text);
    const CUiString& operator+=(wchar_t ch);
    CUiString operator+(const wchar_t* text) const;
    CUiString operator+(const CUiString& src) const;

    bool operator==(const wchar_t* text) const;
    bool operator!=(const wchar_t* text) const;
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;

    wchar_t GetAt(int index) const { return m_pstr[index]; }
    const wchar_t* GetData() const { return m_pstr; }
    operator const wchar_t*() const { return m_pstr; }
    int GetLength() const;
    bool IsEmpty() const { return m_pstr[0] == L'\0'; }
    // True while the text sits in the inline buffer (no heap allocation).
    bool IsInline() const { return m_pstr == m_szBuffer; }

    CUiString Left(int n) const;
    CUiString Mid(int start, int n = -1) const;
    CUiString Right(int n) const;

    int Find(const wchar_t* text, int start = 0) const;
    int Find(wchar_t ch, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int Replace(const wchar_t* oldText, const wchar_t* newText);

    void MakeLower();

    // Windows printf conventions (%s is a wide text). Any length; -1 on error.
    int Format(const wchar_t* format, ...);
    // wvsprintfW into 64 characters; longer results are cut.
    int FormatShort(const wchar_t* format, ...);

private:
    wchar_t* m_pstr;
    wchar_t m_szBuffer[kInlineChars];
};
