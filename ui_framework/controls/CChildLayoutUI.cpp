// CChildLayoutUI: a container built from its own layout file (see
// CChildLayoutUI.h). Owned like any container; UI thread only.
#include "ui_framework/controls/CChildLayoutUI.h"

#include <cwchar>
#include <string>
#include <vector>

#include "ui_framework/core/CSkinBuilder.h"

namespace SkinUI {

namespace {

// Layout files being built right now, outermost first. A file that is
// already being built further out includes itself (directly or through
// other child layouts) and would be built forever.
std::vector<std::wstring>& FilesBeingBuilt()
{
    static std::vector<std::wstring> files;
    return files;
}

bool IsBeingBuilt(const CUiString& file)
{
    for (const std::wstring& name : FilesBeingBuilt()) {
        if (_wcsicmp(name.c_str(), file.GetData()) == 0)
            return true;
    }
    return false;
}

// Counts a file as being built for the lifetime of the object.
class BuildingFile {
public:
    explicit BuildingFile(const CUiString& file) { FilesBeingBuilt().emplace_back(file.GetData()); }
    ~BuildingFile() { FilesBeingBuilt().pop_back(); }
    BuildingFile(const BuildingFile&) = delete;
    BuildingFile& operator=(const BuildingFile&) = delete;
};

}  // namespace

CChildLayoutUI::CChildLayoutUI() = default;

CChildLayoutUI::~CChildLayoutUI() = default;

LPCWSTR CChildLayoutUI::GetClassTag() const { return L"ChildLayout"; }

LPVOID CChildLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"ChildLayout") == 0)
        return static_cast<CChildLayoutUI*>(this);
    return CControlUI::QueryInterfaceByName(name);
}

void CChildLayoutUI::SetLayoutFile(LPCWSTR file) { m_layoutFile = file ? file : L""; }

void CChildLayoutUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (name && value && wcscmp(name, L"xmlfile") == 0)
        SetLayoutFile(value);
    else
        CContainerUI::ApplyAttribute(name, value);
}

// The control's own initialisation (DoInit, the init delegates) is not run:
// initialising a child layout means building its content.
void CChildLayoutUI::Init()
{
    if (m_layoutFile.IsEmpty())
        return;
    // Initialised again (moved to another parent): the content is there.
    if (GetChildCount() > 0 && m_builtFile == m_layoutFile.GetData())
        return;
    if (IsBeingBuilt(m_layoutFile)) {
        RemoveAllChildren();
        return;
    }

    const BuildingFile building(m_layoutFile);
    CSkinBuilder builder;
    CControlUI* root = builder.Build(m_layoutFile.GetData(), nullptr, nullptr, m_manager, nullptr);
    if (root) {
        if (GetChildCount() > 0)
            RemoveAllChildren();  // the content of a file named before
        // Adding initialises the new tree, child layouts in it included,
        // while this file still counts as being built.
        if (!AddChild(root))
            root->Destroy();
        m_builtFile = m_layoutFile;
    } else {
        RemoveAllChildren();
        m_builtFile = L"";
    }
}

}  // namespace SkinUI
