#pragma once
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/core/ITranslateAccelerator.h"

namespace SkinUI {

// An ActiveX host preset to the system's web browser control. It listens to
// the browser's events, installs itself as the document's UI handler after
// each navigation, answers service and command requests (script errors never
// show a dialog, downloads are refused as handled) and passes keyboard
// accelerators to the browser while the focus is inside it. Its COM side is
// part of the control, which the UI tree owns: the reference count frees
// nothing. UI thread only.
class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public IDownloadManager,
                      public ITranslateAccelerator {
public:
    CWebBrowserUI();
    ~CWebBrowserUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    // The accelerator follows the control as the ActiveX host's filter does.
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void DestroyHostedControl() override;
    bool CreateHostedControl() override;
    // A download a page asks for: answered as handled; nothing is fetched.
    virtual HRESULT HandleDownload(IMoniker* moniker, IBindCtx* context, DWORD verb, LONG format, BINDINFO* info,
                                   LPCOLESTR headers, LPCOLESTR redirect, UINT codePage);

    void SetHomePage(LPCWSTR url) { m_homePage = url ? url : L""; }
    const CUiString& GetHomePage() const { return m_homePage; }
    void SetAutoNavigate(bool on) { m_autoNavigate = on; }
    bool IsAutoNavigate() const { return m_autoNavigate; }
    void NavigateTo(LPCWSTR url);
    IWebBrowser2* GetBrowser() const { return m_browser; }
    // Subscribes to (or leaves) the browser's DWebBrowserEvents2.
    HRESULT ConnectEvents(bool subscribe);
    // Makes this control the UI handler of the browser's current document.
    void InstallDocumentHandler();
    LONG GetComRefCount() const { return m_comRefs; }
    // True while the browser's events are subscribed.
    bool IsListening() const { return m_eventCookie != 0; }

    // IUnknown (one identity for every interface below).
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IDocHostUIHandler
    STDMETHOD(ShowContextMenu)(DWORD id, POINT* pt, IUnknown* target, IDispatch* object) override;
    STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override;
    STDMETHOD(ShowUI)(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                      IOleInPlaceFrame* frame, IOleInPlaceUIWindow* doc) override;
    STDMETHOD(HideUI)() override;
    STDMETHOD(UpdateUI)() override;
    STDMETHOD(EnableModeless)(BOOL enable) override;
    STDMETHOD(OnDocWindowActivate)(BOOL activate) override;
    STDMETHOD(OnFrameWindowActivate)(BOOL activate) override;
    STDMETHOD(ResizeBorder)(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    STDMETHOD(TranslateAccelerator)(LPMSG msg, const GUID* group, DWORD id) override;
    STDMETHOD(GetOptionKeyPath)(LPOLESTR* key, DWORD reserved) override;
    STDMETHOD(GetDropTarget)(IDropTarget* target, IDropTarget** out) override;
    STDMETHOD(GetExternal)(IDispatch** out) override;
    STDMETHOD(TranslateUrl)(DWORD translate, LPWSTR url, LPWSTR* out) override;
    STDMETHOD(FilterDataObject)(IDataObject* object, IDataObject** out) override;

    // IServiceProvider
    STDMETHOD(QueryService)(REFGUID service, REFIID iid, void** out) override;

    // IOleCommandTarget
    STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
    STDMETHOD(Exec)(const GUID* group, DWORD id, DWORD options, VARIANT* in, VARIANT* out) override;

    // IDispatch: the browser's event sink.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT index, LCID locale, ITypeInfo** out) override;
    STDMETHOD(GetIDsOfNames)(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;

    // IDownloadManager
    STDMETHOD(Download)(IMoniker* moniker, IBindCtx* context, DWORD verb, LONG format, BINDINFO* info,
                        LPCOLESTR headers, LPCOLESTR redirect, UINT codePage) override;

    // ITranslateAccelerator: keys for the browser while the focus is in it.
    LRESULT TranslateKeyMessage(MSG* msg) override;

private:
    // Puts this control into the accelerator list of `manager` (leaving any
    // other manager's), never twice; null just leaves.
    void ListAcceleratorWith(CSkinManager* manager);

    IWebBrowser2* m_browser = nullptr;  // one reference
    // From a successful creation until DestroyHostedControl: keys are offered
    // to the browser through the accelerator list of the window it is in.
    bool m_translatesKeys = false;
    CSkinManager* m_acceleratorManager = nullptr;  // whose accelerator list holds this control
    volatile LONG m_comRefs = 0;
    DWORD m_eventCookie = 0;
    CUiString m_homePage;
    bool m_autoNavigate = false;
};

}  // namespace SkinUI
