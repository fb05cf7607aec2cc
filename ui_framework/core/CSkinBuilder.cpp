// CSkinBuilder: builds a control tree from a skin layout. Builders are local
// objects of the window (or control) code that builds; the controls they make
// are owned by the parents they are added to, and the top-level control by the
// caller (a window makes it its manager's root). UI thread only.
#include "ui_framework/core/CSkinBuilder.h"

#include <cwchar>
#include <cwctype>

#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/controls/CWebBrowserUI.h"

namespace SkinUI {

namespace {

typedef CControlUI* (*ControlFactory)(LPCWSTR tag);

bool FlagOn(LPCWSTR value)
{
    return value && _wcsicmp(value, L"true") == 0;
}

bool TagIs(LPCWSTR tag, LPCWSTR word)
{
    return _wcsicmp(tag, word) == 0;
}

DWORD ParseHexColor(LPCWSTR value)
{
    if (value && *value == L'#')
        ++value;
    return static_cast<DWORD>(std::wcstoul(value ? value : L"", nullptr, 16));
}

template <class T>
CControlUI* Make()
{
    return new T();
}

struct TagEntry {
    const wchar_t* tag;
    CControlUI* (*make)();
};

// Tag words are matched without regard to case (GifAnim excepted). The table
// holds the controls the controls library provides; any other tag word goes to
// the control factories and then to the window's callback.
const TagEntry kTags[] = {
    {L"Control", &Make<CControlUI>},
    {L"Container", &Make<CContainerUI>},
    {L"VerticalLayout", &Make<CVerticalLayoutUI>},
    {L"VBox", &Make<CVerticalLayoutUI>},
    {L"HorizontalLayout", &Make<CHorizontalLayoutUI>},
    {L"HBox", &Make<CHorizontalLayoutUI>},
    {L"Label", &Make<CLabelUI>},
    {L"Button", &Make<CButtonUI>},
    {L"ScrollBar", &Make<CScrollBarUI>},
    {L"ActiveX", &Make<CActiveXUI>},
    {L"WebBrowser", &Make<CWebBrowserUI>},
};

// Reads a named attribute of an element, names compared without regard to case.
LPCWSTR FindAttributeNoCase(CSkinXmlNode& node, LPCWSTR name)
{
    int count = node.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (_wcsicmp(node.GetAttributeNameAt(i), name) == 0)
            return node.GetAttributeValueAt(i);
    }
    return nullptr;
}

}  // namespace

CSkinBuilder::CSkinBuilder() = default;

CSkinBuilder::~CSkinBuilder() = default;

LPCWSTR CSkinBuilder::GetLastErrorMessage() const
{
    return m_xml.GetLastErrorMessage();
}

LPCWSTR CSkinBuilder::GetLastErrorLocation() const
{
    return m_xml.GetLastErrorLocation();
}

CControlUI* CSkinBuilder::CreateControlForTag(LPCWSTR tag)
{
    if (!tag)
        return nullptr;
    for (const TagEntry& entry : kTags) {
        if (TagIs(tag, entry.tag))
            return entry.make();
    }
    return nullptr;
}

CControlUI* CSkinBuilder::Build(LPCWSTR source, LPCWSTR type, IDialogBuilderCallback* callback,
                                CSkinManager* manager, CControlUI* parent)
{
    if (IS_INTRESOURCE(source)) {
        HMODULE module = CSkinManager::GetResourceModule();
        HRSRC res = ::FindResourceW(module, source, type);
        if (!res)
            return nullptr;
        HGLOBAL global = ::LoadResource(module, res);
        if (!global)
            return nullptr;
        m_callback = callback;
        DWORD size = ::SizeofResource(module, res);
        const void* bytes = ::LockResource(global);
        if (!bytes || !m_xml.LoadFromBytes(static_cast<const BYTE*>(bytes), size, 0))
            return nullptr;
        // A named type is copied: an include resolved later must not depend on
        // the caller's buffer still being there.
        if (type && !IS_INTRESOURCE(type)) {
            m_resourceTypeText = type;
            m_resourceType = m_resourceTypeText.GetData();
        } else {
            m_resourceType = type;
        }
    } else {
        if (!source)
            return nullptr;
        bool ok = (source[0] == L'<') ? m_xml.LoadFromText(source) : m_xml.LoadFromFile(source, 0);
        if (!ok)
            return nullptr;
    }
    return BuildLoaded(callback, manager, parent);
}

CControlUI* CSkinBuilder::BuildLoaded(IDialogBuilderCallback* callback, CSkinManager* manager,
                                      CControlUI* parent)
{
    m_callback = callback;
    CSkinXmlNode root = m_xml.GetRoot();
    if (!root.IsValid())
        return nullptr;
    if (manager) {
        ApplyRootResources(root, manager);
        LPCWSTR rootTag = root.GetTagName();
        if (rootTag && TagIs(rootTag, L"Window") && manager->GetHostWindow()) {
            int count = root.GetAttributeCount();
            for (int i = 0; i < count; ++i)
                manager->ApplyWindowAttribute(root.GetAttributeNameAt(i), root.GetAttributeValueAt(i));
        }
    }
    return BuildChildren(root, parent, manager);
}

void CSkinBuilder::ApplyRootResources(CSkinXmlNode& root, CSkinManager* manager)
{
    for (CSkinXmlNode node = root.FirstChild(); node.IsValid(); node = node.NextSibling()) {
        LPCWSTR tag = node.GetTagName();
        if (!tag)
            continue;
        int count = node.GetAttributeCount();
        if (TagIs(tag, L"Image")) {
            LPCWSTR name = nullptr;
            LPCWSTR resType = nullptr;
            DWORD mask = 0;
            bool shared = false;
            for (int i = 0; i < count; ++i) {
                LPCWSTR attr = node.GetAttributeNameAt(i);
                LPCWSTR value = node.GetAttributeValueAt(i);
                if (_wcsicmp(attr, L"name") == 0)
                    name = value;
                else if (_wcsicmp(attr, L"restype") == 0)
                    resType = value;
                else if (_wcsicmp(attr, L"mask") == 0)
                    mask = ParseHexColor(value);
                else if (_wcsicmp(attr, L"shared") == 0)
                    shared = FlagOn(value);
            }
            if (name)
                manager->LoadImageEntry(name, resType, mask, false, shared);
        } else if (TagIs(tag, L"Font")) {
            int id = -1;
            LPCWSTR face = nullptr;
            int size = 12;
            bool bold = false, underline = false, italic = false, isDefault = false, shared = false;
            for (int i = 0; i < count; ++i) {
                LPCWSTR attr = node.GetAttributeNameAt(i);
                LPCWSTR value = node.GetAttributeValueAt(i);
                if (_wcsicmp(attr, L"id") == 0)
                    id = static_cast<int>(std::wcstol(value, nullptr, 10));
                else if (_wcsicmp(attr, L"name") == 0)
                    face = value;
                else if (_wcsicmp(attr, L"size") == 0)
                    size = static_cast<int>(std::wcstol(value, nullptr, 10));
                else if (_wcsicmp(attr, L"bold") == 0)
                    bold = FlagOn(value);
                else if (_wcsicmp(attr, L"underline") == 0)
                    underline = FlagOn(value);
                else if (_wcsicmp(attr, L"italic") == 0)
                    italic = FlagOn(value);
                else if (_wcsicmp(attr, L"default") == 0)
                    isDefault = FlagOn(value);
                else if (_wcsicmp(attr, L"shared") == 0)
                    shared = FlagOn(value);
            }
            if (id >= 0 && face) {
                manager->CreateFontEntry(id, face, size, bold, underline, italic, shared);
                if (isDefault)
                    manager->ReplaceDefaultFont(face, size, bold, underline, italic, shared);
            }
        } else if (TagIs(tag, L"Default")) {
            LPCWSTR name = FindAttributeNoCase(node, L"name");
            LPCWSTR value = FindAttributeNoCase(node, L"value");
            LPCWSTR sharedText = FindAttributeNoCase(node, L"shared");
            if (name)
                manager->SetClassDefaults(name, value ? value : L"", FlagOn(sharedText));
        } else if (TagIs(tag, L"MultiLanguage")) {
            LPCWSTR idText = FindAttributeNoCase(node, L"id");
            LPCWSTR value = FindAttributeNoCase(node, L"value");
            int id = idText ? static_cast<int>(std::wcstol(idText, nullptr, 10)) : -1;
            if (id >= 0 && value)
                CSkinManager::AddLanguageText(id, value);
        }
    }
}

CControlUI* CSkinBuilder::BuildChildren(CSkinXmlNode& node, CControlUI* parent, CSkinManager* manager)
{
    IContainerUI* container = nullptr;
    bool askedContainer = false;
    CControlUI* result = nullptr;
    for (CSkinXmlNode element = node.FirstChild(); element.IsValid(); element = element.NextSibling()) {
        LPCWSTR tag = element.GetTagName();
        if (!tag)
            continue;
        if (TagIs(tag, L"Image") || TagIs(tag, L"Font") || TagIs(tag, L"Default") ||
            TagIs(tag, L"MultiLanguage"))
            continue;

        if (TagIs(tag, L"Include")) {
            if (!element.HasAttributes())
                continue;
            wchar_t buffer[500] = {};
            int count = 1;
            if (element.ReadAttribute(L"count", buffer, 500))
                count = static_cast<int>(std::wcstol(buffer, nullptr, 10));
            buffer[0] = L'\0';
            if (!element.ReadAttribute(L"source", buffer, 500))
                continue;
            buffer[499] = L'\0';
            CSkinBuilder include;
            bool loaded = false;
            for (int i = 0; i < count; ++i) {
                if (!loaded) {
                    if (m_resourceType) {
                        int id = static_cast<int>(std::wcstol(buffer, nullptr, 10));
                        include.Build(MAKEINTRESOURCEW(id), m_resourceType, m_callback, manager, parent);
                    } else {
                        include.Build(buffer, nullptr, m_callback, manager, parent);
                    }
                    loaded = include.m_xml.GetRoot().IsValid();
                } else {
                    include.BuildLoaded(m_callback, manager, parent);
                }
            }
            continue;
        }

        CControlUI* control = CreateControlForTag(tag);
        if (!control) {
            CUiPtrArray* factories = CSkinManager::GetControlFactories();
            for (int i = 0; factories && i < factories->GetSize() && !control; ++i) {
                auto factory = reinterpret_cast<ControlFactory>(factories->GetAt(i));
                if (factory)
                    control = factory(tag);
            }
        }
        if (!control && m_callback)
            control = m_callback->CreateCustomControl(tag);
        if (!control)
            continue;

        if (element.HasChildren())
            BuildChildren(element, control, manager);

        if (parent) {
            wchar_t cover[256] = {};
            element.ReadAttribute(L"cover", cover, 256);
            cover[255] = L'\0';
            if (std::wcscmp(cover, L"true") == 0) {
                parent->SetCover(control);
            } else {
                if (!askedContainer) {
                    container = static_cast<IContainerUI*>(parent->QueryInterfaceByName(L"IContainer"));
                    askedContainer = true;
                }
                if (!container) {
                    // The parent cannot hold children; the new control has no owner.
                    control->Destroy();
                    return nullptr;
                }
                if (!container->AddChild(control)) {
                    control->Destroy();
                    continue;
                }
            }
        }

        if (manager) {
            control->AttachManager(manager, nullptr, false);
            if (LPCWSTR defaults = manager->GetClassDefaults(tag))
                control->ApplyAttributeList(defaults);
        }
        int count = element.GetAttributeCount();
        for (int i = 0; i < count; ++i)
            control->ApplyAttribute(element.GetAttributeNameAt(i), element.GetAttributeValueAt(i));
        if (manager)
            control->AttachManager(nullptr, nullptr, false);

        if (!result)
            result = control;
    }
    return result;
}

}  // namespace SkinUI
