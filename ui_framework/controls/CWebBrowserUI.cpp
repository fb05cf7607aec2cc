// CWebBrowserUI: the ActiveX host preset to the system's web browser control,
// with its event sink, document host handler, service and command answers.
// The control object is owned by the UI tree; its COM interfaces count
// references but never free it. UI thread only.
#include "ui_framework/controls/CWebBrowserUI.h"

#include <cwchar>

#include "ui_framework/controls/CActiveXCtrl.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// Both ends of the range are inclusive: WM_KEYDOWN (0x100) and WM_SYSCHAR (0x106) pass, WM_UNICHAR
// (0x109) and mouse messages do not.
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= 0x108; }

}  // namespace

CWebBrowserUI::CWebBrowserUI() { SetControlClass(kClsidWebBrowser); }

// The call is qualified because virtual dispatch in a destructor reaches no further than this
// class. It has to happen here: once the base destructor runs, this override is gone, and the
// event subscription, accelerator entry and browser reference would be left behind.
CWebBrowserUI::~CWebBrowserUI() { CWebBrowserUI::DestroyHostedControl(); }

LPCWSTR CWebBrowserUI::GetClassTag() const { return L"WebBrowser"; }

LPVOID CWebBrowserUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"WebBrowser") == 0)
        return static_cast<CWebBrowserUI*>(this);
    return CActiveXUI::QueryInterfaceByName(name);
}

// The comparison is exact and case-sensitive: for "autonavi", a null value, "TRUE" or "1" all
// switch it off. `name` must not be null, since wcscmp reads it unchecked.
void CWebBrowserUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (std::wcscmp(name, L"homepage") == 0)
        SetHomePage(value);
    else if (std::wcscmp(name, L"autonavi") == 0)
        SetAutoNavigate(value && std::wcscmp(value, L"true") == 0);
    else
        CActiveXUI::ApplyAttribute(name, value);
}

void CWebBrowserUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    // The old manager's list is left before the base class takes over the new manager, so that the
    // old one does not keep offering keys to a control that has moved away.
    if (m_acceleratorManager != manager)
        ListAcceleratorWith(nullptr);
    CActiveXUI::AttachManager(manager, parent, init);
    // Only a control whose browser was created is listed again. If creation already listed it with
    // this manager, the call returns at once.
    if (manager && m_translatesKeys)
        ListAcceleratorWith(manager);
}

void CWebBrowserUI::ListAcceleratorWith(CSkinManager* manager)
{
    if (m_acceleratorManager == manager)
        return;
    if (m_acceleratorManager)
        m_acceleratorManager->RemoveAccelerator(this);
    // Cleared before the attempt to join, so a refused AddAccelerator leaves null here. A later
    // call with the same manager then tries again instead of taking the early return.
    m_acceleratorManager = nullptr;
    if (manager && manager->AddAccelerator(this))
        m_acceleratorManager = manager;
}

// Builds on the base creation: first the accelerator entry, then the browser pointer, then the
// optional first navigation and the event subscription. Only a failure of the base creation makes
// the result false.
bool CWebBrowserUI::CreateHostedControl()
{
    if (!CActiveXUI::CreateHostedControl())
        return false;
    m_translatesKeys = true;
    ListAcceleratorWith(m_manager);
    // The reference obtained here is the one DestroyHostedControl releases. If the query yields
    // nothing, m_browser stays null and NavigateTo below does nothing.
    QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser));
    if (m_autoNavigate && !m_homePage.IsEmpty())
        NavigateTo(m_homePage);
    ConnectEvents(true);
    return true;
}

// Undoes CreateHostedControl and can be called repeatedly: each step checks or resets its own
// state, so the destructor may run it after an earlier explicit call.
void CWebBrowserUI::DestroyHostedControl()
{
    m_created = false;
    m_translatesKeys = false;
    ListAcceleratorWith(nullptr);
    // ConnectEvents finds the browser through QueryControl, so the subscription must end before
    // the base class takes the hosted control down.
    if (m_eventCookie)
        ConnectEvents(false);
    if (m_browser) {
        IWebBrowser2* browser = m_browser;
        // The member is cleared before Release, so that a call coming back into this object during
        // the release finds no browser rather than a dying one.
        m_browser = nullptr;
        browser->Release();
    }
    CActiveXUI::DestroyHostedControl();
}

HRESULT CWebBrowserUI::HandleDownload(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT)
{
    return S_OK;
}

void CWebBrowserUI::NavigateTo(LPCWSTR url)
{
    if (!url || !m_browser)
        return;
    VARIANT target;
    ::VariantInit(&target);
    target.vt = VT_BSTR;
    // Navigate2 takes its address as a VARIANT, so the text is copied into a BSTR. VariantClear
    // frees that copy after the call; when the allocation fails there is nothing to free.
    target.bstrVal = ::SysAllocString(url);
    if (!target.bstrVal)
        return;
    m_browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
    ::VariantClear(&target);
}

// Follows the COM connection point steps: browser, container, the point for DWebBrowserEvents2,
// then Advise or Unadvise. Each interface is released on the way out, and the result is that of
// the last step reached.
HRESULT CWebBrowserUI::ConnectEvents(bool subscribe)
{
    IWebBrowser2* browser = nullptr;
    HRESULT hr = QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    // A success code with a null pointer is turned into E_NOINTERFACE, so callers never see
    // success without a browser.
    if (FAILED(hr) || !browser)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    IConnectionPointContainer* container = nullptr;
    hr = browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (SUCCEEDED(hr) && container) {
        IConnectionPoint* point = nullptr;
        hr = container->FindConnectionPoint(kDiidDWebBrowserEvents2, &point);
        if (SUCCEEDED(hr) && point) {
            if (subscribe) {
                DWORD cookie = 0;
                // The cast picks one of several bases that each derive from IUnknown; without it
                // the conversion would be ambiguous. Events then arrive through Invoke.
                hr = point->Advise(static_cast<IDispatch*>(this), &cookie);
                if (SUCCEEDED(hr))
                    m_eventCookie = cookie;
            } else {
                hr = point->Unadvise(m_eventCookie);
                // The cookie is dropped whatever Unadvise returned, so IsListening turns false and
                // the next teardown does not try again.
                m_eventCookie = 0;
            }
            point->Release();
        }
        container->Release();
    }
    browser->Release();
    return hr;
}

// The handler belongs to a document, not to the browser, so it has to be set anew after each
// navigation. A document without ICustomDoc is left as it is.
void CWebBrowserUI::InstallDocumentHandler()
{
    if (!m_browser)
        return;
    IDispatch* document = nullptr;
    if (FAILED(m_browser->get_Document(&document)) || !document)
        return;
    ICustomDoc* custom = nullptr;
    if (SUCCEEDED(document->QueryInterface(kIidICustomDoc, reinterpret_cast<void**>(&custom))) && custom) {
        custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
        custom->Release();
    }
    document->Release();
}

// ---- IUnknown -----------------------------------------------------------------------

// IUnknown answers with one fixed pointer, as COM identity requires; the
// download manager answers its own interface id, so that a pointer handed
// out by QueryService can be asked for itself.
STDMETHODIMP CWebBrowserUI::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDocHostUIHandler)
        *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IServiceProvider)
        *out = static_cast<IServiceProvider*>(this);
    else if (iid == IID_IOleCommandTarget)
        *out = static_cast<IOleCommandTarget*>(this);
    else if (iid == kIidIDownloadManager)
        *out = static_cast<IDownloadManager*>(this);
    // An unknown interface leaves `*out` null and the count untouched; a reference is added only
    // for a pointer really handed out.
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserUI::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_comRefs)); }

STDMETHODIMP_(ULONG) CWebBrowserUI::Release() { return static_cast<ULONG>(::InterlockedDecrement(&m_comRefs)); }

// ---- IDocHostUIHandler ------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_FALSE; }
STDMETHODIMP CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO*) { return E_NOTIMPL; }
// S_OK tells the browser engine that the host has dealt with menus and toolbars itself, so it does
// not put up its own.
STDMETHODIMP CWebBrowserUI::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                   IOleInPlaceUIWindow*)
{
    return S_OK;
}
STDMETHODIMP CWebBrowserUI::HideUI() { return S_OK; }
STDMETHODIMP CWebBrowserUI::UpdateUI() { return S_OK; }
STDMETHODIMP CWebBrowserUI::EnableModeless(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CWebBrowserUI::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CWebBrowserUI::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CWebBrowserUI::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }
// S_FALSE means the host did not use the key, and the engine goes on to handle it.
STDMETHODIMP CWebBrowserUI::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
STDMETHODIMP CWebBrowserUI::GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CWebBrowserUI::GetDropTarget(IDropTarget*, IDropTarget** out)
{
    if (out)
        *out = nullptr;
    return S_FALSE;
}
// With no object given out, page scripts find nothing of the host behind window.external.
STDMETHODIMP CWebBrowserUI::GetExternal(IDispatch** out)
{
    if (out)
        *out = nullptr;
    return S_FALSE;
}
STDMETHODIMP CWebBrowserUI::TranslateUrl(DWORD, LPWSTR, LPWSTR* out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CWebBrowserUI::FilterDataObject(IDataObject*, IDataObject** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// ---- IServiceProvider -------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::QueryService(REFGUID service, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Both ids must name the download manager; any other service, or another interface of this
    // one, is refused.
    if (service == kIidIDownloadManager && iid == kIidIDownloadManager) {
        *out = static_cast<IDownloadManager*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// ---- IOleCommandTarget --------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) { return OLECMDERR_E_NOTSUPPORTED; }

// Script errors keep the scripts running and show no dialog.
STDMETHODIMP CWebBrowserUI::Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT* out)
{
    if (!group || *group != kCgidDocHostCommandHandler)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (id != OLECMDID_SHOWSCRIPTERROR)
        return OLECMDERR_E_NOTSUPPORTED;
    // The caller's variant must be initialised, as VariantClear frees what it held before it is
    // overwritten. VARIANT_TRUE is the answer that lets scripts go on; a caller passing no variant
    // still gets S_OK.
    if (out) {
        ::VariantClear(out);
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_TRUE;
    }
    return S_OK;
}

// ---- IDispatch ----------------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetTypeInfo(UINT, LCID, ITypeInfo** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// Events are told apart by DISPID alone and their arguments are not read. For BeforeNavigate2 this
// leaves the Cancel argument as the browser set it.
STDMETHODIMP CWebBrowserUI::Invoke(DISPID id, REFIID iid, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    if (iid != IID_NULL)
        return E_INVALIDARG;
    switch (id) {
    case 252:  // NavigateComplete2: the new document gets this control as its UI handler
        InstallDocumentHandler();
        return S_OK;
    case 102:  // StatusTextChange
    case 105:  // CommandStateChange
    case 250:  // BeforeNavigate2: navigation goes on
    case 259:  // DocumentComplete
    case 271:  // NavigateError
    case 273:  // NewWindow3
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- IDownloadManager -----------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::Download(IMoniker* moniker, IBindCtx* context, DWORD verb, LONG format, BINDINFO* info,
                                     LPCOLESTR headers, LPCOLESTR redirect, UINT codePage)
{
    // Goes through the virtual method, so a derived control can treat downloads differently
    // without overriding the COM entry point.
    return HandleDownload(moniker, context, verb, format, info, headers, redirect, codePage);
}

// ---- ITranslateAccelerator --------------------------------------------------------------------

LRESULT CWebBrowserUI::TranslateKeyMessage(MSG* msg)
{
    if (!msg || !IsKeyMessage(msg->message))
        return S_FALSE;
    if (!m_browser)
        return E_NOTIMPL;
    HWND host = GetNativeHwnd();
    HWND walk = ::GetFocus();
    // Climbs from the focused window towards the host. Focus in a window nested inside the browser
    // ends at `host`; focus elsewhere ends at null, and the key is left to others.
    while (walk && walk != host)
        walk = ::GetParent(walk);
    if (!host || !walk)
        return S_FALSE;
    IOleInPlaceActiveObject* active = nullptr;
    HRESULT hr = m_browser->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active));
    if (FAILED(hr) || !active)
        return S_FALSE;
    // The browser's own answer is passed on: S_OK when it used the key, S_FALSE when it did not.
    hr = active->TranslateAccelerator(msg);
    active->Release();
    return hr;
}

}  // namespace SkinUI
