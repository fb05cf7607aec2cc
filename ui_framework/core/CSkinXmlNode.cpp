// A node of a parsed CSkinXml document: a small value that names one element
// and indexes its attributes on first use. It borrows the document, which must
// outlive it. UI thread only.
#include "ui_framework/core/CSkinXmlNode.h"

#include <cwchar>

#include "ui_framework/core/CSkinXml.h"

namespace SkinUI {

// Hands out the tag name, text, relatives and attributes of one element by turning offsets stored
// in the document into pointers into its text buffer. A node is a document pointer plus an element
// index. A null document pointer marks it invalid, and a step to a missing relative returns such a
// node, so loops can end on IsValid(). Attributes are scanned when they are first asked for and
// kept as offsets inside the node, so a copied node carries them along.
CSkinXmlNode::CSkinXmlNode() : m_document(nullptr), m_element(0), m_attributeCount(0) {}

CSkinXmlNode::CSkinXmlNode(CSkinXml* document, uint32_t element)
    : m_document(document), m_element(element), m_attributeCount(0) {
    // Index 0 means "none" in the element links, so it and an index past the table both give an
    // invalid node. The accessors then need to test only m_document before they call ElementAt.
    if (m_document && (element == 0 || element >= m_document->GetElementCount())) m_document = nullptr;
}

LPCWSTR CSkinXmlNode::GetTagName() const {
    if (!m_document) return nullptr;
    return m_document->GetText() + m_document->ElementAt(m_element).name;
}

LPCWSTR CSkinXmlNode::GetData() const {
    if (!m_document) return nullptr;
    return m_document->GetText() + m_document->ElementAt(m_element).data;
}

CSkinXmlNode CSkinXmlNode::FirstChild() const {
    if (!m_document) return CSkinXmlNode();
    uint32_t child = m_document->ElementAt(m_element).child;
    return child ? CSkinXmlNode(m_document, child) : CSkinXmlNode();
}

CSkinXmlNode CSkinXmlNode::NextSibling() const {
    if (!m_document) return CSkinXmlNode();
    uint32_t next = m_document->ElementAt(m_element).next;
    return next ? CSkinXmlNode(m_document, next) : CSkinXmlNode();
}

CSkinXmlNode CSkinXmlNode::GetParent() const {
    if (!m_document) return CSkinXmlNode();
    uint32_t parent = m_document->ElementAt(m_element).parent;
    return parent ? CSkinXmlNode(m_document, parent) : CSkinXmlNode();
}

bool CSkinXmlNode::HasChildren() const { return m_document && m_document->ElementAt(m_element).child != 0; }

// Steps over the NUL-terminated name and value pieces between the end of the
// tag name and the element's data offset.
void CSkinXmlNode::IndexAttributes() {
    m_attributeCount = 0;
    if (!m_document) return;
    const CSkinXml::Element& el = m_document->ElementAt(m_element);
    LPWSTR text = m_document->GetText();
    LPCWSTR p = text + el.name;
    LPCWSTR end = text + el.data;
    p += std::wcslen(p) + 1;
    // With tag a at offset 1 followed by b="c", the name is recorded at 3 and the value at 6; the
    // walk then meets the closing bracket at 8 and stops short of the data offset 9.
    while (p < end) {
        while (*p > 0 && *p <= 32) ++p;
        if (p >= end || *p == 0 || *p == L'>' || *p == L'/') break;
        uint32_t name = static_cast<uint32_t>(p - text);
        p += std::wcslen(p) + 1;
        while (*p > 0 && *p <= 32) ++p;
        if (*p++ != L'"') break;
        m_attributes[m_attributeCount].name = name;
        m_attributes[m_attributeCount].value = static_cast<uint32_t>(p - text);
        // Stops before a 65th pair could be written past m_attributes; later attributes are not
        // found by name or index.
        if (++m_attributeCount == kMaxAttributes) break;
        p += std::wcslen(p) + 1;
    }
}

bool CSkinXmlNode::HasAttributes() { return GetAttributeCount() > 0; }

int CSkinXmlNode::GetAttributeCount() {
    if (!m_document) return 0;
    // Zero also stands for "not scanned yet", so an element without attributes is scanned again on
    // each call.
    if (m_attributeCount == 0) IndexAttributes();
    return m_attributeCount;
}

LPCWSTR CSkinXmlNode::GetAttributeNameAt(int index) {
    if (!m_document) return nullptr;
    if (index < 0 || index >= GetAttributeCount()) return L"";
    return m_document->GetText() + m_attributes[index].name;
}

LPCWSTR CSkinXmlNode::GetAttributeValueAt(int index) {
    if (!m_document) return nullptr;
    if (index < 0 || index >= GetAttributeCount()) return L"";
    return m_document->GetText() + m_attributes[index].value;
}

LPCWSTR CSkinXmlNode::GetAttributeValue(LPCWSTR name) {
    if (!m_document || !name) return nullptr;
    // Must precede the loop, because this call is what fills m_attributes.
    int count = GetAttributeCount();
    LPCWSTR text = m_document->GetText();
    for (int i = 0; i < count; ++i) {
        if (std::wcscmp(text + m_attributes[i].name, name) == 0) return text + m_attributes[i].value;
    }
    return nullptr;
}

bool CSkinXmlNode::ReadAttribute(LPCWSTR name, LPWSTR buffer, size_t length) {
    LPCWSTR value = GetAttributeValue(name);
    if (!value) return false;
    // Truncation still returns true, and a null buffer turns the call into a test for presence. An
    // absent attribute leaves the buffer untouched.
    if (buffer && length > 0) wcsncpy_s(buffer, length, value, _TRUNCATE);
    return true;
}

}  // namespace SkinUI
