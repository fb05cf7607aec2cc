// The tag words of the controls library and the factory that the dialog
// builder asks for them. One row per tag word: a new control adds its rows here.
#include "ui_framework/controls/StandardControls.h"

#include <cwchar>

#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CUiPtrArray.h"
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/CChildLayoutUI.h"
#include "ui_framework/controls/CComboUI.h"
#include "ui_framework/controls/CDateTimeUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CGifAnimUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CListContainerElementUI.h"
#include "ui_framework/controls/CListHBoxElementUI.h"
#include "ui_framework/controls/CListHeaderItemUI.h"
#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CListLabelElementUI.h"
#include "ui_framework/controls/CListTextElementUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/controls/CProgressUI.h"
#include "ui_framework/controls/CRichEditUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CSliderUI.h"
#include "ui_framework/controls/CTabLayoutUI.h"
#include "ui_framework/controls/CTextUI.h"
#include "ui_framework/controls/CTileLayoutUI.h"
#include "ui_framework/controls/CTreeNodeUI.h"
#include "ui_framework/controls/CTreeViewUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/controls/CWebBrowserUI.h"

namespace SkinUI {

namespace {

// Turns a tag word into a new control. A constant table ties each word to an instance of this
// template, and CreateStandardControl scans it from the top and returns what the matching row
// makes. RegisterStandardControls puts that function on the skin manager's factory list, and the
// initialiser of the constant at the end of the file calls it before main.
template <class T>
CControlUI* Make()
{
    return new T();
}

struct ControlTag {
    const wchar_t* tag;
    CControlUI* (*make)();
    bool exactCase;  // only "GifAnim" is matched with its case
};

// Two words may share a maker, as "VBox" and "VerticalLayout" do. The rows hold only literals and
// function addresses, so the table is ready before any run-time initialiser could ask for a
// control.
const ControlTag kControlTags[] = {
    {L"VerticalLayout", &Make<CVerticalLayoutUI>, false},
    {L"VBox", &Make<CVerticalLayoutUI>, false},
    {L"HorizontalLayout", &Make<CHorizontalLayoutUI>, false},
    {L"HBox", &Make<CHorizontalLayoutUI>, false},
    {L"TileLayout", &Make<CTileLayoutUI>, false},
    {L"TabLayout", &Make<CTabLayoutUI>, false},
    {L"ChildLayout", &Make<CChildLayoutUI>, false},
    {L"Label", &Make<CLabelUI>, false},
    {L"Button", &Make<CButtonUI>, false},
    {L"Edit", &Make<CEditUI>, false},
    {L"RichEdit", &Make<CRichEditUI>, false},
    {L"Option", &Make<COptionUI>, false},
    {L"CheckBox", &Make<CCheckBoxUI>, false},
    {L"Text", &Make<CTextUI>, false},
    {L"ScrollBar", &Make<CScrollBarUI>, false},
    {L"Progress", &Make<CProgressUI>, false},
    {L"Slider", &Make<CSliderUI>, false},
    {L"DateTime", &Make<CDateTimeUI>, false},
    {L"GifAnim", &Make<CGifAnimUI>, true},
    {L"ActiveX", &Make<CActiveXUI>, false},
    {L"WebBrowser", &Make<CWebBrowserUI>, false},
    {L"List", &Make<CListUI>, false},
    {L"ListHeader", &Make<CListHeaderUI>, false},
    {L"ListHeaderItem", &Make<CListHeaderItemUI>, false},
    {L"ListLabelElement", &Make<CListLabelElementUI>, false},
    {L"ListTextElement", &Make<CListTextElementUI>, false},
    {L"ListContainerElement", &Make<CListContainerElementUI>, false},
    {L"ListHBoxElement", &Make<CListHBoxElementUI>, false},
    {L"Combo", &Make<CComboUI>, false},
    {L"ComboBox", &Make<CComboUI>, false},
    {L"TreeView", &Make<CTreeViewUI>, false},
    {L"Tree", &Make<CTreeViewUI>, false},
    {L"TreeNode", &Make<CTreeNodeUI>, false},
};

}  // namespace

// No pointer to the new control is kept here, so it is the caller's from then on.
CControlUI* CreateStandardControl(LPCWSTR tag)
{
    if (!tag)
        return nullptr;
    for (const ControlTag& row : kControlTags) {
        // "vbox" finds the "VBox" row, but "gifanim" finds nothing, because that row asks for the
        // exact case.
        bool same = row.exactCase ? std::wcscmp(tag, row.tag) == 0 : _wcsicmp(tag, row.tag) == 0;
        if (same)
            return row.make();
    }
    return nullptr;
}

void RegisterStandardControls()
{
    CUiPtrArray* factories = CSkinManager::GetControlFactories();
    // The list stores untyped pointers, so code that takes the factory out must cast it back to
    // this same signature before calling it.
    void* factory = reinterpret_cast<void*>(&CreateStandardControl);
    // A negative index means not yet listed. This test is what makes repeated calls harmless.
    if (factories->Find(factory) < 0)
        factories->Add(factory);
}

}  // namespace SkinUI

// Registered before main in every program that links the library: the
// library's CMake target makes each consumer's link keep this symbol, so the
// object file cannot be left out of a static link.
extern "C" {
// A const at namespace scope is internal to its file by default. The extern declaration gives it a
// symbol that the linker can see, and the C linkage keeps the name plain.
extern const int SkinUI_StandardControlsRegistered;
// The comma expression runs the registration and then yields 1. It runs during static
// initialisation, when globals of other files may not be constructed yet, so whatever registration
// touches must work that early.
const int SkinUI_StandardControlsRegistered = (SkinUI::RegisterStandardControls(), 1);
}
