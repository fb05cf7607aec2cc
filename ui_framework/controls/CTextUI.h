#pragma once
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

// A word-wrapped label ("Text") whose tagged text may hold links: with
// "showhtml" on, the painter reports where the first eight links were drawn;
// the control then shows a hand cursor over them, highlights the one under
// the mouse and sends "link" (wParam: the link's index) when the left button
// is released over one. UI thread only.
class CTextUI : public CLabelUI {
public:
    enum { MaxLinks = 8 };

    CTextUI();
    ~CTextUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    void HandleEvent(TUiEvent& event) override;
    void PaintTextLayer(HDC hdc) override;

    // The links as last drawn (window client coordinates).
    int GetLinkCount() const { return m_linkCount; }
    RECT GetLinkRect(int index) const;
    CUiString GetLinkTarget(int index) const;
    int GetHotLink() const { return m_hotLink; }

private:
    // The index of the link under `pt`, -1 for none (and always -1 while
    // tags are not shown: links of an earlier drawing do not count).
    int LinkAt(POINT pt) const;

    int m_linkCount = 0;
    RECT m_linkRects[MaxLinks] = {};
    CUiString m_linkTargets[MaxLinks];
    int m_hotLink = -1;
};

}  // namespace SkinUI
