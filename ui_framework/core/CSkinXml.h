#pragma once
#include <windows.h>

#include <cstdint>

#include "ui_framework/core/CSkinXmlNode.h"

namespace SkinUI {

// Encodings of CSkinXml::LoadFromBytes / LoadFromFile.
enum SkinXmlEncoding : int {
    kSkinXmlUtf8 = 0,
    kSkinXmlUtf16 = 1,   // with a byte-order mark
    kSkinXmlAnsi = 2,    // the system ANSI code page
};

// The skin markup parser: reads a layout into one UTF-16 buffer and parses it
// in place into a flat array of element records (elements, double-quoted
// attributes, five entities, comments and processing instructions). Used by the
// dialog builder and the controls; a document is a short-lived local or member
// object on the UI thread.
class CSkinXml {
public:
    // Largest layout accepted from a file or the skin archive (bytes).
    enum : uint32_t { kMaxFileSize = 0x400000 };
    // Deepest element nesting accepted (deeper markup fails instead of
    // exhausting the stack).
    enum : int { kMaxDepth = 500 };

    struct Element {
        uint32_t name;     // offset of the tag name
        uint32_t child;    // first child (0 = none)
        uint32_t next;     // next sibling (0 = none)
        uint32_t parent;   // 0 for top-level elements
        uint32_t data;     // after the start tag's ">", or the position of "/>"
    };

    explicit CSkinXml(LPCWSTR text = nullptr);
    ~CSkinXml();
    CSkinXml(const CSkinXml&) = delete;
    CSkinXml& operator=(const CSkinXml&) = delete;

    bool LoadFromText(LPCWSTR text);
    // A layout file from the skin folder, or from the skin archive when one is in use.
    bool LoadFromFile(LPCWSTR name, int encoding = kSkinXmlUtf8);
    bool LoadFromBytes(const BYTE* bytes, DWORD size, int encoding = kSkinXmlUtf8);
    void Clear();
    // Records an error (message cut to 99 characters, location to 49) and returns false.
    bool Fail(LPCWSTR message, LPCWSTR location);

    CSkinXmlNode GetRoot();
    bool IsValid() const { return m_elementCount > 1; }
    LPCWSTR GetLastErrorMessage() const { return m_errorMessage; }
    LPCWSTR GetLastErrorLocation() const { return m_errorLocation; }
    bool IsPreservingWhiteSpace() const { return m_preserveWhiteSpace; }

    // For CSkinXmlNode.
    const Element& ElementAt(uint32_t index) const { return m_elements[index]; }
    uint32_t GetElementCount() const { return m_elementCount; }
    LPWSTR GetText() const { return m_text; }

private:
    bool Parse();
    bool ParseElements(LPWSTR& p, uint32_t parent, int depth);
    bool ParseAttributes(LPWSTR& p);
    bool ParseData(LPWSTR& p, LPWSTR& dest, WCHAR end);
    bool ReserveElement(uint32_t* index);

    LPWSTR m_text = nullptr;
    Element* m_elements = nullptr;
    uint32_t m_elementCount = 0;
    uint32_t m_elementCapacity = 0;
    WCHAR m_errorMessage[100] = {};
    WCHAR m_errorLocation[50] = {};
    bool m_preserveWhiteSpace = true;
};

}  // namespace SkinUI
