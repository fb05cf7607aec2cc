#pragma once
#include <windows.h>
#include <ole2.h>
#include <richedit.h>
#include <textserv.h>

namespace SkinUI {

class CRichEditUI;

// The interface identifiers of the windowless text services and their host.
// Defined here by value: the import library's symbols do not answer under
// every system (the services then refuse the query with E_NOINTERFACE).
extern const IID IID_ITextServices;  // {8D33F740-CF58-11CE-A89D-00AA006CADC5}
extern const IID IID_ITextHost;      // {C5BDD8D0-D26E-11CE-A89E-00AA006CADC5}

// The host through which the system's windowless rich-edit text services
// ("msftedit.dll") see a CRichEditUI: their device context, client rectangle,
// formats and property bits come from here, and their scroll bars, caret,
// timers, capture and notifications are turned into the framework's (the
// control's scroll bars, the manager's timers, dirty rectangles and
// notifications). Reference counted: the control holds the one reference from
// Init and releases it; the host then deletes itself and its text services.
// UI thread only.
class CTxtWinHost : public ITextHost {
public:
    enum : DWORD {
        FlagWordWrap = 0x2,
        FlagRich = 0x8,
        FlagInPlaceActive = 0x20,
        FlagTransparent = 0x40,
        FlagTimer = 0x80,
        FlagCaptured = 0x100,
        FlagCaretShown = 0x200,
        FlagSizeChanged = 0x400,
    };

    CTxtWinHost();
    CTxtWinHost(const CTxtWinHost&) = delete;
    CTxtWinHost& operator=(const CTxtWinHost&) = delete;

    // Creates the text services for `owner`. `create` gives the edit style
    // and the first text (null: multi-line, no text). False when the library,
    // its entry point or the interface is missing, or the text is refused;
    // the caller then releases the half-built host. The reason of a failure
    // is logged once per process (see LastFailure).
    bool Init(CRichEditUI* owner, const CREATESTRUCTW* create);

    ITextServices* GetTextServices() const { return m_services; }
    // The control is going: the services are deactivated and released now,
    // so that nothing calls back into the control even while some other
    // reference keeps the host alive.
    void DetachOwner();
    void SetClientRect(const RECT& rc);
    const RECT& GetClientRect() const { return m_client; }
    void SetFont(HFONT font);
    void SetColor(DWORD argb);
    void SetTransparent(bool transparent);
    void SetRichText(bool rich);
    bool ActivateInPlace();
    // Lets the services set the cursor for `pt` (client coordinates) when it
    // lies in `rc` (null: the client rectangle). False when it does not.
    bool DoSetCursor(const RECT* rc, const POINT* pt);
    void MarkSizeChanged() { m_flags |= FlagSizeChanged; }

    int GetCaretWidth() const { return m_caretSize.cx; }
    // The width the caret takes on the screen: the services ask for width 0
    // when they mean the thinnest caret, which still covers one pixel.
    int GetCaretPaintWidth() const { return m_caretSize.cx > 0 ? m_caretSize.cx : 1; }
    int GetCaretHeight() const { return m_caretSize.cy; }
    bool IsCaptured() const { return (m_flags & FlagCaptured) != 0; }
    bool IsCaretShown() const { return (m_flags & FlagCaretShown) != 0; }
    DWORD GetFlags() const { return m_flags; }
    const CHARFORMAT2W& GetCharFormat() const { return m_charFormat; }
    const PARAFORMAT2& GetParaFormat() const { return m_paraFormat; }

    // The library the services come from ("msftedit.dll"). Tests point it at
    // a missing one to see the control run without services; null restores it.
    static void SetLibraryName(LPCWSTR name);
    // Why the last Init failed (empty when none has), and how many failures
    // were written to the log (at most one per process).
    static LPCWSTR LastFailure();
    static int LoggedFailureCount();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITextHost
    HDC TxGetDC() override;
    INT TxReleaseDC(HDC hdc) override;
    WINBOOL TxShowScrollBar(INT bar, WINBOOL show) override;
    WINBOOL TxEnableScrollBar(INT bars, INT arrows) override;
    WINBOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, WINBOOL redraw) override;
    WINBOOL TxSetScrollPos(INT bar, INT pos, WINBOOL redraw) override;
    void TxInvalidateRect(LPCRECT rc, WINBOOL mode) override;
    void TxViewChange(WINBOOL update) override;
    WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
    WINBOOL TxShowCaret(WINBOOL show) override;
    WINBOOL TxSetCaretPos(INT x, INT y) override;
    WINBOOL TxSetTimer(UINT id, UINT timeout) override;
    void TxKillTimer(UINT id) override;
    void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updateRect,
                          UINT flags) override;
    void TxSetCapture(WINBOOL capture) override;
    void TxSetFocus() override;
    void TxSetCursor(HCURSOR cursor, WINBOOL text) override;
    WINBOOL TxScreenToClient(LPPOINT pt) override;
    WINBOOL TxClientToScreen(LPPOINT pt) override;
    HRESULT TxActivate(LONG* oldState) override;
    HRESULT TxDeactivate(LONG newState) override;
    HRESULT TxGetClientRect(LPRECT rc) override;
    HRESULT TxGetViewInset(LPRECT rc) override;
    HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
    HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
    COLORREF TxGetSysColor(int index) override;
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
    HRESULT TxGetMaxLength(DWORD* length) override;
    HRESULT TxGetScrollBars(DWORD* bars) override;
    HRESULT TxGetPasswordChar(TCHAR* ch) override;
    HRESULT TxGetAcceleratorPos(LONG* pos) override;
    HRESULT TxGetExtent(LPSIZEL extent) override;
    HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
    HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
    HRESULT TxNotify(DWORD code, void* data) override;
    HIMC TxImmGetContext() override;
    void TxImmReleaseContext(HIMC himc) override;
    HRESULT TxGetSelectionBarWidth(LONG* width) override;

protected:
    virtual ~CTxtWinHost();

private:
    void FillCharFormat(HFONT font);
    void ReleaseServices();
    void ReportPropertyChange(DWORD mask, DWORD bits);

    CRichEditUI* m_owner = nullptr;  // not owned
    LONG m_refs = 0;
    ITextServices* m_services = nullptr;  // owned (one reference)
    DWORD m_style = ES_MULTILINE;
    DWORD m_flags = 0;
    SIZE m_caretSize = {};
    SIZE m_placedCaretSize = {};
    LONG m_selectionBarWidth = 0;
    LONG m_maxLength = 32767;
    RECT m_client = {};
    SIZEL m_extent = {};
    CHARFORMAT2W m_charFormat = {};
    PARAFORMAT2 m_paraFormat = {};
    LONG m_acceleratorPos = -1;
    WCHAR m_passwordChar = 0;
};

}  // namespace SkinUI
