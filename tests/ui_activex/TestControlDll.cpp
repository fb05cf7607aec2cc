// A small OLE control for the ActiveX host's tests, built as a library of its
// own and loaded by the host through its library path. Three classes share one
// implementation: windowless, windowed (a child window of its own) and
// invisible at run time. It counts its live objects so that the tests can see
// every reference come back. Runs on the thread that calls it (the test's UI
// thread).
#include "tests/ui_activex/TestControlDll.h"

#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>

#include <cwchar>

namespace {

using ActiveXTest::Stats;

// One set of counters for the whole library, written by every control and factory in it. Nothing
// here resets it, so the counts add up over all objects made while the library stays loaded.
Stats g_stats = {};
// Set in DllMain and used again in DoVerb: a window class is looked up by name together with the
// module that registered it.
HINSTANCE g_instance = nullptr;

// SiteFirst activates and paints just as Windowless does; it differs only in the extra flag from
// GetMiscStatus.
enum class Kind { Windowless, Windowed, Invisible, SiteFirst };

const wchar_t kChildClass[] = L"ActiveXTestChild";

// Paints the windowed control's child window. BeginPaint also clears the invalid region; without
// it Windows would keep sending WM_PAINT.
LRESULT CALLBACK ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hwnd, &ps);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        HBRUSH brush = ::CreateSolidBrush(ActiveXTest::kWindowedColour);
        ::FillRect(hdc, &rc, brush);
        ::DeleteObject(brush);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// One object serves every kind, with m_kind choosing the branches. The usual course is
// SetClientSite, InitNew, DoVerb to activate, then Draw and OnWindowMessage or the child window,
// and Close or InPlaceDeactivate at the end. Each step leaves its trace in g_stats. The object
// lives on the heap and deletes itself on the last Release.
class TestControl final : public IOleObject,
                          public IOleControl,
                          public IOleInPlaceObjectWindowless,
                          public IViewObjectEx,
                          public IPersistStreamInit {
public:
    explicit TestControl(Kind kind) : m_kind(kind) { ++g_stats.liveObjects; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IID_IUnknown must give the same pointer whichever interface is asked, so it is fixed to
        // the IOleObject base. The windowed kind refuses IOleInPlaceObjectWindowless, yet still
        // answers the plain in-place interface through the same base.
        if (iid == IID_IUnknown || iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleControl)
            *out = static_cast<IOleControl*>(this);
        else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
            *out = static_cast<IOleInPlaceObject*>(static_cast<IOleInPlaceObjectWindowless*>(this));
        else if (iid == IID_IOleInPlaceObjectWindowless && m_kind != Kind::Windowed)
            *out = static_cast<IOleInPlaceObjectWindowless*>(this);
        else if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx)
            *out = static_cast<IViewObjectEx*>(this);
        else if (iid == IID_IPersistStreamInit || iid == IID_IPersist)
            *out = static_cast<IPersistStreamInit*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // A plain increment, not an interlocked one: the count relies on all calls coming from one
    // thread.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is copied to a local because m_refs is gone once the object has deleted
        // itself.
        const LONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override
    {
        // The new site is referenced before the old one is released, so setting the same site
        // again cannot drop its last reference in between. A null site just lets go of the old
        // one.
        if (site)
            site->AddRef();
        // Only a release made here is recorded; the one in the destructor is not.
        if (m_site)
            g_stats.lastSiteRelease = static_cast<LONG>(m_site->Release());
        m_site = site;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite** out) override
    {
        if (!out)
            return E_POINTER;
        *out = m_site;
        if (m_site)
            m_site->AddRef();
        return m_site ? S_OK : E_FAIL;
    }
    // Keeps at most 31 characters and a terminator, matching the size of containerApp. A null name
    // is stored as an empty string.
    STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR) override
    {
        ::lstrcpynW(g_stats.containerApp, app ? app : L"", 32);
        return S_OK;
    }
    // The save option is ignored, as the control has nothing to save. The client site is kept
    // until SetClientSite(nullptr) or destruction.
    STDMETHODIMP Close(DWORD) override
    {
        InPlaceDeactivate();
        return S_OK;
    }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    // Activates in place: negotiates with the site, reads the window context, makes a child window
    // for the windowed kind, and only then marks the control active. UI activation is treated as
    // plain in-place activation.
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT rect) override
    {
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE)
            return E_NOTIMPL;
        // A repeated verb succeeds without a second negotiation, so activations counts real
        // transitions only.
        if (m_active)
            return S_OK;
        if (!site)
            return E_INVALIDARG;
        // This reference is either released on the failure path below or handed to m_inPlaceSite
        // on success.
        IOleInPlaceSite* inPlace = nullptr;
        if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
            return E_FAIL;
        // Stays a failure if the site lacks the windowless interface or declines. The windowless
        // kinds do not fall back to a window.
        HRESULT hr = E_FAIL;
        if (m_kind == Kind::Windowless || m_kind == Kind::SiteFirst) {
            IOleInPlaceSiteWindowless* windowless = nullptr;
            if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowless)))) {
                BOOL noRedraw = FALSE;
                // Compared with S_OK rather than tested with SUCCEEDED, because a site says no
                // with S_FALSE, which is a success code.
                if (windowless->CanWindowlessActivate() == S_OK)
                    hr = windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
                windowless->Release();
            }
        } else {
            // The invisible kind comes this way too, but gets no window further down.
            if (inPlace->CanInPlaceActivate() == S_OK)
                hr = inPlace->OnInPlaceActivate();
        }
        if (FAILED(hr)) {
            inPlace->Release();
            return hr;
        }
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* doc = nullptr;
        // Zeroed so that, if GetWindowContext fails, the position is empty and the verb's
        // rectangle can take its place.
        RECT position = {}, clip = {};
        OLEINPLACEFRAMEINFO info = {};
        // The caller states the structure's size before the call.
        info.cb = sizeof(info);
        if (SUCCEEDED(inPlace->GetWindowContext(&frame, &doc, &position, &clip, &info))) {
            g_stats.frameWindow = info.hwndFrame;
            g_stats.frameAccelerators = info.cAccelEntries;
            // The table stays the container's: a control only uses it.
        }
        // The control needs the frame and document window only for this query, so both references
        // go back at once.
        if (frame)
            frame->Release();
        if (doc)
            doc->Release();
        if (m_kind == Kind::Windowed) {
            HWND parent = nullptr;
            inPlace->GetWindow(&parent);
            RECT rc = position;
            // The fallback keeps the size but drops the offset: a rect of (10, 20, 110, 70) gives
            // a window at (0, 0), 100 wide and 50 high.
            if (::IsRectEmpty(&rc) && rect)
                rc = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
            m_window = ::CreateWindowExW(0, kChildClass, L"", WS_CHILD | WS_VISIBLE, rc.left, rc.top,
                                         rc.right - rc.left, rc.bottom - rc.top, parent, nullptr, g_instance,
                                         nullptr);
            g_stats.ownWindow = m_window;
        }
        m_inPlaceSite = inPlace;  // keeps the reference
        m_active = true;
        ++g_stats.activations;
        return S_OK;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL* size) override
    {
        if (size) {
            g_stats.extentCx = size->cx;
            g_stats.extentCy = size->cy;
        }
        return S_OK;
    }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // The flags are the same for every aspect. A container reads them before creating the rest:
    // SETCLIENTSITEFIRST asks for the site ahead of initialisation, which siteAtInitNew then
    // shows.
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override
    {
        if (!status)
            return E_POINTER;
        *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_RECOMPOSEONRESIZE;
        if (m_kind == Kind::Invisible)
            *status |= OLEMISC_INVISIBLEATRUNTIME;
        if (m_kind == Kind::SiteFirst)
            *status |= OLEMISC_SETCLIENTSITEFIRST;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* out) override
    {
        if (!out)
            return E_POINTER;
        *out = m_window;
        // Fails with a null handle for the kinds without a window, and for the windowed kind while
        // it is not active.
        return m_window ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    STDMETHODIMP InPlaceDeactivate() override
    {
        // Makes a second call harmless: Close after an explicit deactivation neither counts nor
        // tells the site again.
        if (!m_active)
            return S_OK;
        // The state is cleared before the site is called, so a call back into this method from
        // there returns at once.
        m_active = false;
        // The handle may already be dead, since destroying a parent window destroys its children.
        if (m_window && ::IsWindow(m_window))
            ::DestroyWindow(m_window);
        m_window = nullptr;
        ++g_stats.deactivations;
        // The member's reference moves to a local, so it is released exactly once and the
        // destructor finds nothing left to release.
        IOleInPlaceSite* site = m_inPlaceSite;
        m_inPlaceSite = nullptr;
        site->OnInPlaceDeactivate();
        site->Release();
        return S_OK;
    }
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override
    {
        if (position)
            m_bounds = *position;
        // MoveWindow wants a size, not edges: left 10 and right 110 give a width of 100. Kinds
        // without a window only store the rectangle.
        if (m_window && ::IsWindow(m_window) && position)
            ::MoveWindow(m_window, position->left, position->top, position->right - position->left,
                         position->bottom - position->top, TRUE);
        return S_OK;
    }
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

    // IOleInPlaceObjectWindowless: a left button press takes the capture and
    // the release gives it back, as controls with drag behaviour do.
    STDMETHODIMP OnWindowMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override
    {
        // Counted before the site is looked at, so messages arriving while inactive are included.
        ++g_stats.messages;
        g_stats.lastMessage = message;
        if (result)
            *result = 0;
        // With no window of its own, the control must ask the site for the mouse capture. The site
        // is absent before activation and after deactivation.
        IOleInPlaceSiteWindowless* site = nullptr;
        if (m_inPlaceSite &&
            SUCCEEDED(m_inPlaceSite->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&site)))) {
            if (message == WM_LBUTTONDOWN)
                site->SetCapture(TRUE);
            else if (message == WM_LBUTTONUP)
                site->SetCapture(FALSE);
            site->Release();
        }
        // S_OK tells the container that the message was handled, whatever it was, so no default
        // handling follows.
        return S_OK;
    }
    STDMETHODIMP GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

    // IViewObject / IViewObject2 / IViewObjectEx
    STDMETHODIMP Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                      BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override
    {
        // A refused call is not counted in draws.
        if (!hdc || !bounds)
            return E_INVALIDARG;
        ++g_stats.draws;
        RECT rc = {bounds->left, bounds->top, bounds->right, bounds->bottom};
        // The two colours let a test tell from the pixels which kind was painted.
        HBRUSH brush = ::CreateSolidBrush(m_kind == Kind::Windowed ? ActiveXTest::kWindowedColour
                                                                   : ActiveXTest::kWindowlessColour);
        ::FillRect(hdc, &rc, brush);
        ::DeleteObject(brush);
        return S_OK;
    }
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL) override { return E_NOTIMPL; }
    STDMETHODIMP GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
    STDMETHODIMP GetViewStatus(DWORD* status) override
    {
        if (status)
            *status = VIEWSTATUS_OPAQUE;
        return S_OK;
    }
    // Only the left half of the control is "hit": the rest lets the mouse
    // through to what lies below.
    STDMETHODIMP QueryHitPoint(DWORD, LPCRECT bounds, POINT pt, LONG, DWORD* result) override
    {
        if (!bounds || !result)
            return E_POINTER;
        // For bounds from 10 to 110 the middle is 60: x = 59 is a hit, x = 60 is outside. PtInRect
        // also leaves out the bottom edge.
        const LONG middle = (bounds->left + bounds->right) / 2;
        *result = (::PtInRect(bounds, pt) && pt.x < middle) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    STDMETHODIMP QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override
    {
        return E_NOTIMPL;
    }

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    // S_FALSE means there are no unsaved changes.
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override
    {
        ++g_stats.initNewCalls;
        // Records the order of calls: true only if SetClientSite came before this.
        g_stats.siteAtInitNew = m_site != nullptr;
        return S_OK;
    }

private:
    // Private, so that only Release can destroy the object. A control dropped while still active
    // gives back its references and window here, without telling the site and without counting a
    // deactivation.
    ~TestControl()
    {
        if (m_inPlaceSite)
            m_inPlaceSite->Release();
        if (m_site)
            m_site->Release();
        if (m_window && ::IsWindow(m_window))
            ::DestroyWindow(m_window);
        --g_stats.liveObjects;
    }

    // Starts at one for the creator, who must Release it once done.
    LONG m_refs = 1;
    Kind m_kind;
    IOleClientSite* m_site = nullptr;        // one reference
    IOleInPlaceSite* m_inPlaceSite = nullptr; // one reference while active
    HWND m_window = nullptr;
    RECT m_bounds = {};
    // Kept apart from m_window, since a windowless control is active without one.
    bool m_active = false;
};

// Makes controls of the one kind it was given. It counts in liveObjects as well, so a leaked
// factory shows up like a leaked control.
class Factory final : public IClassFactory {
public:
    explicit Factory(Kind kind) : m_kind(kind) { ++g_stats.liveObjects; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The control has no support for living inside an outer object, so aggregation is refused
        // before anything is made.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        TestControl* control = new TestControl(m_kind);
        const HRESULT hr = control->QueryInterface(iid, out);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1 and
        // the caller owns the object; after a failed one it goes from 1 to 0 and the control is
        // deleted.
        control->Release();
        return hr;
    }
    // No lock count is needed, because DllCanUnloadNow refuses in any case.
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    ~Factory() { --g_stats.liveObjects; }
    LONG m_refs = 1;
    Kind m_kind;
};

}  // namespace

// Registers the child window class once per load, so that it exists before any control can be
// activated.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ChildProc;
        wc.hInstance = instance;
        wc.lpszClassName = kChildClass;
        ::RegisterClassW(&wc);
    }
    return TRUE;
}

// Maps the class id to a kind and returns a factory for it. An unknown id leaves *out null and
// creates nothing.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Kind kind;
    if (clsid == ActiveXTest::kClsidWindowless)
        kind = Kind::Windowless;
    else if (clsid == ActiveXTest::kClsidWindowed)
        kind = Kind::Windowed;
    else if (clsid == ActiveXTest::kClsidInvisible)
        kind = Kind::Invisible;
    else if (clsid == ActiveXTest::kClsidSiteFirst)
        kind = Kind::SiteFirst;
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    Factory* factory = new Factory(kind);
    const HRESULT hr = factory->QueryInterface(iid, out);
    // The same handover as in CreateInstance: an interface the factory lacks deletes it here.
    factory->Release();
    return hr;
}

// Always answers that the library is in use, whatever liveObjects says, so COM will not unload it
// while a test still reads the statistics.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

// Hands out the live structure, not a copy: a test sees later changes through the same pointer,
// which is valid only while the library is loaded.
extern "C" __declspec(dllexport) Stats* WINAPI TestControlStats() { return &g_stats; }
