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
#include "ui_framework/core/ITreeNodeUI.h"

namespace SkinUI {

namespace {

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

// Layouts included inside included layouts, at most this deep: an include
// cycle (a layout that includes itself, directly or not) ends with a clear
// failure instead of exhausting the stack.
constexpr int kMaxIncludeDepth = 32;
int g_includeDepth = 0;  // UI thread only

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
    // The framework's own two tag words; every other control registers its
    // words through the control factories (the controls library does so for
    // its controls). Anything still unknown goes to the window's callback.
    if (TagIs(tag, L"Control"))
        return new CControlUI();
    if (TagIs(tag, L"Container"))
        return new CContainerUI();
    CUiPtrArray* factories = CSkinManager::GetControlFactories();
    for (int i = 0; factories && i < factories->GetSize(); ++i) {
        auto factory = reinterpret_cast<UiControlFactory>(factories->GetAt(i));
        if (CControlUI* control = factory ? factory(tag) : nullptr)
            return control;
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
    m_failed = false;
    CSkinXmlNode root = m_xml.GetRoot();
    if (!root.IsValid())
        return nullptr;
    if (manager) {
        ApplyRootResources(root, manager);
        // Only the window's own layout speaks for the window: a layout built
        // into a window that already has its tree (a card, a row, a child
        // layout) or included by another keeps its <Window> attributes to itself.
        LPCWSTR rootTag = root.GetTagName();
        const bool ownLayout = manager->GetHostWindow() && !manager->GetRootControl() && g_includeDepth == 0;
        if (rootTag && TagIs(rootTag, L"Window") && ownLayout) {
            int count = root.GetAttributeCount();
            for (int i = 0; i < count; ++i)
                manager->ApplyWindowAttribute(root.GetAttributeNameAt(i), root.GetAttributeValueAt(i));
        }
    }
    CControlUI* result = BuildChildren(root, parent, manager);
    if (m_failed) {
        // What was built into a parent stays with the parent; a top-level
        // control built here has no other owner.
        if (result && !parent)
            result->Destroy();
        return nullptr;
    }
    return result;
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
            if (g_includeDepth >= kMaxIncludeDepth) {
                m_xml.Fail(L"Include nested too deeply", buffer);
                m_failed = true;
                continue;
            }
            CSkinBuilder include;
            bool loaded = false;
            ++g_includeDepth;
            for (int i = 0; i < count && !include.m_failed; ++i) {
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
            --g_includeDepth;
            if (include.m_failed) {
                m_xml.Fail(include.GetLastErrorMessage(), include.GetLastErrorLocation());
                m_failed = true;
            }
            continue;
        }

        if (TagIs(tag, L"TreeNode")) {
            if (!BuildTreeNode(element, parent, manager, result))
                return nullptr;
            continue;
        }

        CControlUI* control = CreateControlForTag(tag);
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
            auto* parentNode = static_cast<ITreeNodeUI*>(parent->QueryInterfaceByName(L"ITreeNode"));
            if (std::wcscmp(cover, L"true") == 0) {
                parent->SetCover(control);
            } else if (parentNode) {
                // Controls written inside a tree node go into its row.
                IContainerUI* row = parentNode->GetRowContainer();
                if (!row || !row->AddChild(control)) {
                    control->Destroy();
                    continue;
                }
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
        if (manager) {
            // A parent that is already part of a window's tree keeps what is
            // built into it attached (its input, images and names work at
            // once; every name entry dies with its control). Otherwise the
            // tree is attached for real when a window makes it its root.
            CSkinManager* live = parent ? parent->GetManager() : nullptr;
            if (live)
                live->AdoptControls(control, parent, false);
            else
                control->AttachManager(nullptr, nullptr, false);
        }

        if (!result)
            result = control;
    }
    return result;
}

// A "TreeNode" element: the node joins its parent node (when the parent is
// one) before its attributes and children are read, and a top node joins the
// tree view after its whole sub-tree is built, so that the tree places the
// sub-tree under it. False when a top node's parent is no tree view (the
// level is given up).
bool CSkinBuilder::BuildTreeNode(CSkinXmlNode& element, CControlUI* parent, CSkinManager* manager,
                                 CControlUI*& result)
{
    CControlUI* node = CreateControlForTag(element.GetTagName());
    if (!node)
        return true;
    const bool underNode = parent && parent->QueryInterfaceByName(L"ITreeNode");
    if (underNode) {
        auto* container = static_cast<IContainerUI*>(parent->QueryInterfaceByName(L"IContainer"));
        if (!container || !container->AddChild(node)) {
            node->Destroy();
            return true;
        }
    }
    if (manager) {
        node->AttachManager(manager, nullptr, false);
        if (LPCWSTR defaults = manager->GetClassDefaults(L"TreeNode"))
            node->ApplyAttributeList(defaults);
    }
    const int count = element.GetAttributeCount();
    for (int i = 0; i < count; ++i)
        node->ApplyAttribute(element.GetAttributeNameAt(i), element.GetAttributeValueAt(i));
    if (element.HasChildren())
        BuildChildren(element, node, manager);
    if (!underNode) {
        auto* tree = parent && parent->QueryInterfaceByName(L"TreeView")
                         ? static_cast<IContainerUI*>(parent->QueryInterfaceByName(L"IContainer"))
                         : nullptr;
        if (!tree) {
            node->Destroy();
            return false;
        }
        if (!tree->AddChild(node)) {
            node->Destroy();
            return true;
        }
    }
    if (manager) {
        CControlUI* holder = node->GetParent();
        CSkinManager* live = holder ? holder->GetManager() : nullptr;
        if (live)
            live->AdoptControls(node, holder, false);
        else
            node->AttachManager(nullptr, nullptr, false);
    }
    if (!result)
        result = node;
    return true;
}

}  // namespace SkinUI
