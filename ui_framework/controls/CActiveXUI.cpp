// CActiveXUI: the skin control that hosts one COM control. It owns the hosted
// control (one reference) and its site (one reference); the site owns the
// native window of a windowed control. The constructor initialises COM on the
// calling thread, so the control lives and dies on the UI thread.
#include "ui_framework/controls/CActiveXUI.h"

#include <cwchar>

#include "ui_framework/controls/CActiveXCtrl.h"
#include "ui_framework/controls/CActiveXWnd.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER
constexpr DWORD kCreateContext = 23;

// A zero class id means that no class is set: SetControlClass refuses it and SetCreateLater makes
// nothing for it.
bool IsZeroClsid(const CLSID& clsid)
{
    static const CLSID zero = {};
    return ::IsEqualGUID(clsid, zero) != FALSE;
}

// OLE extents count hundredths of a millimetre, 2540 to the inch, so the result is 2540 * pixels /
// dpi. At 96 dpi, 192 pixels give 5080. Each axis uses its own dpi.
SIZEL PixelsToHimetric(int cx, int cy)
{
    HDC screen = ::GetDC(nullptr);
    const int dpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    SIZEL out;
    // MulDiv keeps a 64-bit product, so the multiplication does not overflow, but it answers -1
    // for a zero divisor; 96 replaces a dpi that is not positive.
    out.cx = ::MulDiv(2540, cx, dpiX > 0 ? dpiX : 96);
    out.cy = ::MulDiv(2540, cy, dpiY > 0 ? dpiY : 96);
    return out;
}

// Asks `library` for the class object of `clsid` and makes one IOleObject.
HRESULT CreateFromLibrary(LPCWSTR path, const CLSID& clsid, IUnknown** out)
{
    *out = nullptr;
    // The library stays loaded for the life of the process: objects made from
    // it may outlive this control.
    HMODULE module = ::LoadLibraryW(path);
    if (!module)
        return HRESULT_FROM_WIN32(::GetLastError());
    typedef HRESULT(STDAPICALLTYPE * GetClassObjectProc)(REFCLSID, REFIID, void**);
    // Taking the factory straight from the DLL's export means that the class need not be
    // registered on the machine.
    auto getClassObject = reinterpret_cast<GetClassObjectProc>(::GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject)
        return E_NOINTERFACE;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // A success code without a factory becomes a failure, as does a missing object below, so the
    // caller can rely on the result code alone and fall back to CoCreateInstance.
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(out));
    factory->Release();
    if (SUCCEEDED(hr) && !*out)
        hr = E_NOINTERFACE;
    return hr;
}

// WM_SETCURSOR lies outside this range, which is why FilterMessage tests for it separately.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= 0x20D; }
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= 0x108; }

}  // namespace

CActiveXUI::CActiveXUI()
{
    // S_FALSE (already initialised) must be balanced as well; a failure (the
    // thread runs another apartment model) must not be.
    m_comInitialised = SUCCEEDED(::CoInitialize(nullptr));
}

CActiveXUI::~CActiveXUI()
{
    // The hosted control has to be released while COM is still initialised on this thread. The
    // qualified name spells out that a destructor runs this class's version, not an override.
    CActiveXUI::DestroyHostedControl();
    if (m_comInitialised)
        ::CoUninitialize();
}

void CActiveXUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    // The filter entry points at this object, so it leaves the old manager's list before the base
    // class switches managers.
    if (m_filterManager != manager)
        ListFilterWith(nullptr);
    CControlUI::AttachManager(manager, parent, init);
    // A windowless control active in place draws into, and takes the input of,
    // the window it is attached to.
    if (manager && m_site && m_site->IsWindowless() && m_site->IsInPlaceActive()) {
        m_hostWindow = manager->GetHostWindow();
        ListFilterWith(manager);
    }
}

// m_filterManager remembers whose list holds this control, so it is in one list at most; null just
// removes it. The field is reset before the add, so a refused add leaves null and a later call
// tries again.
void CActiveXUI::ListFilterWith(CSkinManager* manager)
{
    if (m_filterManager == manager)
        return;
    if (m_filterManager)
        m_filterManager->RemoveWindowFilter(this);
    m_filterManager = nullptr;
    if (manager && manager->AddWindowFilter(this))
        m_filterManager = manager;
}

LPCWSTR CActiveXUI::GetClassTag() const { return L"ActiveX"; }

LPVOID CActiveXUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"ActiveX") == 0)
        return static_cast<CActiveXUI*>(this);
    return CControlUI::QueryInterfaceByName(name);
}

UINT CActiveXUI::GetBehaviourFlags() const { return BehaviourTabStop; }

HWND CActiveXUI::GetNativeHwnd() { return m_hostWindow; }

// Also false when there is no site, so callers that get true may use m_site without a test of
// their own.
bool CActiveXUI::IsWindowed() const { return m_site && !m_site->IsWindowless(); }

// Gives the rectangle in the coordinates of the window the control lives in. An item at {30, 40,
// 230, 140} stays as it is for a windowless control in the manager's window, and becomes {0, 0,
// 200, 100} for one with its own window.
RECT CActiveXUI::ControlRect() const
{
    RECT rc = m_itemRect;
    if (IsWindowed())
        ::OffsetRect(&rc, -rc.left, -rc.top);
    return rc;
}

// A windowed control's window follows the control's rectangle.
void CActiveXUI::MoveControlWindow()
{
    if (!IsWindowed() || !m_site->m_window || !m_site->m_window->GetWindowHandle())
        return;
    ::MoveWindow(m_site->m_window->GetWindowHandle(), m_itemRect.left, m_itemRect.top,
                 m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top, TRUE);
}

// The first layout creates a control that was delayed or not yet tried. CreateHostedControl sets
// m_created even when it fails, so a class that cannot be made is not retried on each layout;
// SetControlClass clears the flag. Afterwards the control learns its extent, then its in-place
// rectangle, and the native window is moved last.
void CActiveXUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    if (!m_created)
        CreateHostedControl();
    if (!m_control || !m_site)
        return;
    const SIZEL extent = PixelsToHimetric(m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top);
    // SetExtent takes a non-const pointer, so the control gets a copy to work with.
    SIZEL size = extent;
    m_control->SetExtent(DVASPECT_CONTENT, &size);
    if (m_site->m_inPlaceObject) {
        RECT position = ControlRect();
        m_site->m_inPlaceObject->SetObjectRects(&position, &position);
    }
    MoveControlWindow();
}

void CActiveXUI::MoveBy(int dx, int dy, bool redraw)
{
    CControlUI::MoveBy(dx, dy, redraw);
    MoveControlWindow();
}

void CActiveXUI::SetVisible(bool visible)
{
    CControlUI::SetVisible(visible);
    // The IsWindowed test matters: for a windowless control m_hostWindow is the manager's window,
    // and hiding that would hide the whole host. IsVisible decides rather than the argument, after
    // the base class has updated its state.
    if (m_hostWindow && IsWindowed())
        ::ShowWindow(m_hostWindow, IsVisible() ? SW_SHOW : SW_HIDE);
}

void CActiveXUI::SetParentVisible(bool visible)
{
    CControlUI::SetParentVisible(visible);
    if (m_hostWindow && IsWindowed())
        ::ShowWindow(m_hostWindow, IsVisible() ? SW_SHOW : SW_HIDE);
}

// Attributes take effect in the order they arrive. Unless creation is delayed, "clsid" creates the
// control at once, so "modulename" has to come before it to be used for that creation. Only the
// exact text "true" turns the delay on.
void CActiveXUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (std::wcscmp(name, L"clsid") == 0)
        SetControlClassText(value);
    else if (std::wcscmp(name, L"modulename") == 0)
        SetLibraryPath(value);
    else if (std::wcscmp(name, L"delaycreate") == 0)
        SetCreateLater(value && std::wcscmp(value, L"true") == 0);
    else
        CControlUI::ApplyAttribute(name, value);
}

// A windowless control draws itself into the paint DC; a windowed one paints
// its own window, and one that is invisible at run time (never activated in
// place) is not drawn at all. Nothing of the base's layers is painted.
bool CActiveXUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    (void)area;
    (void)stopControl;
    if (!m_site || IsWindowed() || !m_site->IsInPlaceActive())
        return true;
    if (IViewObject* view = m_site->GetViewObject()) {
        RECTL bounds = {m_itemRect.left, m_itemRect.top, m_itemRect.right, m_itemRect.bottom};
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &bounds, &bounds, nullptr, 0);
    }
    return true;
}

// Text that starts with a brace is read as a class id, anything else as a ProgID. The buffer takes
// 99 characters and the terminator, and longer text is cut; a class id in braces needs 38. Null or
// empty text leaves the id zero, which SetControlClass refuses.
bool CActiveXUI::SetControlClassText(LPCWSTR text)
{
    WCHAR buffer[100] = {};
    if (text)
        ::lstrcpynW(buffer, text, 100);
    CLSID clsid = {};
    if (buffer[0] == L'{')
        ::CLSIDFromString(buffer, &clsid);
    else if (buffer[0])
        ::CLSIDFromProgID(buffer, &clsid);
    return SetControlClass(clsid);
}

// True means only that the id was accepted; whether the control could be made is not reported
// here.
bool CActiveXUI::SetControlClass(const CLSID& clsid)
{
    if (IsZeroClsid(clsid))
        return false;
    // Lets SetBounds create the control for the new class when creation is delayed.
    m_created = false;
    m_clsid = clsid;
    if (!m_createLater)
        CreateHostedControl();
    return true;
}

// The path is read at the next creation; a control that already exists is not replaced.
void CActiveXUI::SetLibraryPath(LPCWSTR path) { m_libraryPath = path ? path : L""; }

void CActiveXUI::SetCreateLater(bool later)
{
    // Switching the delay off makes up for the creation it held back, but only if a class is set
    // and none has been tried. The flag is stored before the creation, so code called from there
    // reads the new value.
    if (m_createLater != later && !later && !m_created && !IsZeroClsid(m_clsid)) {
        m_createLater = later;
        CreateHostedControl();
        return;
    }
    m_createLater = later;
}

// E_PENDING tells the caller that no control exists yet. On success the caller owns the reference
// it receives.
HRESULT CActiveXUI::QueryControl(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_control)
        return E_PENDING;
    return m_control->QueryInterface(iid, out);
}

// Makes the object, ties it to a new site, initialises it, picks its view, announces it and then
// activates it. The control and receivers of the notification can call back into this object along
// the way, so m_control is tested again after such steps.
bool CActiveXUI::CreateHostedControl()
{
    DestroyHostedControl();
    // Set before any step that can fail or call back; otherwise a SetBounds arriving during
    // creation would start a second one.
    m_created = true;

    IUnknown* object = nullptr;
    HRESULT hr = E_FAIL;
    if (!m_libraryPath.IsEmpty())
        hr = CreateFromLibrary(m_libraryPath, m_clsid, &object);
    // Reached when no library path is set or when the library could not supply the object; the
    // registered class is then tried.
    if (FAILED(hr))
        hr = ::CoCreateInstance(m_clsid, nullptr, kCreateContext, IID_IOleControl, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object)
        return false;
    // The two sources ask for different interfaces, so both results are brought to IOleObject
    // here. The creation reference is then released and m_control keeps its own.
    hr = object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_control));
    object->Release();
    if (FAILED(hr) || !m_control) {
        m_control = nullptr;
        return false;
    }

    m_site = new CActiveXCtrl(this);
    DWORD misc = 0;
    m_control->GetMiscStatus(DVASPECT_CONTENT, &misc);
    IOleClientSite* clientSite = nullptr;
    // A second reference on the site, held by this method. If a callback tears the control down
    // and m_site is released, the pointer passed to DoVerb still lives until the release at the
    // end.
    m_site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&clientSite));

    // A control with this flag wants its site before its state is initialised; the others get it
    // after InitNew. The two opposite tests make sure that only one of the calls runs.
    if (misc & OLEMISC_SETCLIENTSITEFIRST)
        m_control->SetClientSite(clientSite);
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(m_control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) &&
        persist) {
        hr = persist->InitNew();
        persist->Release();
        if (FAILED(hr)) {
            clientSite->Release();
            return false;
        }
    }
    if (!(misc & OLEMISC_SETCLIENTSITEFIRST))
        m_control->SetClientSite(clientSite);

    // The view object: the richest of the three the control offers.
    IViewObject* view = nullptr;
    // IViewObjectEx extends IViewObject2, which extends IViewObject, so whichever is found fits
    // the one pointer. It is reset after each failed query, so a leftover value is not taken for a
    // view.
    if (FAILED(m_control->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view))) || !view) {
        view = nullptr;
        if (FAILED(m_control->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view))) || !view) {
            view = nullptr;
            m_control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view));
        }
    }
    m_site->m_viewObject = view;  // the site keeps the reference

    m_control->SetHostNames(L"UIActiveX", nullptr);
    if (m_manager)
        m_manager->SendNotification(this, L"showactivex", 0, 0, false);

    // A receiver of the notification may have destroyed what was made.
    bool ok = view != nullptr;
    if (m_control && !(misc & OLEMISC_INVISIBLEATRUNTIME)) {
        RECT rc = m_itemRect;
        HWND parent = m_manager ? m_manager->GetHostWindow() : nullptr;
        // The control answers this verb by calling back into the site, so OnInPlaceActivateEx
        // normally runs inside this call and may set m_hostWindow before it returns.
        hr = m_control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, parent, &rc);
        ok = SUCCEEDED(hr);
    }
    if (m_control) {
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(m_control->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
            withSite) {
            withSite->SetSite(static_cast<IOleClientSite*>(m_site));
            withSite->Release();
        }
    }
    clientSite->Release();
    // For a control that is invisible at run time, having a view object is enough; for the others
    // the activation's result counts. Either way the control must still exist.
    return ok && m_control;
}

// Undoes the creation and may be called when nothing exists. The control is told to drop its sites
// and to close while its reference is still held; only then are the control and the site released.
void CActiveXUI::DestroyHostedControl()
{
    m_hostWindow = nullptr;
    if (m_control) {
        IOleObject* control = m_control;
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(control->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
            withSite) {
            withSite->SetSite(nullptr);
            withSite->Release();
        }
        control->Close(OLECLOSE_NOSAVE);
        control->SetClientSite(nullptr);
        // Cleared before the last Release, so code that runs during it finds no control and a
        // nested call does not release it twice.
        m_control = nullptr;
        control->Release();
    }
    if (m_site) {
        CActiveXCtrl* site = m_site;
        m_site = nullptr;
        // The control or its frames may still hold references, so the Release below need not be
        // the last one. Detaching first cuts the site's way back to this object.
        site->DetachFromOwner();
        site->Release();
    }
    // Cleared a second time, because closing the control can call back into the site and set the
    // handle again.
    m_hostWindow = nullptr;
    ListFilterWith(nullptr);
}

// Passes messages of the manager's window on to a windowless control. Mouse messages need capture
// or a hit, keys need focus, help and context menu requests need neither, and all others are left
// alone. An early return leaves `handled` as the caller set it.
LRESULT CActiveXUI::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!m_site || !m_site->IsInPlaceActive() || !m_site->m_inPlaceObject || !m_site->m_inPlaceWindowless)
        return 0;
    const bool mouse = IsMouseMessage(message);
    if (mouse && !IsMouseEnabled())
        return 0;

    // The value `handled` takes if the control answers S_OK. It stays TRUE for mouse and key
    // messages and becomes FALSE for WM_SETCURSOR, WM_HELP and WM_CONTEXTMENU.
    BOOL report = TRUE;
    if (mouse || message == WM_SETCURSOR) {
        DWORD hit = HITRESULT_HIT;
        // With capture the control gets the mouse wherever it is, so the point is not looked at.
        if (!m_site->HasCapture()) {
            hit = HITRESULT_OUTSIDE;
            // WM_SETCURSOR carries no point and the wheel's is a screen point:
            // both are read from the cursor in client coordinates.
            POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // The signed casts above matter for points left of or above the origin, as on a second
            // monitor: a low word of 0xFFF6 means -10, not 65526.
            if (message == WM_SETCURSOR || message == WM_MOUSEWHEEL) {
                if (message == WM_SETCURSOR)
                    ::GetCursorPos(&pt);
                if (m_manager)
                    ::ScreenToClient(m_manager->GetHostWindow(), &pt);
            }
            // The hit starts as outside, so a control without IViewObjectEx gets mouse messages
            // only while it holds the capture.
            IViewObjectEx* viewEx = nullptr;
            if (m_site->m_viewObject &&
                SUCCEEDED(m_site->m_viewObject->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&viewEx))) &&
                viewEx) {
                POINT at = {pt.x, pt.y};
                viewEx->QueryHitPoint(DVASPECT_CONTENT, &m_itemRect, at, 0, &hit);
                viewEx->Release();
            }
        }
        if (hit != HITRESULT_HIT)
            return 0;
        if (message == WM_SETCURSOR)
            report = FALSE;
        // A press first gives the host window the system focus, unless the manager is set not to
        // activate, and then makes this control the focused one, so that the keys which follow
        // pass the IsFocused test below.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            if (m_manager && !m_manager->IsNoActivate())
                ::SetFocus(m_manager->GetHostWindow());
            TakeFocus();
        }
    } else if (IsKeyMessage(message)) {
        if (!IsFocused())
            return 0;
    } else if (message == WM_HELP || message == WM_CONTEXTMENU) {
        report = FALSE;
    } else {
        return 0;
    }

    // The focus change above may have torn the control down.
    if (!m_site || !m_site->m_inPlaceObject || !m_site->m_inPlaceWindowless)
        return 0;
    LRESULT result = 0;
    HRESULT hr = m_site->GetWindowlessObject()->OnWindowMessage(message, wParam, lParam, &result);
    // S_FALSE is a success code too, but it means the control did not process the message, so
    // SUCCEEDED would be too wide a test.
    if (hr == S_OK)
        handled = report;
    return result;
}

}  // namespace SkinUI
