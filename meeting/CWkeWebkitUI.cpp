// CWkeWebkitUI: the web panel control. Owned by its window's control tree; it owns its
// engine view, paint bitmap and the link its bridge records share. Everything runs on
// the UI thread, engine callbacks included (they come from inside calls into the engine
// or the window's message processing). The script bridge is CWkeWebkitUIBridge.cpp.
#include "meeting/CWkeWebkitUI.h"

#include <imm.h>

#include <cwchar>

#include "meeting/JsBridgeObject.h"
#include "sdk/WebEngine.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/UrlRedaction.h"

namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 Safari/537.36";

// Mouse-move flags the page is given: control, shift, left, middle and right button.
constexpr unsigned kMoveFlagMask = 0x8 | 0x4 | 0x1 | 0x10 | 0x2;
// Context-menu flags: control and shift.
constexpr unsigned kContextMenuFlagMask = 0x8 | 0x4;

// Turns the engine's cursor number into a stock cursor name for LoadCursorW with a null module.
// Several numbers share one shape: 6, 13 and 15 all give the west-east sizing arrow. The default
// keeps the mapping total, so a number not listed here still yields a usable cursor.
LPCWSTR SystemCursorFor(int type)
{
    switch (type) {
    case 1:
        return IDC_CROSS;
    case 2:
        return IDC_HAND;
    case 3:
        return IDC_IBEAM;
    case 4:
        return IDC_WAIT;
    case 5:
        return IDC_HELP;
    case 6:
    case 13:
    case 15:
        return IDC_SIZEWE;
    case 7:
    case 10:
    case 14:
        return IDC_SIZENS;
    case 8:
    case 12:
        return IDC_SIZENESW;
    case 9:
    case 11:
        return IDC_SIZENWSE;
    case 16:
    case 17:
        return IDC_SIZEALL;
    default:  // 0, 18, 19 and anything unknown
        return IDC_ARROW;
    }
}

// Recovers the control from the pointer DoInit registered with each callback. The cast is valid
// only because DoInit passes `this` as a CWkeWebkitUI pointer; registering a base pointer instead
// would break it. It does no null check, so callers test param first.
CWkeWebkitUI* Self(void* param)
{
    return static_cast<CWkeWebkitUI*>(param);
}

// Receives the favicon asked for at the end of OnLoadingFinish and drops it. It is registered with
// a null parameter and touches no control, so a late answer does not depend on the panel still
// existing.
void WKE_CALL IgnoreFavicon(wkeWebView, void*, const char*, const void*, int) {}

}  // namespace

// Both events are initialised from the link, so m_link must be declared before them in the class:
// members are initialised in declaration order, whatever this list says.
CWkeWebkitUI::CWkeWebkitUI(float zoom)
    : m_link(std::make_shared<JsBridgeLink>()), JsCallEvent(m_link->jsCallEvent), LoadDoneEvent(m_link->loadDoneEvent)
{
    m_link->control = this;
    // Compatible with the screen; kept from one paint to the next.
    m_bitmap.memoryDc = CreateCompatibleDC(nullptr);
    // m_view stays null when the engine is not ready or makes no view. The control still takes its
    // place in the window, which is why the methods that use the view test it first.
    if (WebEngineReady()) {
        m_view = wkeCreateWebView();
        if (m_view)
            wkeSetZoomFactor(m_view, zoom);
    }
    if (!m_view)
        LOG_ERROR(L"web panel without a view: the web engine is not ready");
}

CWkeWebkitUI::~CWkeWebkitUI()
{
    // Callbacks still in flight and records the engine keeps find nothing from here on.
    m_destroying = true;
    // The link is shared and can outlive the control, so its null pointer is how other holders
    // learn that the panel is gone. It is cleared before the view is destroyed, because that call
    // may itself run callbacks.
    m_link->control = nullptr;
    if (m_view) {
        wkeDestroyWebView(m_view);
        m_view = nullptr;
    }
    if (m_filterManager)
        m_filterManager->RemoveWindowFilter(this);
    // GDI does not delete a bitmap that is selected into a device context. The context therefore
    // gets its original bitmap back and is deleted first, and only then is the DIB section freed.
    if (m_bitmap.memoryDc) {
        if (m_bitmap.firstBitmap)
            SelectObject(m_bitmap.memoryDc, m_bitmap.firstBitmap);
        DeleteDC(m_bitmap.memoryDc);
    }
    if (m_bitmap.dib)
        DeleteObject(m_bitmap.dib);
}

SkinUI::CControlUI* CWkeWebkitUI::CreateForTag(LPCWSTR tag, float zoom)
{
    if (tag && _wcsicmp(tag, L"WebPanel") == 0)
        return new CWkeWebkitUI(zoom);
    return nullptr;
}

LPCWSTR CWkeWebkitUI::GetClassTag() const
{
    return L"CWkeWebkitUI";
}

// The result is an untyped CWkeWebkitUI pointer, so the receiver must cast it back to exactly this
// class and not to one of its bases. Unlike the tag in CreateForTag, the name is compared with
// case.
LPVOID CWkeWebkitUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"WkeBrowser") == 0)
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

void CWkeWebkitUI::AttachManager(SkinUI::CSkinManager* manager, SkinUI::CControlUI* parent, bool init)
{
    // Moving to another window, or to none, takes the filter off the old manager before the base
    // class switches over; DoInit then registers with the new one. Attaching again to the same
    // manager leaves the filter in place.
    if (m_filterManager && m_filterManager != manager) {
        m_filterManager->RemoveWindowFilter(this);
        m_filterManager = nullptr;
    }
    CControlUI::AttachManager(manager, parent, init);
}

// Runs at every attachment to a window (a panel put back runs it again): what it sets
// up is set, not added.
void CWkeWebkitUI::DoInit()
{
    CControlUI::DoInit();
    if (m_view) {
        wkeSetName(m_view, WideToAnsi(GetName().GetData()).c_str());
        wkeSetTransparent(m_view, false);
        wkeOnTitleChanged(m_view, &CWkeWebkitUI::OnTitleChanged, this);
        wkeOnURLChanged(m_view, &CWkeWebkitUI::OnURLChanged, this);
        wkeOnNavigation(m_view, &CWkeWebkitUI::OnNavigation, this);
        wkeOnCreateView(m_view, &CWkeWebkitUI::OnCreateView, this);
        wkeOnDocumentReady(m_view, &CWkeWebkitUI::OnDocumentReady, this);
        wkeOnLoadUrlBegin(m_view, &CWkeWebkitUI::OnLoadUrlBegin, this);
        wkeOnLoadingFinish(m_view, &CWkeWebkitUI::OnLoadingFinish, this);
        wkeOnDownload(m_view, &CWkeWebkitUI::OnDownload, this);
        wkeOnPaintUpdated(m_view, &CWkeWebkitUI::OnPaintUpdated, this);
        wkeOnAlertBox(m_view, &CWkeWebkitUI::OnAlertBox, this);
        wkeOnWindowClosing(m_view, &CWkeWebkitUI::OnWindowClosing, this);
        wkeSetUserAgent(m_view, kUserAgent);
    }
    if (m_manager && m_filterManager != m_manager) {
        if (m_filterManager)
            m_filterManager->RemoveWindowFilter(this);
        // The manager is remembered only when it accepted the filter, so removal is attempted only
        // for a registration that took place, and a refused one is tried again at the next DoInit.
        m_filterManager = m_manager->AddWindowFilter(this) ? m_manager : nullptr;
    }
}

// Starts a load and tells the origin policy about it, in that order. If OnOpen came first, the end
// of the replaced load could reach OnMainFrameLoaded and clear the new opening, and the new load's
// redirects would no longer move trust. Without a view nothing is opened, so the policy is left as
// it was.
void CWkeWebkitUI::Navigate(const std::wstring& url)
{
    OutputDebugStringW((L"Navigate: " + RedactUrlPassword(url)).c_str());
    if (!m_view)
        return;
    wkeLoadURLW(m_view, url.c_str());
    // After the call: a load it replaced may report its end from inside it.
    m_origins.OnOpen(url);
}

void CWkeWebkitUI::SetHomePage(const std::wstring& url)
{
    // A too long address is refused whole rather than cut: the stored home page stays and nothing
    // is loaded. One of exactly kMaxHomePage characters is accepted.
    if (url.size() > kMaxHomePage) {
        LOG_ERROR(L"home page refused: " << url.size() << L" characters, at most " << kMaxHomePage);
        return;
    }
    wcsncpy(m_homePage, url.c_str(), kMaxHomePage);
    // wcsncpy writes no terminator when the text fills the whole count, so it is added here; the
    // buffer needs room for kMaxHomePage + 1 characters.
    m_homePage[kMaxHomePage] = L'\0';
    Navigate(url);
}

// "homepage" stores the address and opens it, while "url" only opens it. A null value is treated
// as an empty address and still goes through the same path.
void CWkeWebkitUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (name && std::wcscmp(name, L"homepage") == 0)
        SetHomePage(value ? value : L"");
    else if (name && std::wcscmp(name, L"url") == 0)
        Navigate(value ? value : L"");
    else
        CControlUI::ApplyAttribute(name, value);
}

void CWkeWebkitUI::SetBounds(RECT rc, bool redraw)
{
    // Must be computed before the stored rectangle is overwritten. Going from (0,0,300,200) to
    // (50,40,350,240) keeps 300 by 200, so the bitmap is kept; a right edge of 360 would make it
    // 310 wide and drop it.
    const bool resized = rc.right - rc.left != m_bitmap.rect.right - m_bitmap.rect.left ||
                         rc.bottom - rc.top != m_bitmap.rect.bottom - m_bitmap.rect.top;
    m_bitmap.rect = rc;
    // A new size needs a new DIB section; a move alone keeps it.
    if (resized)
        m_bitmap.pixels = nullptr;
    CControlUI::SetBounds(rc, redraw);
    if (m_view)
        wkeResize(m_view, rc.right - rc.left, rc.bottom - rc.top);
}

bool CWkeWebkitUI::PaintSelf(HDC hdc, const RECT& area, SkinUI::CControlUI* stopControl)
{
    if (!CControlUI::PaintSelf(hdc, area, stopControl))
        return false;
    const RECT& rc = m_bitmap.rect;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    // No view, an empty rectangle or no memory DC: nothing to copy, and the engine is
    // never handed a null pixel pointer.
    if (!m_view || width <= 0 || height <= 0 || !m_bitmap.memoryDc)
        return true;
    // Null pixels mean "no bitmap of the current size": the state at a first paint, after
    // SetBounds saw a new size, or after a failed attempt. Creation is thus put off until
    // something is really painted.
    if (!m_bitmap.pixels) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        HBITMAP dib = CreateDIBSection(m_bitmap.memoryDc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        // On failure m_bitmap is left unchanged with null pixels, so the next paint tries again.
        // The painting of the other controls goes on, since the result is still true.
        if (!dib || !pixels) {
            LOG_ERROR(L"web panel paint bitmap " << width << L"x" << height << L" not made: " << GetLastError());
            if (dib)
                DeleteObject(dib);
            return true;
        }
        // The new bitmap is selected before the old one is deleted, as the old one cannot be freed
        // while the context holds it. Only the first selection returns the context's own bitmap,
        // which the destructor needs; later ones return our previous DIB.
        HGDIOBJ previous = SelectObject(m_bitmap.memoryDc, dib);
        if (!m_bitmap.firstBitmap)
            m_bitmap.firstBitmap = previous;
        if (m_bitmap.dib)
            DeleteObject(m_bitmap.dib);
        m_bitmap.dib = dib;
        m_bitmap.pixels = pixels;
    }
    // The engine writes straight into the DIB's memory, so view and bitmap must have the same
    // size. SetBounds keeps them in step by resizing the view and invalidating the pixels
    // together.
    wkePaint(m_view, m_bitmap.pixels, 0);
    BitBlt(hdc, rc.left, rc.top, width, height, m_bitmap.memoryDc, 0, 0, SRCCOPY);
    UpdateCursor();
    return true;
}

void CWkeWebkitUI::HandleEvent(SkinUI::TUiEvent& event)
{
    using SkinUI::TUiEventType;
    if (!IsEnabled() || !IsVisible())
        return;
    const RECT& bounds = GetBounds();
    // The page expects coordinates relative to the view: a mouse at x 120 over a panel whose left
    // edge is 100 becomes 20.
    const int x = event.ptMouse.x - bounds.left;
    const int y = event.ptMouse.y - bounds.top;
    const unsigned keyState = event.wKeyState;
    const unsigned code = event.chKey;
    if (m_view) {
        switch (event.Type) {
        case TUiEventType::KeyDown:
            wkeFireKeyDownEvent(m_view, code, static_cast<unsigned>(event.lParam), false);
            break;
        case TUiEventType::KeyUp:
            wkeFireKeyUpEvent(m_view, code, static_cast<unsigned>(event.lParam), false);
            break;
        case TUiEventType::Char:
            wkeFireKeyPressEvent(m_view, code, static_cast<unsigned>(event.lParam), false);
            break;
        case TUiEventType::MouseMove:
        case TUiEventType::MouseLeave:
        case TUiEventType::MouseEnter:
            // Entering and leaving are passed on as plain moves. The mask keeps only the five
            // listed flags, so a wParam of 0x21 reaches the page as 0x01.
            wkeFireMouseEvent(m_view, WM_MOUSEMOVE, x, y, static_cast<unsigned>(event.wParam) & kMoveFlagMask);
            UpdateCursor();
            break;
        case TUiEventType::ButtonDown:
            wkeFireMouseEvent(m_view, WM_LBUTTONDOWN, x, y, keyState);
            break;
        case TUiEventType::ButtonUp:
            wkeFireMouseEvent(m_view, WM_LBUTTONUP, x, y, keyState);
            break;
        case TUiEventType::RightButtonDown:
            wkeFireMouseEvent(m_view, WM_RBUTTONDOWN, x, y, keyState);
            break;
        case TUiEventType::DoubleClick:
            wkeFireMouseEvent(m_view, WM_LBUTTONDBLCLK, x, y, keyState);
            break;
        case TUiEventType::ContextMenu:
            wkeFireContextMenuEvent(m_view, x, y, static_cast<unsigned>(event.wParam) & kContextMenuFlagMask);
            break;
        case TUiEventType::ScrollWheel:
            // The event carries only a direction: wParam 0 scrolls by +120, anything else by -120,
            // one standard wheel notch each time.
            wkeFireMouseWheelEvent(m_view, x, y, event.wParam == 0 ? 120 : -120, keyState);
            break;
        case TUiEventType::KillFocus:
            wkeKillFocus(m_view);
            break;
        case TUiEventType::SetFocus:
            wkeSetFocus(m_view);
            break;
        default:
            break;
        }
    }
    // The control sets the cursor itself: the event ends here.
    if (event.Type == TUiEventType::SetCursor)
        return;
    CControlUI::HandleEvent(event);
}

void CWkeWebkitUI::UpdateCursor()
{
    if (!m_view)
        return;
    const int type = wkeGetCursorInfoType(m_view);
    // Called on every mouse move and paint, so the system cursor is touched only when the engine's
    // type changes. Stock cursors are shared and need no freeing.
    if (type == m_cursorType)
        return;
    m_cursorType = type;
    SetCursor(LoadCursorW(nullptr, SystemCursorFor(type)));
}

LRESULT CWkeWebkitUI::FilterMessage(UINT message, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (m_destroying || !m_manager)
        return 0;
    // The last mouse position decides whether this panel acts, for the keyboard and IME messages
    // below as well as for the cursor.
    if (m_manager->FindControlAt(m_manager->GetLastMousePos()) != this)
        return 0;
    switch (message) {
    case WM_SETCURSOR:
        // Default processing would put the window class's cursor back, and UpdateCursor would not
        // correct it while the engine's cursor type stays the same.
        handled = TRUE;
        break;
    case WM_IME_STARTCOMPOSITION: {
        if (m_view) {
            // Places the IME composition window at the page's caret. The caret is relative to the
            // view, so the panel's corner is added: caret x 30 in a panel starting at 100 gives
            // 130. A window without an input context skips this, but the message still counts as
            // handled.
            const wkeRect caret = wkeGetCaretRect(m_view);
            const HWND hwnd = m_manager->GetHostWindow();
            if (HIMC context = ImmGetContext(hwnd)) {
                COMPOSITIONFORM form = {};
                form.dwStyle = CFS_POINT | CFS_FORCE_POSITION;
                form.ptCurrentPos.x = caret.x + GetBounds().left;
                form.ptCurrentPos.y = caret.y + GetBounds().top;
                ImmSetCompositionWindow(context, &form);
                ImmReleaseContext(hwnd, context);
            }
        }
        handled = TRUE;
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_F11)
            ShowDevTools();  // the key still goes on to the page
        break;
    default:
        break;
    }
    return 0;
}

void CWkeWebkitUI::ShowDevTools()
{
    if (!m_view)
        return;
    // The folder is joined without a separator, so WebEngineProgramFolder must return it with a
    // trailing backslash.
    const std::wstring path = WebEngineProgramFolder() + L"front_end\\inspector.html";
    wkeShowDevtools(m_view, path.c_str(), nullptr, nullptr);
}

// The callback info describes the engine callback now running, so call this only from inside one.
// Missing info counts as "not the main frame", and the callers then leave the origin policy alone.
bool CWkeWebkitUI::IsMainFrame(wkeWebView view) const
{
    wkeTempCallbackInfo* info = wkeGetTempCallbackInfo(view);
    return info && wkeIsMainFrame(view, info->frame);
}

// ---- Engine callbacks -------------------------------------------------------------

void WKE_CALL CWkeWebkitUI::OnTitleChanged(wkeWebView, void*, const wkeString) {}

void WKE_CALL CWkeWebkitUI::OnURLChanged(wkeWebView, void* param, const wkeString url)
{
    // The address notification is the main frame's.
    if (param && Self(param)->Alive())
        Self(param)->m_origins.OnUrlChanged(wkeGetStringW(url));
}

// Returning true lets the navigation proceed; a panel being destroyed refuses it. Sub-frame
// navigations are let through without telling the policy, since trust is judged by the main
// frame's page alone.
bool WKE_CALL CWkeWebkitUI::OnNavigation(wkeWebView view, void* param, wkeNavigationType type, wkeString url)
{
    if (!param || !Self(param)->Alive())
        return false;
    CWkeWebkitUI* self = Self(param);
    // Redirects come as "other"; links, forms, history and reloads are the page's own.
    if (self->IsMainFrame(view))
        self->m_origins.OnNavigation(wkeGetStringW(url), type == WKE_NAVIGATION_TYPE_OTHER
                                                             ? BridgeOriginPolicy::NavigationKind::Other
                                                             : BridgeOriginPolicy::NavigationKind::PageOwn);
    return true;
}

wkeWebView WKE_CALL CWkeWebkitUI::OnCreateView(wkeWebView, void*, wkeNavigationType, const wkeString, const void*)
{
    return nullptr;  // a page's new window opens nothing
}

bool WKE_CALL CWkeWebkitUI::OnLoadUrlBegin(wkeWebView, void*, const char*, void*)
{
    return false;
}

void WKE_CALL CWkeWebkitUI::OnLoadingFinish(wkeWebView view, void* param, const wkeString, wkeLoadingResult result,
                                            const wkeString)
{
    if (!param || !Self(param)->Alive())
        return;
    CWkeWebkitUI* self = Self(param);
    // A sub-frame's end is no end of the page: it neither reloads the panel nor tells
    // the window of a failure.
    if (!self->IsMainFrame(view))
        return;
    // Must come before the load event: a handler may call Navigate, for instance to retry, and
    // ending the opening afterwards would cancel the one that handler has just begun.
    self->m_origins.OnMainFrameLoaded();
    if (result == WKE_LOADING_SUCCEEDED || result == WKE_LOADING_FAILED) {
        // This local copy keeps the link and its event alive while Fire runs, even if a handler
        // destroys the control, and lets the check below read link->control without touching
        // `self`. A cancelled load fires no event.
        const std::shared_ptr<JsBridgeLink> link = self->m_link;
        int loadResult = static_cast<int>(result);
        // The caller is the engine, so an exception from a handler is logged here and goes no
        // further up through its frames.
        try {
            link->loadDoneEvent.Fire(&loadResult);
        } catch (const std::exception& e) {
            LOG_ERROR(L"load handler failed: " << Utf8ToWide(e.what()));
        } catch (...) {
            LOG_ERROR(L"load handler failed");
        }
        // A handler may have closed the window and with it this control.
        if (!link->control)
            return;
    }
    wkeNetGetFavicon(view, &IgnoreFavicon, nullptr);
}

bool WKE_CALL CWkeWebkitUI::OnDownload(wkeWebView, void* param, const char*)
{
    return param && Self(param)->Alive();
}

// Only asks for a repaint of the control; the engine's picture is fetched later by wkePaint in
// PaintSelf. The device context and changed area passed in are not used.
void WKE_CALL CWkeWebkitUI::OnPaintUpdated(wkeWebView, void* param, const HDC, int, int, int, int)
{
    if (param && Self(param)->Alive())
        Self(param)->Redraw();
}

void WKE_CALL CWkeWebkitUI::OnAlertBox(wkeWebView, void*, const wkeString) {}

bool WKE_CALL CWkeWebkitUI::OnWindowClosing(wkeWebView, void*)
{
    return false;
}
