// CRichEditUI: the windowless multi-line text box. The text, caret, selection
// and scrolling belong to the system's windowless text services, reached
// through the host CTxtWinHost (one reference held here, released in the
// destructor). The control passes the window's input to them as a window
// filter of its manager and paints them into the window's DC. When they cannot
// be created the control stays an empty container. Owned by its parent
// container; UI thread only.
#include "ui_framework/controls/CRichEditUI.h"

#include <imm.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CTxtWinHost.h"
#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

// A null bar counts as hidden, so callers may use the bar freely once this is true.
bool Shown(const CScrollBarUI* bar) { return bar && bar->IsVisible(); }

// 0x200-0x20D: the client-area mouse messages up to WM_XBUTTONDBLCLK.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_XBUTTONDBLCLK; }

// 0x100-0x108: WM_KEYDOWN to the last key message before WM_UNICHAR.
bool IsKeyMessage(UINT message) { return message >= WM_KEYDOWN && message <= 0x108; }

// Unpacks a mouse position from a message's lParam, in whatever coordinates that message uses; the
// caller converts screen coordinates.
POINT PointFromLParam(LPARAM lParam)
{
    // The casts to short keep the sign: a low word of 0xFFFB becomes -5, where a plain LOWORD
    // would give 65531. Negative positions occur left of or above the client area.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

CRichEditUI::CRichEditUI() = default;

CRichEditUI::~CRichEditUI()
{
    // m_host is cleared first, so a call that comes back into SendToTextServices during the
    // teardown finds no host and returns S_FALSE.
    if (m_host) {
        CTxtWinHost* host = m_host;
        m_host = nullptr;
        host->DetachOwner();
        host->Release();  // the last reference: the host deletes itself
    }
    // The filter is taken from the manager that accepted it, which need not be the control's
    // current manager.
    if (m_filterManager)
        m_filterManager->RemoveWindowFilter(this);
}

// An initialised edit moved to another window (or taken out with keep and
// detached) takes its message filter and caret timer along: the old window must
// neither keep a filter that outlives the edit nor feed it its own messages.
void CRichEditUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    // This also runs for a null manager, that is, on a detach. It comes before the base call, so
    // the old window's filter list no longer holds the edit when it changes hands.
    if (m_filterManager && m_filterManager != manager) {
        m_filterManager->RemoveWindowFilter(this);
        m_filterManager = nullptr;
    }
    CContainerUI::AttachManager(manager, parent, init);
    // An edit without a host is not registered here; DoInit does that once the host exists.
    // m_filterManager is set only when the filter was accepted, so it always names a manager that
    // lists this edit.
    if (m_host && manager && !m_filterManager && manager->AddWindowFilter(this)) {
        m_filterManager = manager;
        // The caret timer stayed with the window the edit left (it forgot it).
        if (manager->IsLayered())
            manager->SetControlTimer(this, CaretTimerId, ::GetCaretBlinkTime());
    }
}

LPCWSTR CRichEditUI::GetClassTag() const { return L"RichEdit"; }

LPVOID CRichEditUI::QueryInterfaceByName(LPCWSTR name)
{
    // The void pointer holds the IRichEditUI address, so the receiver must cast it back to
    // IRichEditUI and not to CRichEditUI: with several base classes the two addresses can differ.
    if (name && std::wcscmp(name, L"RichEdit") == 0)
        return static_cast<IRichEditUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

UINT CRichEditUI::GetBehaviourFlags() const
{
    // A disabled edit reports no flags, so it is neither a tab stop nor asked for a cursor.
    return IsEnabled() ? (BehaviourTabStop | BehaviourSetCursor) : 0;
}

// The text as the services hold it (paragraphs end in "\r"); empty without them.
CUiString CRichEditUI::GetText() const
{
    // SendToTextServices is not const because a message can change the text; the two queries sent
    // here only read it.
    auto* self = const_cast<CRichEditUI*>(this);
    // Code page 1200 is UTF-16, so the length is counted in wchar_t units and fits the buffer
    // below.
    GETTEXTLENGTHEX lengthQuery = {GTL_DEFAULT, 1200};
    LRESULT length = 0;
    self->SendToTextServices(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0, &length);
    // A failed query can come back negative; converted to size_t it would ask for an enormous
    // buffer.
    if (length < 0)
        length = 0;
    // The extra zero element guarantees a terminator even if the copy fails. A length of 5 gives 6
    // elements.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    if (length > 0) {
        GETTEXTEX query = {};
        // The size is in bytes and includes the terminator: 6 elements make 12 bytes.
        query.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        query.flags = GT_DEFAULT;
        query.codepage = 1200;
        LRESULT copied = 0;
        self->SendToTextServices(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query),
                                 reinterpret_cast<LPARAM>(buffer.data()), &copied);
    }
    return CUiString(buffer.data());
}

void CRichEditUI::SetText(LPCWSTR text)
{
    // Before DoInit the text is only stored, and DoInit hands it to the host as the initial text.
    // Null is taken as empty. Typing does not update m_text, so GetText asks the services instead.
    m_text = text ? text : L"";
    if (!m_host)
        return;
    // The range 0 to -1 selects the whole text, which the replace message below then overwrites.
    // Its FALSE argument keeps the replacement out of the undo history.
    SetSelection(0, -1);
    LRESULT result = 0;
    SendToTextServices(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_text)), &result);
}

// Positions are character indices; 0 and -1 together select everything. Returns 0 when there are
// no services.
LRESULT CRichEditUI::SetSelection(LONG first, LONG last)
{
    CHARRANGE range = {first, last};
    LRESULT result = 0;
    SendToTextServices(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), &result);
    return result;
}

// Without services the range stays {0, 0}, an empty selection at the start.
CHARRANGE CRichEditUI::GetSelection()
{
    CHARRANGE range = {};
    LRESULT result = 0;
    SendToTextServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), &result);
    return range;
}

bool CRichEditUI::RedrawOnViewChange() { return true; }

// The one gate for most messages to the services. Without them it returns S_FALSE and leaves
// *result untouched, so callers set their result to 0 first.
HRESULT CRichEditUI::SendToTextServices(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!m_host || !m_host->GetTextServices())
        return S_FALSE;
    // Return goes to the window as "return" instead of into the text when m_wantReturn is off,
    // whatever Ctrl does. With m_wantReturn on, plain Return reaches the services, and Ctrl+Return
    // does so only if m_wantCtrlReturn is on too. S_OK makes FilterMessage report the key as
    // handled.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        // GetKeyState sets the high bit of its short result while the key is down, which makes the
        // value negative.
        const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
        if (!m_wantReturn || (ctrl && !m_wantCtrlReturn)) {
            if (result)
                *result = 0;
            if (m_manager)
                m_manager->SendNotification(this, L"return");
            return S_OK;
        }
    }
    // The services get a valid result pointer even when the caller passes none.
    LRESULT ignored = 0;
    return m_host->GetTextServices()->TxSendMessage(message, wParam, lParam, result ? result : &ignored);
}

void CRichEditUI::HandleTextNotification(DWORD code, void* data)
{
    if (!m_manager)
        return;
    // A text change is reported through the manager's own notification and is not repeated as
    // WM_NOTIFY.
    if (code == EN_CHANGE) {
        m_manager->SendNotification(this, L"textchanged");
        return;
    }
    // Within this range 0x701, 0x705 and 0x707 are not passed on, nor is any code outside it.
    const bool toWindow = code == 0x700 || (code >= 0x702 && code <= 0x704) || code == 0x706 ||
                          (code >= 0x708 && code <= 0x70C);
    if (!toWindow)
        return;
    HWND hwnd = m_manager->GetHostWindow();
    const LONG_PTR id = ::GetWindowLongPtrW(hwnd, GWLP_ID);
    // WM_NOTIFY needs an NMHDR behind its lParam, so a notification without data is not sent.
    if (data) {
        // The data starts with an NMHDR. The services have no window of their own, so the host
        // window and its id are filled in as the sender.
        auto* header = static_cast<NMHDR*>(data);
        header->hwndFrom = hwnd;
        header->idFrom = static_cast<UINT_PTR>(id);
        header->code = code;
        ::SendMessageW(hwnd, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(data));
    }
}

void CRichEditUI::DoInit()
{
    // A second call must not create another host, as the first one's reference would be lost.
    if (m_initialised)
        return;
    // The host takes its style and first text from this structure, so attributes that only change
    // m_style have to be applied before this point to be part of it.
    CREATESTRUCTW create = {};
    create.style = static_cast<LONG>(m_style);
    create.lpszName = m_text;
    auto* host = new CTxtWinHost;  // reference counted: released below or in the destructor
    if (host->Init(this, &create)) {
        // m_host is set only after Init succeeded; elsewhere a non-null m_host therefore means an
        // initialised host.
        m_host = host;
        if (m_transparent)
            m_host->SetTransparent(true);
        LRESULT result = 0;
        // Clears the language options, among them the automatic change of font to suit the typed
        // script.
        SendToTextServices(EM_SETLANGOPTIONS, 0, 0, &result);
        // The services report changes only for the events in their mask.
        SendToTextServices(EM_SETEVENTMASK, 0, ENM_CHANGE, &result);
        m_host->ActivateInPlace();
        if (m_manager) {
            // The test for an existing filter manager keeps the edit from being registered twice.
            if (!m_filterManager && m_manager->AddWindowFilter(this))
                m_filterManager = m_manager;
            // A layered window draws its caret in PaintTextLayer, and this timer makes it blink
            // through TickCaret.
            if (m_manager->IsLayered())
                m_manager->SetControlTimer(this, CaretTimerId, ::GetCaretBlinkTime());
        }
    } else {
        // Gives up the only reference held here; m_host stays null and the methods that need it do
        // nothing.
        host->Release();
    }
    // Set after a failure as well, so a failed creation is not tried again.
    m_initialised = true;
}

// ---- Input ---------------------------------------------------------------------

LRESULT CRichEditUI::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // Offers a window message to the services ahead of the normal dispatch. Returning 0 with
    // `handled` untouched leaves the message to the window, which is how each early exit below
    // declines it.
    if (!IsVisible() || !IsEnabled() || !m_host || !m_manager)
        return 0;
    if (!IsMouseEnabled() && IsMouseMessage(message))
        return 0;
    // A plain wheel turn is left to the container's scrolling by way of HandleEvent. With Ctrl
    // held it goes to the services, and HandleEvent ignores it.
    if (message == WM_MOUSEWHEEL && !(LOWORD(wParam) & MK_CONTROL))
        return 0;

    HWND hwnd = m_manager->GetHostWindow();
    // The value reported when the services accept the message. It becomes FALSE for WM_SETCURSOR
    // and WM_HELP, so the window still does its own part.
    BOOL take = TRUE;
    if (IsMouseMessage(message) || message == WM_SETCURSOR) {
        // While the services hold the capture, as in a drag selection, the position tests are
        // skipped, so the drag goes on outside the text.
        const bool captured = m_host->IsCaptured();
        // A click on another control that lies over the text belongs to that control. A point that
        // hits no control still goes on to the rectangle test below.
        if (!captured && message >= WM_LBUTTONDOWN && message <= WM_RBUTTONUP) {
            CControlUI* hit = m_manager->FindControlAt(PointFromLParam(lParam));
            if (hit && hit != this)
                return 0;
        }
        if (!captured) {
            // Client coordinates are needed for the test below. WM_SETCURSOR carries no position,
            // so the cursor is asked for, and the wheel message carries screen coordinates.
            POINT pt = PointFromLParam(lParam);
            if (message == WM_SETCURSOR) {
                ::GetCursorPos(&pt);
                ::ScreenToClient(hwnd, &pt);
            } else if (message == WM_MOUSEWHEEL) {
                ::ScreenToClient(hwnd, &pt);
            }
            // The client rectangle is the text area without padding. A capture held by the manager
            // means that another control is following the mouse.
            if (!::PtInRect(&m_host->GetClientRect(), pt) || m_manager->IsMouseCaptured())
                return 0;
        }
        if (message == WM_SETCURSOR) {
            take = FALSE;
        } else if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            if (!m_manager->IsNoActivate())
                ::SetFocus(hwnd);
            // The edit takes the focus before the services see the click, since key messages pass
            // this filter only while it is focused.
            TakeFocus();
        }
    } else if (IsKeyMessage(message)) {
        if (!IsFocused())
            return 0;
    } else if (message == WM_IME_COMPOSITION) {
        if (!IsFocused())
            return 0;
        // Puts the composition window just right of the caret, in the edit's font. The message is
        // then left unhandled, so its normal processing goes on.
        if (HIMC imc = ::ImmGetContext(hwnd)) {
            POINT caret = {};
            ::GetCaretPos(&caret);
            COMPOSITIONFORM form = {};
            form.dwStyle = CFS_FORCE_POSITION;
            form.ptCurrentPos.x = caret.x + m_host->GetCaretWidth();
            form.ptCurrentPos.y = caret.y;
            ::ImmSetCompositionWindow(imc, &form);
            LOGFONTW lf = {};
            if (::GetObjectW(m_manager->GetFontHandle(m_font), sizeof lf, &lf) != 0)
                ::ImmSetCompositionFontW(imc, &lf);
            ::ImmReleaseContext(hwnd, imc);
        }
        return 0;
    } else if (message == WM_CONTEXTMENU) {
        // WM_CONTEXTMENU gives screen coordinates, while FindControlAt is given client ones.
        POINT pt = PointFromLParam(lParam);
        ::ScreenToClient(hwnd, &pt);
        if (m_manager->FindControlAt(pt) != this)
            return 0;
    } else if (message == WM_HELP) {
        take = FALSE;
    } else {
        // Nothing else passes here; focus changes and timers reach the services through
        // HandleEvent.
        return 0;
    }

    LRESULT result = 0;
    const HRESULT hr = SendToTextServices(message, wParam, lParam, &result);
    // A message the services did not accept still counts as handled when it is a key for the
    // focused edit or a mouse message during a capture, so the window does not act on it too.
    if (hr == S_OK)
        handled = take;
    else if (IsKeyMessage(message) || message == WM_CHAR || message == WM_IME_CHAR)
        handled = TRUE;
    else if (IsMouseMessage(message) && m_host && m_host->IsCaptured())
        handled = TRUE;
    return result;
}

void CRichEditUI::HandleEvent(TUiEvent& event)
{
    if (PassOnMouseEventWhenMouseOff(event))
        return;
    ITextServices* services = m_host ? m_host->GetTextServices() : nullptr;
    switch (event.Type) {
    case TUiEventType::SetCursor:
        if (IsEnabled() && m_host && m_host->DoSetCursor(nullptr, &event.ptMouse))
            return;
        break;
    case TUiEventType::WindowSize:
        if (m_host)
            m_host->MarkSizeChanged();
        return;
    case TUiEventType::SetFocus:
    case TUiEventType::KillFocus: {
        // The edit has no window of its own to receive focus messages, so the control's focus
        // events are translated into them for the services.
        const bool focus = event.Type == TUiEventType::SetFocus;
        if (services) {
            m_host->ActivateInPlace();
            LRESULT result = 0;
            services->TxSendMessage(focus ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, &result);
        }
        m_focused = focus;
        Redraw();
        return;
    }
    case TUiEventType::Timer:
        // The caret timer belongs to this control. Any other id is passed to the services as
        // WM_TIMER.
        if (event.wParam == CaretTimerId) {
            TickCaret();
        } else if (services) {
            LRESULT result = 0;
            services->TxSendMessage(WM_TIMER, event.wParam, 0, &result);
        }
        return;
    case TUiEventType::ScrollWheel:
        // FilterMessage has already offered Ctrl with the wheel to the services; the container
        // must not scroll as well.
        if (event.wKeyState & MK_CONTROL)
            return;
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::ButtonUp:
    case TUiEventType::DoubleClick:
    case TUiEventType::MouseMove:
    case TUiEventType::KeyDown:
    case TUiEventType::KeyUp:
    case TUiEventType::Char:
    case TUiEventType::SysKey:
        return;  // the window filter has passed these to the services
    default:
        break;
    }
    CContainerUI::HandleEvent(event);
}

// The self-drawn caret of layered windows blinks here.
void CRichEditUI::TickCaret()
{
    // The caret stops blinking when the edit loses the focus or its window is not the one with the
    // keyboard focus.
    if (!m_manager || !m_host || !m_manager->IsLayered() || !IsFocused() ||
        ::GetFocus() != m_manager->GetHostWindow())
        return;
    // PaintTextLayer reads this flag, so the invalidated strip is painted with or without the
    // caret.
    m_caretOn = !m_caretOn;
    POINT caret = {};
    ::GetCaretPos(&caret);
    RECT rc = {caret.x, caret.y, caret.x + m_host->GetCaretPaintWidth(), caret.y + m_host->GetCaretHeight()};
    RECT clipped;
    // A caret scrolled out of the control needs no repaint; otherwise only the part inside it is
    // invalidated.
    if (!::IntersectRect(&clipped, &rc, &m_itemRect))
        return;
    InvalidateThroughAncestors(clipped);
}

// ---- Attributes and setters ----------------------------------------------------------

void CRichEditUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    const bool isTrue = CAttributeValue::IsTrue(value);
    if (std::wcscmp(name, L"vscrollbar") == 0) {
        // The style bits are for the services, while the base class gets the same attribute for
        // the container's own bar.
        if (isTrue)
            m_style |= WS_VSCROLL | ES_DISABLENOSCROLL;
        CContainerUI::ApplyAttribute(name, value);
    } else if (std::wcscmp(name, L"autovscroll") == 0) {
        if (isTrue)
            m_style |= ES_AUTOVSCROLL;
    } else if (std::wcscmp(name, L"hscrollbar") == 0) {
        if (isTrue)
            m_style |= WS_HSCROLL | ES_DISABLENOSCROLL;
        CContainerUI::ApplyAttribute(name, value);
    } else if (std::wcscmp(name, L"autohscroll") == 0) {
        if (isTrue)
            m_style |= ES_AUTOHSCROLL;
    } else if (std::wcscmp(name, L"wanttab") == 0) {
        SetWantTab(isTrue);
    } else if (std::wcscmp(name, L"wantreturn") == 0) {
        SetWantReturn(isTrue);
    } else if (std::wcscmp(name, L"wantctrlreturn") == 0) {
        SetWantCtrlReturn(isTrue);
    } else if (std::wcscmp(name, L"transparent") == 0) {
        SetTransparent(isTrue);
    } else if (std::wcscmp(name, L"rich") == 0) {
        SetRich(isTrue);
    } else if (std::wcscmp(name, L"multiline") == 0) {
        // Only the literal "false" has an effect; any other value leaves the style as it is.
        if (std::wcscmp(value, L"false") == 0)
            m_style &= ~static_cast<DWORD>(ES_MULTILINE);
    } else if (std::wcscmp(name, L"readonly") == 0) {
        if (isTrue)
            m_style |= ES_READONLY;
    } else if (std::wcscmp(name, L"password") == 0) {
        if (isTrue)
            m_style |= ES_PASSWORD;
    } else if (std::wcscmp(name, L"align") == 0) {
        // Left alignment has no bit of its own, so it is the absence of the other two. The tests
        // run in turn and the last match wins: "left right" ends up right-aligned.
        if (std::wcsstr(value, L"left"))
            m_style &= ~static_cast<DWORD>(ES_CENTER | ES_RIGHT);
        if (std::wcsstr(value, L"center")) {
            m_style &= ~static_cast<DWORD>(ES_CENTER | ES_RIGHT);
            m_style |= ES_CENTER;
        }
        if (std::wcsstr(value, L"right")) {
            m_style &= ~static_cast<DWORD>(ES_CENTER | ES_RIGHT);
            m_style |= ES_RIGHT;
        }
    } else if (std::wcscmp(name, L"font") == 0) {
        SetFont(CAttributeValue::ReadInt(value));
    } else if (std::wcscmp(name, L"prompttext") == 0) {
        SetPromptText(value);
    } else if (std::wcscmp(name, L"textcolor") == 0) {
        SetTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (std::wcscmp(name, L"textpadding") == 0) {
        SetTextPadding(CAttributeValue::ReadRect(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

void CRichEditUI::SetFont(int index)
{
    // The index is kept even when it can't be passed on yet; the prompt text and the IME
    // composition use it too.
    m_font = index;
    if (m_host && m_manager)
        m_host->SetFont(m_manager->GetFontHandle(index));
}

void CRichEditUI::SetTextColor(DWORD argb)
{
    m_textColor = argb;
    if (m_host)
        m_host->SetColor(argb);
}

void CRichEditUI::SetTextPadding(RECT padding)
{
    // The padding enters the text rectangle in SetBounds and MoveBy, so a new value moves the text
    // at the next of these.
    m_textPadding = padding;
    Redraw();
}

void CRichEditUI::SetPromptText(LPCWSTR text)
{
    m_promptText = text ? text : L"";
    Redraw();
}

void CRichEditUI::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    if (m_host)
        m_host->SetTransparent(transparent);
}

void CRichEditUI::SetRich(bool rich)
{
    // The flag also switches off the scroll bar corrections in SetScrollOffset and ScrollLineDown,
    // which are meant for plain text.
    m_rich = rich;
    if (m_host)
        m_host->SetRichText(rich);
}

// Uses the plain control's measure and bypasses the container's.
SIZE CRichEditUI::MeasureSize(SIZE available) { return CControlUI::MeasureSize(available); }

// ---- Layout ---------------------------------------------------------------------------

RECT CRichEditUI::VisibleArea() const
{
    return GetChildArea();
}

// The full scrolled area: the visible one moved back by the scroll position and extended by the
// range. With top 10, bottom 110, position 30 and range 200 it runs from -20 to 280, a height of
// 300, which is the visible 100 plus the range.
RECT CRichEditUI::ContentArea(const RECT& visible) const
{
    RECT content = visible;
    if (Shown(m_verticalScrollBar)) {
        const int pos = m_verticalScrollBar->GetScrollPosition();
        content.top -= pos;
        content.bottom = content.bottom - pos + m_verticalScrollBar->GetRange();
    }
    if (Shown(m_horizontalScrollBar)) {
        const int pos = m_horizontalScrollBar->GetScrollPosition();
        content.left -= pos;
        content.right = content.right - pos + m_horizontalScrollBar->GetRange();
    }
    return content;
}

// The height the text needs when wrapped at `width`, or -1 when it can't be measured.
// PaintTextLayer tests for -1; SetBounds treats it like a text that fits.
LONG CRichEditUI::NaturalTextHeight(LONG width, LONG height)
{
    if (!m_host || !m_manager)
        return -1;
    SIZEL extent = {-1, -1};
    // Both values go in as the available size and come back as the measured one.
    LONG cx = width;
    LONG cy = height;
    const HRESULT hr = m_host->GetTextServices()->TxGetNaturalSize(
        DVASPECT_CONTENT, m_manager->GetHostDC(), nullptr, nullptr, TXTNS_FITTOCONTENT, &extent, &cx, &cy);
    return SUCCEEDED(hr) ? cy : -1;
}

void CRichEditUI::SetBounds(RECT rc, bool redraw)
{
    // Only the control's own part of the base work is used; the bars and children are placed
    // below.
    CControlUI::SetBounds(rc, redraw);
    // Noted before the host gets its new rectangle, because the services may hide the bar in
    // response.
    const bool barShownOnEntry = Shown(m_verticalScrollBar);

    if (m_host) {
        m_host->SetClientRect(ControlStates::Deflate(VisibleArea(), m_textPadding));
        // The services hide the bar when the text fits their own measure;
        // check it against the content area and keep the bar when it is needed.
        if (m_verticalScrollBar && ((barShownOnEntry && !m_verticalScrollBar->IsVisible()) || m_barForced)) {
            const RECT visible = VisibleArea();
            const RECT content = ContentArea(visible);
            const LONG barWidth = m_verticalScrollBar->GetFixedWidth();
            const LONG height = NaturalTextHeight(content.right - content.left + barWidth, content.bottom - content.top);
            if (height > content.bottom - content.top) {
                m_verticalScrollBar->SetVisible(true);
                m_verticalScrollBar->SetScrollPosition(0, true);
                // Records that the bar was shown here against the services' wish, so that later
                // layouts measure again and the branch below may hide it once the text fits.
                m_barForced = true;
            } else if (m_barForced) {
                m_verticalScrollBar->SetVisible(false);
                m_barForced = false;
            }
        }
    }

    // Read again because the steps above may have shown or hidden a bar.
    const RECT visible = VisibleArea();
    if (Shown(m_verticalScrollBar)) {
        // The bars lie just outside the visible area: with a right edge of 300 and a bar 12 wide,
        // the bar covers 300 to 312.
        m_verticalScrollBar->SetBounds(
            RECT{visible.right, visible.top, visible.right + m_verticalScrollBar->GetFixedWidth(), visible.bottom}, false);
    }
    if (Shown(m_horizontalScrollBar)) {
        m_horizontalScrollBar->SetBounds(
            RECT{visible.left, visible.bottom, visible.right, visible.bottom + m_horizontalScrollBar->GetFixedHeight()},
            false);
    }

    // Children are laid over the scrolled content, so they move with the text.
    const RECT content = ContentArea(visible);
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatChildBounds(i);
            continue;
        }
        int cx = content.right - content.left;
        int cy = content.bottom - content.top;
        // The maximum is applied last and wins over a larger minimum. A width of 300 with limits
        // 50 and 200 becomes 200.
        cx = (std::min)((std::max)(cx, child->GetMinWidth()), child->GetMaxWidth());
        cy = (std::min)((std::max)(cy, child->GetMinHeight()), child->GetMaxHeight());
        child->SetBounds(RECT{content.left, content.top, content.left + cx, content.top + cy}, false);
    }
}

// The text padding stays: a moved control lays its text out as before.
void CRichEditUI::MoveBy(int dx, int dy, bool redraw)
{
    // The base moves the control first, so that the rectangle given to the host below is computed
    // from the new position.
    CContainerUI::MoveBy(dx, dy, redraw);
    if (m_host)
        m_host->SetClientRect(ControlStates::Deflate(VisibleArea(), m_textPadding));
}

// ---- Painting -------------------------------------------------------------------------

// The services' layer of the container's painting (which clips to the control
// and paints the children and the bars after it): the prompt while the text is
// empty, the text itself, and in a layered window the self-drawn caret.
void CRichEditUI::PaintTextLayer(HDC hdc)
{
    if (!m_host)
        return;
    if (!m_promptText.IsEmpty()) {
        GETTEXTLENGTHEX query = {GTL_DEFAULT, 1200};
        LRESULT length = 0;
        // The services are asked each time, as m_text does not follow what the user types.
        SendToTextServices(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0, &length);
        if (length == 0) {
            RECT rc = ControlStates::Deflate(m_itemRect, m_inset);
            CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_promptText, PromptColor, m_font, 0);
        }
    }
    RECT client = m_host->GetClientRect();
    // Limits the drawing to the part of the control being repainted.
    RECT update = m_paintRect;
    m_host->GetTextServices()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, hdc, nullptr,
                                      reinterpret_cast<LPCRECTL>(&client), nullptr, &update, nullptr, 0,
                                      TXTVIEW_ACTIVE);
    // A forced bar that is no longer needed is not hidden in the middle of painting; the layout is
    // only marked, and SetBounds takes the bar away.
    if (m_barForced) {
        const LONG height = NaturalTextHeight(client.right - client.left, client.bottom - client.top);
        if (height >= 0 && height <= client.bottom - client.top)
            MarkLayoutDirty();  // the bar goes with the next layout
    }

    if (m_manager && m_manager->IsLayered() && m_host->IsCaretShown() && IsFocused() && m_caretOn) {
        POINT caret = {};
        ::GetCaretPos(&caret);
        // The caret can lie outside the control after scrolling and must not be drawn over its
        // neighbours.
        if (::PtInRect(&m_itemRect, caret)) {
            const RECT line = {caret.x, caret.y, caret.x, caret.y + m_host->GetCaretHeight()};
            CSkinPainter::StrokeLine(hdc, line, m_host->GetCaretPaintWidth(), 0xFF000000);
        }
    }
}

// ---- Scrolling ------------------------------------------------------------------------

void CRichEditUI::SendScroll(UINT message, WORD code)
{
    // The scroll code fills the low word of wParam; the high word, which holds a thumb position,
    // stays 0.
    LRESULT result = 0;
    SendToTextServices(message, code, 0, &result);
}

void CRichEditUI::SetScrollOffset(SIZE offset)
{
    if (Shown(m_verticalScrollBar)) {
        const int old = m_verticalScrollBar->GetScrollPosition();
        m_verticalScrollBar->SetScrollPosition(offset.cy, true);
        // The position is read back because the bar may limit it to its range. The services are
        // told only when it really changed, and with the value the bar accepted.
        const int now = m_verticalScrollBar->GetScrollPosition();
        if (now != old) {
            LRESULT result = 0;
            SendToTextServices(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, now), 0, &result);
            // Plain text may answer with a shorter scroll than asked for:
            // keep the bar where it was put.
            if (!m_rich && m_host && now > old && m_verticalScrollBar->GetScrollPosition() <= now)
                m_verticalScrollBar->SetScrollPosition(now, true);
        }
    }
    // The sideways offset works the same way, without the correction for plain text.
    if (Shown(m_horizontalScrollBar)) {
        const int old = m_horizontalScrollBar->GetScrollPosition();
        m_horizontalScrollBar->SetScrollPosition(offset.cx, true);
        const int now = m_horizontalScrollBar->GetScrollPosition();
        if (now != old) {
            LRESULT result = 0;
            SendToTextServices(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, now), 0, &result);
        }
    }
}

// This and the other step and jump methods only send the scroll message and leave the movement to
// the services.
void CRichEditUI::ScrollLineUp() { SendScroll(WM_VSCROLL, SB_LINEUP); }

void CRichEditUI::ScrollLineDown()
{
    // Rich text is left alone; for plain text the position before the step is kept to tell whether
    // the bar advanced.
    const bool watch = !m_rich && m_host && Shown(m_verticalScrollBar);
    const int before = watch ? m_verticalScrollBar->GetScrollPosition() : 0;
    SendScroll(WM_VSCROLL, SB_LINEDOWN);
    // A plain-text line step at the end may leave the bar short of its range.
    if (watch && m_verticalScrollBar && m_verticalScrollBar->GetScrollPosition() <= before)
        m_verticalScrollBar->SetScrollPosition(m_verticalScrollBar->GetRange(), true);
}

void CRichEditUI::ScrollPageUp() { SendScroll(WM_VSCROLL, SB_PAGEUP); }
void CRichEditUI::ScrollPageDown() { SendScroll(WM_VSCROLL, SB_PAGEDOWN); }
void CRichEditUI::ScrollToTop() { SendScroll(WM_VSCROLL, SB_TOP); }
void CRichEditUI::ScrollToBottom() { SendScroll(WM_VSCROLL, SB_BOTTOM); }
void CRichEditUI::ScrollLineLeft() { SendScroll(WM_HSCROLL, SB_LINELEFT); }
void CRichEditUI::ScrollLineRight() { SendScroll(WM_HSCROLL, SB_LINERIGHT); }
void CRichEditUI::ScrollPageLeft() { SendScroll(WM_HSCROLL, SB_PAGELEFT); }
void CRichEditUI::ScrollPageRight() { SendScroll(WM_HSCROLL, SB_PAGERIGHT); }
void CRichEditUI::ScrollToLeftEnd() { SendScroll(WM_HSCROLL, SB_LEFT); }
void CRichEditUI::ScrollToRightEnd() { SendScroll(WM_HSCROLL, SB_RIGHT); }

}  // namespace SkinUI
