#pragma once
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CUiString.h"

namespace SkinUI {

// A container that fills itself from another layout file ("ChildLayout",
// "xmlfile"): when it is initialised in a window, the file's top control
// becomes its one child. It takes no children from markup and does not
// answer the container's interface names. UI thread only.
class CChildLayoutUI : public CContainerUI {
public:
    CChildLayoutUI();
    ~CChildLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void Init() override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;

    const CUiString& GetLayoutFile() const { return m_layoutFile; }
    void SetLayoutFile(LPCWSTR file);

private:
    CUiString m_layoutFile;
    // The file whose content the layout holds (empty before a build).
    CUiString m_builtFile;
};

}  // namespace SkinUI
