#pragma once
#include <windows.h>
#include <richedit.h>

#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/IMessageFilterUI.h"
#include "ui_framework/core/IRichEditUI.h"

namespace SkinUI {

class CTxtWinHost;

// The windowless multi-line text box of the skins ("RichEdit"). It draws no
// text itself: the system's windowless rich-edit text services, created
// through its host CTxtWinHost, do; the control forwards the window's mouse,
// keyboard and IME messages to them (as a window filter), paints them into
// the window's DC and takes their scroll bars, caret, timers and
// notifications back into the framework. Without text services (library
// missing) it stays an empty container. UI thread only.
class CRichEditUI : public CContainerUI, public IMessageFilterUI, public IRichEditUI {
public:
    enum : UINT { CaretTimerId = 20 };
    static constexpr DWORD PromptColor = 0xFFB7B7B7;

    CRichEditUI();
    ~CRichEditUI() override;

    // CControlUI / CContainerUI
    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    CUiString GetText() const override;
    void SetText(LPCWSTR text) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void DoInit() override;
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintTextLayer(HDC hdc) override;
    void SetScrollOffset(SIZE offset) override;
    void ScrollLineUp() override;
    void ScrollLineDown() override;
    void ScrollPageUp() override;
    void ScrollPageDown() override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void ScrollLineLeft() override;
    void ScrollLineRight() override;
    void ScrollPageLeft() override;
    void ScrollPageRight() override;
    void ScrollToLeftEnd() override;
    void ScrollToRightEnd() override;

    // New operations.
    // Hands a message to the text services; S_FALSE without them. Return is
    // kept back and announced as "return" when the want flags say so.
    virtual HRESULT SendToTextServices(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool RedrawOnViewChange();
    // Notifications of the text services (the host's TxNotify).
    virtual void HandleTextNotification(DWORD code, void* data);

    // IMessageFilterUI
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    // IRichEditUI
    bool WantsTab() const override { return m_wantTab; }

    LRESULT SetSelection(LONG first, LONG last);
    void SelectNone() { SetSelection(-1, 0); }
    // The current selection (character positions); 0..0 without services.
    CHARRANGE GetSelection();

    void SetFont(int index);
    int GetFont() const { return m_font; }
    void SetTextColor(DWORD argb);
    DWORD GetTextColor() const { return m_textColor; }
    void SetTextPadding(RECT padding);
    RECT GetTextPadding() const { return m_textPadding; }
    void SetPromptText(LPCWSTR text);
    CUiString GetPromptText() const { return m_promptText; }
    void SetTransparent(bool transparent);
    bool IsTransparent() const { return m_transparent; }
    void SetRich(bool rich);
    bool IsRich() const { return m_rich; }
    void SetWantTab(bool want) { m_wantTab = want; }
    void SetWantReturn(bool want) { m_wantReturn = want; }
    bool WantsReturn() const { return m_wantReturn; }
    void SetWantCtrlReturn(bool want) { m_wantCtrlReturn = want; }
    bool WantsCtrlReturn() const { return m_wantCtrlReturn; }
    int GetLimitText() const { return m_limit; }
    DWORD GetEditStyle() const { return m_style; }
    bool IsCaretOn() const { return m_caretOn; }
    bool IsBarForced() const { return m_barForced; }

    // The host (null when the text services could not be created).
    CTxtWinHost* GetTextHost() const { return m_host; }

private:
    // The rectangle inside the inset and the visible bars.
    RECT VisibleArea() const;
    // The visible area shifted back by the bars' positions and grown by
    // their ranges: where the content lies.
    RECT ContentArea(const RECT& visible) const;
    void SendScroll(UINT message, WORD code);
    // The text height for `width` pixels (text services' natural size); -1 when unknown.
    LONG NaturalTextHeight(LONG width, LONG height);
    void TickCaret();

    CTxtWinHost* m_host = nullptr;  // one reference, released in the destructor
    bool m_barForced = false;
    bool m_wantTab = true;
    bool m_wantReturn = true;
    bool m_wantCtrlReturn = true;
    bool m_transparent = true;
    bool m_rich = true;
    DWORD m_textColor = 0;
    int m_font = -1;
    int m_limit = 32767;
    DWORD m_style = ES_MULTILINE;
    bool m_caretOn = true;
    bool m_initialised = false;
    RECT m_textPadding = {};
    CUiString m_promptText;
    // The manager this edit's message filter was added to (not owned): the
    // filter leaves that one, also after the edit moved to another window.
    CSkinManager* m_filterManager = nullptr;
};

}  // namespace SkinUI
