#pragma once
#include <windows.h>

#include "ui_framework/core/CSkinXml.h"
#include "ui_framework/core/CUiString.h"

namespace SkinUI {

class CControlUI;
class CSkinManager;

// Lets a window create the controls of its own tag words ("WebPanel", ...).
class IDialogBuilderCallback {
public:
    // A new control for `tag`, or null when the window knows no such tag.
    virtual CControlUI* CreateCustomControl(LPCWSTR tag) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// Turns a skin layout into a tree of controls. A builder is a short-lived
// local object of the code that builds; the controls it makes belong to the
// parent they are added to (or, for the top level, to the caller). UI thread only.
class CSkinBuilder {
public:
    CSkinBuilder();
    ~CSkinBuilder();
    CSkinBuilder(const CSkinBuilder&) = delete;
    CSkinBuilder& operator=(const CSkinBuilder&) = delete;

    // `source` is an integer resource id (MAKEINTRESOURCEW) of `type`, markup
    // text starting with "<", or a layout file name (skin folder or skin zip).
    // Returns the first top-level control, null on failure.
    CControlUI* Build(LPCWSTR source, LPCWSTR type = nullptr, IDialogBuilderCallback* callback = nullptr,
                      CSkinManager* manager = nullptr, CControlUI* parent = nullptr);
    // Builds again from the document already loaded.
    CControlUI* BuildLoaded(IDialogBuilderCallback* callback = nullptr, CSkinManager* manager = nullptr,
                            CControlUI* parent = nullptr);

    CSkinXml* GetMarkup() { return &m_xml; }
    // The parser's message of the last failed load (empty when none).
    LPCWSTR GetLastErrorMessage() const;
    LPCWSTR GetLastErrorLocation() const;

    // Creates the control of a tag word: the framework's own words ("Control",
    // "Container"), then the registered control factories in order; null when
    // none knows the word. Exposed for the controls' own sub-builders and tests.
    static CControlUI* CreateControlForTag(LPCWSTR tag);

private:
    CControlUI* BuildChildren(CSkinXmlNode& node, CControlUI* parent, CSkinManager* manager);
    bool BuildTreeNode(CSkinXmlNode& element, CControlUI* parent, CSkinManager* manager, CControlUI*& result);
    void ApplyRootResources(CSkinXmlNode& root, CSkinManager* manager);

    CSkinXml m_xml;
    IDialogBuilderCallback* m_callback = nullptr;
    // Type of the last resource load (null when the layout came from elsewhere);
    // a named type points into m_resourceTypeText.
    LPCWSTR m_resourceType = nullptr;
    CUiString m_resourceTypeText;
    // An include failed for good (nested too deeply: an include cycle); the
    // build returns null with the parser's error fields telling why.
    bool m_failed = false;
};

}  // namespace SkinUI
