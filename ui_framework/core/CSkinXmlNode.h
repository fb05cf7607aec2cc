#pragma once
#include <windows.h>

#include <cstdint>

namespace SkinUI {

class CSkinXml;

// A small value naming one element of a parsed CSkinXml document: tag,
// children, siblings and attributes (the first 64, indexed on first use). The
// texts it returns point into the document and live as long as it does.
// UI thread only.
class CSkinXmlNode {
public:
    enum { kMaxAttributes = 64 };

    CSkinXmlNode();
    CSkinXmlNode(CSkinXml* document, uint32_t element);

    bool IsValid() const { return m_document != nullptr; }
    LPCWSTR GetTagName() const;
    // Text content of the element ("" for an empty element).
    LPCWSTR GetData() const;
    CSkinXmlNode FirstChild() const;
    CSkinXmlNode NextSibling() const;
    CSkinXmlNode GetParent() const;
    bool HasChildren() const;
    bool HasAttributes();
    int GetAttributeCount();
    LPCWSTR GetAttributeNameAt(int index);
    LPCWSTR GetAttributeValueAt(int index);
    // Value of the first attribute named exactly `name`, null when absent.
    LPCWSTR GetAttributeValue(LPCWSTR name);
    // Copies the value of the first attribute named exactly `name` into
    // `buffer`, which holds `length` characters. At most length - 1 characters
    // are copied and the copy is always terminated. False when absent.
    bool ReadAttribute(LPCWSTR name, LPWSTR buffer, size_t length);

private:
    void IndexAttributes();

    CSkinXml* m_document;
    uint32_t m_element;
    int m_attributeCount;
    struct AttributePair {
        uint32_t name;
        uint32_t value;
    } m_attributes[kMaxAttributes];
};

}  // namespace SkinUI
