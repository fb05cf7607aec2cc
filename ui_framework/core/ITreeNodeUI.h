#pragma once
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// What the skin builder needs of a tree node: the row layout that takes the
// controls written inside a "TreeNode" element. A node answers
// CControlUI::QueryInterfaceByName(L"ITreeNode") with this part of itself; the
// builder never names the node's class.
class ITreeNodeUI {
public:
    virtual IContainerUI* GetRowContainer() = 0;

protected:
    ~ITreeNodeUI() = default;
};

}  // namespace SkinUI
