// The web browser control: its COM answers, asked directly, and the hosted
// system browser where this system can create one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CWebBrowserUI.h"
#include "ui_framework/core/CContainerUI.h"

using SkinUI::CWebBrowserUI;

namespace {

// Under Wine a browser that navigates asks to install an HTML engine unless
// mshtml is switched off (the test scripts do it): without that, the live
// tests are skipped rather than left waiting for someone to answer.
bool LiveBrowserAllowed(std::string& why)
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version"))
        return true;
    wchar_t overrides[512] = {};
    ::GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 512);
    if (std::wstring(overrides).find(L"mshtml=") != std::wstring::npos)
        return true;
    why = "WINEDLLOVERRIDES does not switch mshtml off, so Wine would offer to install its HTML engine";
    return false;
}

// The control made in code, its COM side asked through its interfaces.
struct BrowserControl {
    BrowserControl() : control(new CWebBrowserUI()) {}
    ~BrowserControl() { delete control; }
    CWebBrowserUI* control;
    IDocHostUIHandler* handler() { return static_cast<IDocHostUIHandler*>(control); }
    IServiceProvider* services() { return static_cast<IServiceProvider*>(control); }
    IOleCommandTarget* commands() { return static_cast<IOleCommandTarget*>(control); }
    IDispatch* sink() { return static_cast<IDispatch*>(control); }
};

TEST(WebBrowser, IsAnActiveXHostPresetToTheSystemBrowserAndReadsItsAttributes)
{
    UiTest::UiHost host;
    ASSERT_NE(host.Build(UiTest::WindowMarkup(L"<HorizontalLayout><WebBrowser name=\"web\" homepage=\"about:blank\" "
                                              L"autonavi=\"true\" delaycreate=\"true\"/></HorizontalLayout>")
                             .c_str()),
              nullptr);
    auto* web = host.FindAs<CWebBrowserUI>(L"web");
    ASSERT_NE(web, nullptr);
    EXPECT_STREQ(web->GetClassTag(), L"WebBrowser");
    EXPECT_EQ(web->QueryInterfaceByName(L"WebBrowser"), web);
    EXPECT_NE(web->QueryInterfaceByName(L"ActiveX"), nullptr);
    EXPECT_TRUE(::IsEqualGUID(web->GetControlClass(), SkinUI::kClsidWebBrowser));
    EXPECT_STREQ(web->GetHomePage(), L"about:blank");
    EXPECT_TRUE(web->IsAutoNavigate());
    EXPECT_FALSE(web->IsCreated());
}

TEST(WebBrowser, ComIdentityIsOneObjectWithOneUnknown)
{
    BrowserControl b;
    IUnknown* fromHandler = nullptr;
    IUnknown* fromCommands = nullptr;
    IUnknown* fromSink = nullptr;
    ASSERT_EQ(b.handler()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromHandler)), S_OK);
    ASSERT_EQ(b.commands()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromCommands)), S_OK);
    ASSERT_EQ(b.sink()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromSink)), S_OK);
    EXPECT_EQ(fromHandler, fromCommands);
    EXPECT_EQ(fromHandler, fromSink);

    const IID answered[] = {IID_IDocHostUIHandler, IID_IDispatch, IID_IServiceProvider, IID_IOleCommandTarget};
    for (const IID& iid : answered) {
        void* out = nullptr;
        EXPECT_EQ(b.services()->QueryInterface(iid, &out), S_OK);
        EXPECT_NE(out, nullptr);
        static_cast<IUnknown*>(out)->Release();
    }
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(b.handler()->QueryInterface(IID_IOleInPlaceSite, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    fromHandler->Release();
    fromCommands->Release();
    fromSink->Release();
    EXPECT_EQ(b.control->GetComRefCount(), 0);
}

TEST(WebBrowser, DownloadsAreAnsweredAsHandledAndOtherServicesRefused)
{
    BrowserControl b;
    IDownloadManager* downloads = nullptr;
    ASSERT_EQ(b.services()->QueryService(SkinUI::kIidIDownloadManager, SkinUI::kIidIDownloadManager,
                                         reinterpret_cast<void**>(&downloads)),
              S_OK);
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, L"", L"http://127.0.0.1:9/file.exe", CP_UTF8),
              S_OK);
    // The pointer handed out answers for itself and for the one identity.
    IUnknown* again = nullptr;
    EXPECT_EQ(downloads->QueryInterface(SkinUI::kIidIDownloadManager, reinterpret_cast<void**>(&again)), S_OK);
    again->Release();
    downloads->Release();

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(b.services()->QueryService(IID_IOleCommandTarget, IID_IOleCommandTarget, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(b.services()->QueryService(SkinUI::kIidIDownloadManager, IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(b.control->GetComRefCount(), 0);
}

TEST(WebBrowser, ScriptErrorsKeepRunningWithoutADialogAndOtherCommandsAreRefused)
{
    BrowserControl b;
    VARIANT out;
    ::VariantInit(&out);
    EXPECT_EQ(b.commands()->Exec(&SkinUI::kCgidDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out),
              S_OK);
    EXPECT_EQ(out.vt, VT_BOOL);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);

    struct Case {
        const GUID* group;
        DWORD id;
        HRESULT expected;
    } const cases[] = {
        {&SkinUI::kCgidDocHostCommandHandler, OLECMDID_SHOWMESSAGE, OLECMDERR_E_NOTSUPPORTED},
        {nullptr, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP},
        {&IID_IDispatch, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP},
    };
    for (const Case& c : cases) {
        VARIANT v;
        ::VariantInit(&v);
        EXPECT_EQ(b.commands()->Exec(c.group, c.id, 0, nullptr, &v), c.expected);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    OLECMD command = {OLECMDID_SHOWSCRIPTERROR, 0};
    EXPECT_EQ(b.commands()->QueryStatus(&SkinUI::kCgidDocHostCommandHandler, 1, &command, nullptr),
              OLECMDERR_E_NOTSUPPORTED);
}

TEST(WebBrowser, DocumentHostAndEventSinkAnswers)
{
    BrowserControl b;
    IDocHostUIHandler* h = b.handler();
    POINT pt = {};
    EXPECT_EQ(h->ShowContextMenu(0, &pt, nullptr, nullptr), S_FALSE);
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_EQ(h->GetHostInfo(&info), E_NOTIMPL);
    EXPECT_EQ(h->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(h->HideUI(), S_OK);
    EXPECT_EQ(h->UpdateUI(), S_OK);
    EXPECT_EQ(h->EnableModeless(TRUE), E_NOTIMPL);
    EXPECT_EQ(h->OnDocWindowActivate(TRUE), E_NOTIMPL);
    EXPECT_EQ(h->OnFrameWindowActivate(TRUE), E_NOTIMPL);
    EXPECT_EQ(h->ResizeBorder(nullptr, nullptr, TRUE), E_NOTIMPL);
    MSG msg = {};
    EXPECT_EQ(h->TranslateAccelerator(&msg, nullptr, 0), S_FALSE);
    LPOLESTR keyPath = nullptr;
    EXPECT_EQ(h->GetOptionKeyPath(&keyPath, 0), E_NOTIMPL);
    IDropTarget* drop = reinterpret_cast<IDropTarget*>(1);
    EXPECT_EQ(h->GetDropTarget(nullptr, &drop), S_FALSE);
    EXPECT_EQ(drop, nullptr);
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(h->GetExternal(&external), S_FALSE);
    EXPECT_EQ(external, nullptr);
    LPWSTR translated = reinterpret_cast<LPWSTR>(1);
    wchar_t url[] = L"http://example.invalid/";
    EXPECT_EQ(h->TranslateUrl(0, url, &translated), E_NOTIMPL);
    EXPECT_EQ(translated, nullptr);
    IDataObject* filtered = reinterpret_cast<IDataObject*>(1);
    EXPECT_EQ(h->FilterDataObject(nullptr, &filtered), E_NOTIMPL);
    EXPECT_EQ(filtered, nullptr);

    IDispatch* sink = b.sink();
    UINT count = 5;
    EXPECT_EQ(sink->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    DISPPARAMS none = {};
    for (DISPID id : {102, 105, 250, 252, 259, 271, 273})
        EXPECT_EQ(sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK) << id;
    EXPECT_EQ(sink->Invoke(104, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(sink->Invoke(102, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);

    // Without a browser: keys are not translated, other messages never are.
    MSG key = {};
    key.message = WM_KEYDOWN;
    key.wParam = VK_F5;
    EXPECT_EQ(b.control->TranslateKeyMessage(&key), E_NOTIMPL);
    MSG mouse = {};
    mouse.message = WM_MOUSEMOVE;
    EXPECT_EQ(b.control->TranslateKeyMessage(&mouse), S_FALSE);
}

// The system browser, where this system can make one: created on the first
// layout, its keys translated only while the focus is inside it, and its
// accelerator gone with it. Under Wine the browser object is made but draws
// nothing (no HTML engine; mshtml is switched off so nothing offers to
// install one).
class HostedWebBrowser : public ::testing::Test {
protected:
    // A host window with one browser control (`attributes` added), laid out.
    // Null, with the reason in `skip`, where the browser cannot be made here.
    CWebBrowserUI* Make(const wchar_t* attributes, std::string& skip)
    {
        if (!LiveBrowserAllowed(skip))
            return nullptr;
        host = std::make_unique<UiTest::UiHost>(400, 300);
        const std::wstring markup = L"<HorizontalLayout><WebBrowser name=\"web\" " + std::wstring(attributes) +
                                    L"/><Control/></HorizontalLayout>";
        if (!host->Build(UiTest::WindowMarkup(markup).c_str())) {
            ADD_FAILURE() << "the layout did not build";
            return nullptr;
        }
        auto* web = host->FindAs<CWebBrowserUI>(L"web");
        if (!web) {
            ADD_FAILURE() << "no browser control in the tree";
            return nullptr;
        }
        host->Settle();
        if (!web->GetBrowser()) {
            skip = "this system cannot create the web browser control";
            return nullptr;
        }
        return web;
    }

    std::unique_ptr<UiTest::UiHost> host;
};

TEST_F(HostedWebBrowser, TakesKeysOnlyWhileTheFocusIsInsideIt)
{
    std::string skip;
    CWebBrowserUI* web = Make(L"autonavi=\"true\"", skip);
    if (!web)
        GTEST_SKIP() << skip;
    EXPECT_TRUE(web->IsCreated());
    // "autonavi" with no home page navigates nowhere.
    BSTR location = nullptr;
    if (SUCCEEDED(web->GetBrowser()->get_LocationURL(&location))) {
        EXPECT_TRUE(location == nullptr || ::SysStringLen(location) == 0);
        ::SysFreeString(location);
    }

    ::SetFocus(host->Hwnd());
    MSG key = {};
    key.hwnd = host->Hwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_F5;
    EXPECT_EQ(web->TranslateKeyMessage(&key), S_FALSE);

    // Inside the browser's window chain the key is offered to the browser
    // (which under Wine declines it, S_FALSE, like a key it does not use).
    HWND inner = ::GetWindow(web->GetNativeHwnd(), GW_CHILD);
    ::SetFocus(inner ? inner : web->GetNativeHwnd());
    const LRESULT inside = web->TranslateKeyMessage(&key);
    EXPECT_TRUE(inside == S_OK || inside == S_FALSE) << std::hex << inside;

    web->NavigateTo(nullptr);  // nothing happens
    web->NavigateTo(L"about:blank");
    host->Pump();

    // The event subscription holds references on the control's COM side;
    // taking the browser down gives every one back.
    EXPECT_TRUE(web->IsListening());
    EXPECT_GT(web->GetComRefCount(), 0);
    web->DestroyHostedControl();
    EXPECT_FALSE(web->IsListening());
    EXPECT_EQ(web->GetBrowser(), nullptr);
    EXPECT_EQ(web->GetComRefCount(), 0);
    EXPECT_FALSE(host->Manager().RunAccelerators(&key));
    host.reset();
}

// A browser taken out with keep takes its accelerator along, and put back it is
// listed once again: deleted in either state, the window's keys are offered to
// no deleted control (under the deleted-memory check such an offer ends the test
// process).
TEST_F(HostedWebBrowser, ABrowserTakenOutWithKeepTakesItsAcceleratorAlong)
{
    for (bool putBack : {false, true}) {
        SCOPED_TRACE(putBack ? "kept and put back, then deleted" : "kept, then deleted");
        UiTest::FreedMemoryCheck check;
        std::string skip;
        CWebBrowserUI* web = Make(L"", skip);
        if (!web)
            GTEST_SKIP() << skip;
        auto* parent = static_cast<SkinUI::IContainerUI*>(web->GetParent()->QueryInterfaceByName(L"IContainer"));
        ASSERT_NE(parent, nullptr);
        MSG key = {};
        key.hwnd = host->Hwnd();
        key.message = WM_KEYDOWN;
        key.wParam = VK_F5;
        ASSERT_TRUE(parent->RemoveChild(web, true));
        EXPECT_FALSE(host->Manager().RunAccelerators(&key));
        if (putBack) {
            ASSERT_TRUE(parent->InsertChild(web, 0));
            host->Settle();
            EXPECT_FALSE(host->Manager().RunAccelerators(&key));
            ASSERT_TRUE(parent->RemoveChild(web));
            host->Pump();
        } else {
            web->Destroy();
        }
        ASSERT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(web));
        EXPECT_FALSE(host->Manager().RunAccelerators(&key));
        host.reset();
    }
}

// "autonavi" with a home page navigates there as soon as the browser is
// made. (Under Wine the address is taken although no page is drawn.)
TEST_F(HostedWebBrowser, AutoNavigateGoesToTheHomePageOnCreation)
{
    std::string skip;
    CWebBrowserUI* web = Make(L"homepage=\"about:blank\" autonavi=\"true\"", skip);
    if (!web)
        GTEST_SKIP() << skip;
    std::wstring location;
    EXPECT_TRUE(host->PumpUntil([&] {
        BSTR url = nullptr;
        if (SUCCEEDED(web->GetBrowser()->get_LocationURL(&url)) && url) {
            location = url;
            ::SysFreeString(url);
        }
        return location == L"about:blank";
    }));
    host.reset();
}

}  // namespace
