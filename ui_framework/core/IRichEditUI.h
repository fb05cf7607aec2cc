#pragma once

namespace SkinUI {

// What the manager needs of a rich edit: whether it takes the Tab key itself
// (its want-Tab flag) instead of letting Tab move the focus. A rich edit answers
// CControlUI::QueryInterfaceByName(L"RichEdit") with this part of itself; the
// manager never casts a control on its class word.
class IRichEditUI {
public:
    virtual bool WantsTab() const = 0;

protected:
    ~IRichEditUI() = default;
};

}  // namespace SkinUI
