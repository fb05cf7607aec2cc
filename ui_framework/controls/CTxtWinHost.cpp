// CTxtWinHost: the host of the system's windowless rich-edit text services for
// one CRichEditUI. It answers the services' questions (DC, client rectangle,
// formats, property bits) from the control and its manager and turns their
// requests (scroll bars, caret, timers, capture, invalidation, notifications)
// into the framework's. Created by the control's DoInit with one reference,
// which the control releases; the last Release deletes the host, which first
// deactivates and releases the services. UI thread only.
#include "ui_framework/controls/CTxtWinHost.h"

#include <cstdio>
#include <cwchar>

#include "ui_framework/controls/CRichEditUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// A const at namespace scope is private to its source file unless an extern declaration comes
// first; the one in the header gives both identifiers external linkage.
const IID IID_ITextServices = {0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
const IID IID_ITextHost = {0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace {

const wchar_t kDefaultLibrary[] = L"msftedit.dll";
// Shared by every host in the process and read on each Init, so a change through SetLibraryName
// affects only hosts initialized afterwards.
wchar_t g_library[MAX_PATH] = L"msftedit.dll";
wchar_t g_lastFailure[256] = L"";
int g_loggedFailures = 0;

typedef HRESULT(WINAPI* CreateTextServicesProc)(IUnknown* outer, ITextHost* host, IUnknown** result);

// Remembers why the services could not be made; the first failure of the
// process is also written to the debug output and stderr (a window full of
// rich edits would otherwise repeat it once per control).
void NoteFailure(const wchar_t* what, DWORD code)
{
    // Rewritten on each failure, ahead of the logging test below, so LastFailure gives the newest
    // reason while the log keeps the first.
    std::swprintf(g_lastFailure, sizeof g_lastFailure / sizeof g_lastFailure[0], L"%ls (%ls, code 0x%08lX)", what,
                  g_library, static_cast<unsigned long>(code));
    if (g_loggedFailures > 0)
        return;
    ++g_loggedFailures;
    char line[400];
    std::snprintf(line, sizeof line, "SkinUI: rich edit runs without text services: %ls\n", g_lastFailure);
    ::OutputDebugStringA(line);
    std::fputs(line, stderr);
}

// Drops alpha and swaps the byte order, because a COLORREF holds red in its low byte: 0xFF112233
// becomes 0x00332211.
COLORREF ToColorRef(DWORD argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A null window gives the DC of the whole screen. The result is always positive, 96 when the
// device gives no usable value, so callers may divide by it.
int WindowDpi(HWND hwnd, int index)
{
    HDC dc = ::GetDC(hwnd);
    const int dpi = dc ? ::GetDeviceCaps(dc, index) : 96;
    if (dc)
        ::ReleaseDC(hwnd, dc);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

CTxtWinHost::CTxtWinHost() = default;

// Deleted only by the last Release.
CTxtWinHost::~CTxtWinHost()
{
    ReleaseServices();
}

void CTxtWinHost::ReleaseServices()
{
    // Makes a second call harmless: after DetachOwner the destructor comes through here again and
    // finds nothing to do.
    if (!m_services)
        return;
    ITextServices* services = m_services;
    services->OnTxInPlaceDeactivate();
    // Cleared before the Release, so that a call back into the host while the services go down
    // finds no services in ReportPropertyChange.
    m_services = nullptr;
    services->Release();
}

void CTxtWinHost::DetachOwner()
{
    // The services go first, while m_owner is still set: deactivation may call host methods that
    // use m_owner without a null test.
    ReleaseServices();
    m_owner = nullptr;
}

void CTxtWinHost::SetLibraryName(LPCWSTR name)
{
    // An overlong name is cut to MAX_PATH - 1 characters; wcsncpy then writes no terminator, so
    // the next line sets it.
    std::wcsncpy(g_library, name && *name ? name : kDefaultLibrary, MAX_PATH - 1);
    g_library[MAX_PATH - 1] = 0;
}

LPCWSTR CTxtWinHost::LastFailure() { return g_lastFailure; }

int CTxtWinHost::LoggedFailureCount() { return g_loggedFailures; }

// Fills only the fields that come from a font. Mask, size and text colour stay as they are, so
// SetFont can reuse it without losing the colour set by Init or SetColor.
void CTxtWinHost::FillCharFormat(HFONT font)
{
    LOGFONTW lf = {};
    // A null handle, or one that GetObjectW cannot describe, falls back to the stock GUI font, so
    // the format always gets a face and a height.
    if (!font || ::GetObjectW(font, sizeof lf, &lf) == 0)
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    CSkinManager* manager = m_owner ? m_owner->GetManager() : nullptr;
    const int dpiY = WindowDpi(manager ? manager->GetHostWindow() : nullptr, LOGPIXELSY);
    // A negative lfHeight is a character height in pixels and an inch has 1440 twips: -12 at 96
    // dpi gives 12 * 1440 / 96 = 180 twips, or 9 points.
    m_charFormat.yHeight = -lf.lfHeight * 1440 / dpiY;  // twips
    // The record is reused on a font change; without this, going from a bold font to a regular one
    // would leave the text bold.
    m_charFormat.dwEffects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE);
    if (lf.lfWeight >= FW_BOLD)
        m_charFormat.dwEffects |= CFE_BOLD;
    if (lf.lfItalic)
        m_charFormat.dwEffects |= CFE_ITALIC;
    if (lf.lfUnderline)
        m_charFormat.dwEffects |= CFE_UNDERLINE;
    m_charFormat.bCharSet = lf.lfCharSet;
    m_charFormat.bPitchAndFamily = lf.lfPitchAndFamily;
    std::wcsncpy(m_charFormat.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
    m_charFormat.szFaceName[LF_FACESIZE - 1] = 0;
}

bool CTxtWinHost::Init(CRichEditUI* owner, const CREATESTRUCTW* create)
{
    m_owner = owner;
    // The creator's reference, counted before the services see the host: starting from 0, a paired
    // AddRef and Release during creation would delete the host in the middle of Init.
    m_refs = 1;

    CSkinManager* manager = owner->GetManager();
    m_charFormat.cbSize = sizeof m_charFormat;
    // The mask names the fields that count. Bold, italic and underline are listed even when their
    // effect bits are clear, which then means "off" rather than "not specified".
    m_charFormat.dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                          CFM_UNDERLINE;  // 0xF8000007
    FillCharFormat(manager ? manager->GetFontHandle(owner->GetFont()) : nullptr);
    m_charFormat.crTextColor = ToColorRef(owner->GetTextColor());

    m_paraFormat.cbSize = sizeof m_paraFormat;
    m_paraFormat.dwMask = PFM_ALL;  // 0x8001003F
    m_paraFormat.wAlignment = PFA_LEFT;
    m_paraFormat.cTabCount = 1;
    m_paraFormat.rgxTabs[0] = 720;  // twips: half an inch

    // Kept for the host's lifetime: TxGetScrollBars and TxGetPropertyBits answer from it later.
    m_style = create ? static_cast<DWORD>(create->style) : ES_MULTILINE;
    if (m_style & ES_CENTER)
        m_paraFormat.wAlignment = PFA_CENTER;
    else if (m_style & ES_RIGHT)
        m_paraFormat.wAlignment = PFA_RIGHT;
    if (owner->IsRich())
        m_flags |= FlagRich;
    // Known before the services are made: they read the back style once.
    if (owner->IsTransparent())
        m_flags |= FlagTransparent;
    m_maxLength = owner->GetLimitText();
    // Lines wrap only if the style has no way to scroll sideways: ES_MULTILINE alone wraps,
    // ES_MULTILINE with ES_AUTOHSCROLL does not.
    if (!(m_style & (ES_AUTOHSCROLL | WS_HSCROLL)))
        m_flags |= FlagWordWrap;
    m_flags |= FlagInPlaceActive;

    // Loaded on every creation and never unloaded: the services live as long
    // as any host, and the loader counts the references.
    HMODULE library = ::LoadLibraryW(g_library);
    if (!library) {
        // GetLastError is evaluated as an argument, before the calls inside NoteFailure can
        // overwrite the code.
        NoteFailure(L"the text services library cannot be loaded", ::GetLastError());
        return false;
    }
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    auto create_services =
        reinterpret_cast<CreateTextServicesProc>(reinterpret_cast<void*>(::GetProcAddress(library, "CreateTextServices")));
    if (!create_services) {
        NoteFailure(L"the library has no CreateTextServices", ::GetLastError());
        return false;
    }
    IUnknown* unknown = nullptr;
    // The services may question the host during this very call, so formats, style, flags and text
    // limit must all be filled in above it.
    HRESULT hr = create_services(nullptr, this, &unknown);
    if (FAILED(hr) || !unknown) {
        NoteFailure(L"CreateTextServices failed", static_cast<DWORD>(hr));
        return false;
    }
    hr = unknown->QueryInterface(IID_ITextServices, reinterpret_cast<void**>(&m_services));
    // The first reference is dropped whether or not the query succeeded. On success m_services
    // holds its own; on failure this lets the services go.
    unknown->Release();
    if (FAILED(hr) || !m_services) {
        m_services = nullptr;
        NoteFailure(L"the text services do not answer ITextServices", static_cast<DWORD>(hr));
        return false;
    }
    if (create && create->lpszName && *create->lpszName) {
        hr = m_services->TxSetText(create->lpszName);
        if (FAILED(hr)) {
            // Unlike in the failures above, m_services stays set here; it is released when the
            // caller's Release deletes the host.
            NoteFailure(L"the text services refused the first text", static_cast<DWORD>(hr));
            return false;
        }
    }
    return true;
}

HRESULT CTxtWinHost::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITextHost)) {
        // The new reference belongs to the caller, who must Release it.
        AddRef();
        *object = static_cast<ITextHost*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// A plain increment, not an interlocked one: the count relies on all users being on the UI thread.
ULONG CTxtWinHost::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG CTxtWinHost::Release()
{
    // Copied to a local because m_refs no longer exists once the host has deleted itself.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HDC CTxtWinHost::TxGetDC()
{
    CSkinManager* manager = m_owner->GetManager();
    // The DC stays the manager's. Nothing is acquired for the services, which is why TxReleaseDC
    // has nothing to give back and just reports success.
    return manager ? manager->GetHostDC() : nullptr;
}

INT CTxtWinHost::TxReleaseDC(HDC) { return 1; }

WINBOOL CTxtWinHost::TxShowScrollBar(INT bar, WINBOOL show)
{
    CScrollBarUI* vertical = m_owner->GetVerticalScrollBar();
    CScrollBarUI* horizontal = m_owner->GetHorizontalScrollBar();
    if (vertical && (bar == SB_VERT || bar == SB_BOTH))
        vertical->SetVisible(show == TRUE);
    if (horizontal && (bar == SB_HORZ || bar == SB_BOTH))
        horizontal->SetVisible(show == TRUE);
    return TRUE;
}

WINBOOL CTxtWinHost::TxEnableScrollBar(INT bars, INT arrows)
{
    // Only disabling both arrows hides a bar; with a single arrow disabled it stays visible.
    const bool show = arrows != ESB_DISABLE_BOTH;
    if (bars == SB_VERT || bars == SB_BOTH) {
        // Asks for a vertical bar and keeps the horizontal one as it is. The next line uses the
        // bar without a null test, so it depends on this call having created it.
        m_owner->ConfigureScrollBars(true, m_owner->GetHorizontalScrollBar() != nullptr);
        m_owner->GetVerticalScrollBar()->SetVisible(show);
    }
    if (bars == SB_HORZ || bars == SB_BOTH) {
        m_owner->ConfigureScrollBars(m_owner->GetVerticalScrollBar() != nullptr, true);
        m_owner->GetHorizontalScrollBar()->SetVisible(show);
    }
    return TRUE;
}

WINBOOL CTxtWinHost::TxSetScrollRange(INT bar, LONG minPos, INT maxPos, WINBOOL)
{
    CScrollBarUI* target = nullptr;
    LONG page = 0;
    if (bar == SB_VERT) {
        target = m_owner->GetVerticalScrollBar();
        page = m_client.bottom - m_client.top;
    } else if (bar == SB_HORZ) {
        target = m_owner->GetHorizontalScrollBar();
        page = m_client.right - m_client.left;
    }
    if (!target)
        return TRUE;
    // The range is the distance the text can travel, not its full length: 0 to 500 in a client
    // area 200 high gives 300. At zero or below everything fits and the bar is hidden.
    const LONG range = (maxPos - minPos) - page;
    if (range > 0) {
        target->SetVisible(true);
        target->SetRange(static_cast<int>(range));
    } else {
        target->SetVisible(false);
    }
    return TRUE;
}

WINBOOL CTxtWinHost::TxSetScrollPos(INT bar, INT pos, WINBOOL)
{
    CScrollBarUI* target = bar == SB_VERT ? m_owner->GetVerticalScrollBar()
                           : bar == SB_HORZ ? m_owner->GetHorizontalScrollBar()
                                            : nullptr;
    if (target)
        target->SetScrollPosition(pos, true);
    return TRUE;
}

void CTxtWinHost::TxInvalidateRect(LPCRECT rc, WINBOOL)
{
    CSkinManager* manager = m_owner->GetManager();
    if (manager)
        manager->MarkDirty(rc ? *rc : m_client);
}

void CTxtWinHost::TxViewChange(WINBOOL)
{
    if (m_owner->RedrawOnViewChange())
        m_owner->Redraw();
}

WINBOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height)
{
    // Remembered even without a manager. It becomes m_placedCaretSize only when TxSetCaretPos next
    // runs, so the old caret can still be erased at its old size.
    m_caretSize.cx = width;
    m_caretSize.cy = height;
    CSkinManager* manager = m_owner->GetManager();
    return manager ? ::CreateCaret(manager->GetHostWindow(), bitmap, width, height) : FALSE;
}

WINBOOL CTxtWinHost::TxShowCaret(WINBOOL show)
{
    if (show)
        m_flags |= FlagCaretShown;
    else
        m_flags &= ~FlagCaretShown;
    CSkinManager* manager = m_owner->GetManager();
    HWND hwnd = manager ? manager->GetHostWindow() : nullptr;
    // Windows counts hides, so two HideCaret calls need two ShowCaret calls, while FlagCaretShown
    // records just the latest request.
    return show ? ::ShowCaret(hwnd) : ::HideCaret(hwnd);
}

// In a layered window the system draws no caret: the control paints it, so
// the old and the new caret rectangles must be repainted.
WINBOOL CTxtWinHost::TxSetCaretPos(INT x, INT y)
{
    CSkinManager* manager = m_owner->GetManager();
    if (!manager)
        return FALSE;
    POINT old = {};
    ::GetCaretPos(&old);
    // Uses the size at the last placement, as TxCreateCaret may have changed m_caretSize since. A
    // caret placed at (10, 20) with size 0 x 16 gives the rectangle 10, 20, 11, 36.
    const LONG oldWidth = m_placedCaretSize.cx > 0 ? m_placedCaretSize.cx : 1;
    const RECT oldRect = {old.x, old.y, old.x + oldWidth, old.y + m_placedCaretSize.cy};
    if (manager->IsLayered()) {
        manager->MarkDirty(oldRect);
    } else if (m_flags & FlagSizeChanged) {
        manager->MarkDirty(oldRect);
        m_flags &= ~FlagSizeChanged;
    }
    if (manager->IsLayered()) {
        const RECT newRect = {x, y, x + GetCaretPaintWidth(), y + m_caretSize.cy};
        manager->MarkDirty(newRect);
    }
    m_placedCaretSize = m_caretSize;
    // Must come last: GetCaretPos above has to return the old position.
    return ::SetCaretPos(x, y);
}

WINBOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout)
{
    m_flags |= FlagTimer;
    CSkinManager* manager = m_owner->GetManager();
    // The timer is registered under the control and the services' id; TxKillTimer must pass the
    // same pair to stop it.
    return manager && manager->SetControlTimer(m_owner, id, timeout) ? TRUE : FALSE;
}

void CTxtWinHost::TxKillTimer(UINT id)
{
    if (CSkinManager* manager = m_owner->GetManager())
        manager->KillControlTimer(m_owner, id);
    m_flags &= ~FlagTimer;
}

void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {}

void CTxtWinHost::TxSetCapture(WINBOOL capture)
{
    CSkinManager* manager = m_owner->GetManager();
    if (!manager)
        return;
    if (capture) {
        manager->CaptureMouse();
        m_flags |= FlagCaptured;
    } else {
        manager->ReleaseMouse();
        m_flags &= ~FlagCaptured;
    }
}

void CTxtWinHost::TxSetFocus() { m_owner->TakeFocus(); }

void CTxtWinHost::TxSetCursor(HCURSOR cursor, WINBOOL) { ::SetCursor(cursor); }

// The control's client coordinates are those of the manager's window. Without a manager the point
// is left unchanged and FALSE is returned.
WINBOOL CTxtWinHost::TxScreenToClient(LPPOINT pt)
{
    CSkinManager* manager = m_owner->GetManager();
    return manager ? ::ScreenToClient(manager->GetHostWindow(), pt) : FALSE;
}

WINBOOL CTxtWinHost::TxClientToScreen(LPPOINT pt)
{
    CSkinManager* manager = m_owner->GetManager();
    return manager ? ::ClientToScreen(manager->GetHostWindow(), pt) : FALSE;
}

HRESULT CTxtWinHost::TxActivate(LONG*) { return S_OK; }

HRESULT CTxtWinHost::TxDeactivate(LONG) { return S_OK; }

HRESULT CTxtWinHost::TxGetClientRect(LPRECT rc)
{
    *rc = m_client;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rc)
{
    *rc = RECT{};
    return S_OK;
}

// The two-version format records begin with the one-version fields: the
// services read the size field to tell them apart.
HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format)
{
    *format = reinterpret_cast<const CHARFORMATW*>(&m_charFormat);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format)
{
    *format = reinterpret_cast<const PARAFORMAT*>(&m_paraFormat);
    return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) { return ::GetSysColor(index); }

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style)
{
    *style = (m_flags & FlagTransparent) ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length)
{
    *length = static_cast<DWORD>(m_maxLength);
    return S_OK;
}

// Passes on only the scrolling bits: ES_MULTILINE | WS_VSCROLL is reported as WS_VSCROLL.
HRESULT CTxtWinHost::TxGetScrollBars(DWORD* bars)
{
    *bars = m_style & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* ch)
{
    *ch = m_passwordChar;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos)
{
    *pos = m_acceleratorPos;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent)
{
    *extent = m_extent;
    return S_OK;
}

// Acknowledged without copying: m_charFormat goes on holding the default made from the control's
// font and colour.
HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) { return S_OK; }

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) { return S_OK; }

// Builds the full set from m_flags and m_style, then keeps what was asked for. A plain, wrapping
// multi-line control queried with TXTBIT_RICHTEXT | TXTBIT_MULTILINE answers TXTBIT_MULTILINE
// alone.
HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits)
{
    DWORD result = 0;
    if (m_flags & FlagRich)
        result |= TXTBIT_RICHTEXT;
    if (m_style & ES_MULTILINE)
        result |= TXTBIT_MULTILINE;
    if (m_style & ES_READONLY)
        result |= TXTBIT_READONLY;
    if (m_style & ES_PASSWORD)
        result |= TXTBIT_USEPASSWORD;
    // Inverted: the style bit says to keep the selection visible, the property bit to hide it
    // without focus.
    if (!(m_style & ES_NOHIDESEL))
        result |= TXTBIT_HIDESELECTION;
    if (m_flags & FlagWordWrap)
        result |= TXTBIT_WORDWRAP;
    *bits = result & mask;
    return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* data)
{
    // Handled here and not forwarded to the control; a request without data is ignored.
    if (code == EN_REQUESTRESIZE) {
        if (auto* request = static_cast<REQRESIZE*>(data)) {
            // The top left corner stays and the request's right and bottom serve as width and
            // height: a client area at (10, 20) asked for 200 by 80 becomes 10, 20, 210, 100.
            SetClientRect(RECT{m_client.left, m_client.top, m_client.left + request->rc.right,
                               m_client.top + request->rc.bottom});
        }
        return S_OK;
    }
    m_owner->HandleTextNotification(code, data);
    return S_OK;
}

HIMC CTxtWinHost::TxImmGetContext() { return nullptr; }

void CTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width)
{
    *width = m_selectionBarWidth;
    return S_OK;
}

void CTxtWinHost::ReportPropertyChange(DWORD mask, DWORD bits)
{
    // Without services the setters still store their values; there is just nobody to tell.
    if (m_services)
        m_services->OnTxPropertyBitsChange(mask, bits);
}

void CTxtWinHost::SetClientRect(const RECT& rc)
{
    // Stored before the report at the end, since the services answer it by reading the rectangle
    // and extent back from the host. Needs an owner, so call it only between Init and DetachOwner.
    m_client = rc;
    CSkinManager* manager = m_owner->GetManager();
    HWND hwnd = manager ? manager->GetHostWindow() : nullptr;
    // The extent is in hundredths of a millimetre, 2540 to the inch: 192 pixels at 96 dpi give
    // 5080.
    m_extent.cx = ::MulDiv(rc.right - rc.left, 2540, WindowDpi(hwnd, LOGPIXELSX));
    m_extent.cy = ::MulDiv(rc.bottom - rc.top, 2540, WindowDpi(hwnd, LOGPIXELSY));
    ReportPropertyChange(TXTBIT_CLIENTRECTCHANGE, TRUE);
}

void CTxtWinHost::SetFont(HFONT font)
{
    // Null keeps the current font; passed on, it would make FillCharFormat switch to the stock
    // one.
    if (!font)
        return;
    FillCharFormat(font);
    ReportPropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(DWORD argb)
{
    m_charFormat.crTextColor = ToColorRef(argb);
    ReportPropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetTransparent(bool transparent)
{
    if (transparent)
        m_flags |= FlagTransparent;
    else
        m_flags &= ~FlagTransparent;
    ReportPropertyChange(TXTBIT_BACKSTYLECHANGE, 0);
}

void CTxtWinHost::SetRichText(bool rich)
{
    if (rich)
        m_flags |= FlagRich;
    else
        m_flags &= ~FlagRich;
    // The mask names the property that changed and the second argument its new value, so turning
    // rich text off sends 0.
    ReportPropertyChange(TXTBIT_RICHTEXT, rich ? TXTBIT_RICHTEXT : 0);
}

bool CTxtWinHost::ActivateInPlace()
{
    if (!m_services)
        return false;
    // Set ahead of the call so that it already holds if the services call back while activating,
    // and taken back if they refuse.
    m_flags |= FlagInPlaceActive;
    if (FAILED(m_services->OnTxInPlaceActivate(nullptr))) {
        m_flags &= ~FlagInPlaceActive;
        return false;
    }
    return true;
}

bool CTxtWinHost::DoSetCursor(const RECT* rc, const POINT* pt)
{
    if (!m_services || !pt)
        return false;
    const RECT area = rc ? *rc : m_client;
    // The right and bottom edges lie outside: with an area of 0, 0, 100, 20 a point at x = 100 is
    // refused.
    if (!::PtInRect(&area, *pt))
        return false;
    // A null rectangle tells the services they are active in place and should use the host's
    // client rectangle; a rectangle given by the caller, or an inactive state, is passed
    // explicitly.
    const RECT* client = (!rc && (m_flags & FlagInPlaceActive)) ? nullptr : &area;
    m_services->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, TxGetDC(), nullptr, client, pt->x, pt->y);
    // True means that the point was inside and the services were asked; their own result is not
    // examined.
    return true;
}

}  // namespace SkinUI
