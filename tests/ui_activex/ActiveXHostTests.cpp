// The ActiveX host driven with a small OLE control of our own (the test
// control library beside this executable), windowless and windowed, in a
// hidden host window.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "tests/ui_activex/TestControlDll.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CActiveXCtrl.h"
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/controls/CActiveXWnd.h"
#include "ui_framework/core/CContainerUI.h"

using SkinUI::CActiveXUI;
using UiTest::UiHost;

namespace {

std::wstring TestControlPath()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring out = path;
    out.erase(out.find_last_of(L"\\/") + 1);
    return out + L"ui_activex_test_control.dll";
}

std::wstring ClsidText(const CLSID& clsid)
{
    wchar_t text[64] = {};
    ::StringFromGUID2(clsid, text, 64);
    return text;
}

// A 200 x 100 host control at the window's top-left corner.
std::wstring HostMarkup(const CLSID& clsid, const wchar_t* extra = L"")
{
    return UiTest::WindowMarkup(L"<HorizontalLayout><ActiveX name=\"ax\" width=\"200\" height=\"100\" modulename=\"" +
                                TestControlPath() + L"\" clsid=\"" + ClsidText(clsid) + L"\" " + extra +
                                L"/><Control/></HorizontalLayout>");
}

// Records the messages that reach the host window's manager.
class MessageLog : public SkinUI::IMessageFilterUI {
public:
    LRESULT FilterMessage(UINT message, WPARAM, LPARAM, BOOL&) override
    {
        if (message == watched)
            ++count;
        return 0;
    }
    UINT watched = 0;
    int count = 0;
};

// Tears the hosted control down from its "showactivex" notification.
class DestroyOnShow : public SkinUI::INotifyUI {
public:
    void Notify(SkinUI::tagTNotifyUI& msg) override
    {
        if (msg.sType == L"showactivex")
            static_cast<CActiveXUI*>(msg.pSender)->DestroyHostedControl();
    }
};

class ActiveXHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = ::LoadLibraryW(TestControlPath().c_str());
        ASSERT_NE(m_module, nullptr) << "the test control library is missing";
        auto statsProc = reinterpret_cast<ActiveXTest::StatsProc>(::GetProcAddress(m_module, "TestControlStats"));
        ASSERT_NE(statsProc, nullptr);
        stats = statsProc();
        const LONG live = stats->liveObjects;
        *stats = {};
        stats->liveObjects = live;
        ASSERT_EQ(stats->liveObjects, 0) << "an earlier test left objects of the control alive";
    }
    void TearDown() override
    {
        host.reset();
        if (stats) {
            EXPECT_EQ(stats->liveObjects, 0) << "references to the hosted control were not given back";
        }
        EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 0);
        if (m_module)
            ::FreeLibrary(m_module);
    }

    CActiveXUI* Build(const CLSID& clsid, const wchar_t* extra = L"")
    {
        host = std::make_unique<UiHost>(400, 300);
        if (!host->Build(HostMarkup(clsid, extra).c_str()))
            return nullptr;
        return host->FindAs<CActiveXUI>(L"ax");
    }

    // Builds and lays the window out: the control is created.
    CActiveXUI* BuildLaidOut(const CLSID& clsid)
    {
        CActiveXUI* ax = Build(clsid);
        if (ax)
            host->Settle();
        return ax;
    }

    // The site's interface `iid`, reached through the control's client site.
    template <class T>
    T* Site(CActiveXUI* ax, REFIID iid)
    {
        IOleObject* object = nullptr;
        if (FAILED(ax->QueryControl(IID_IOleObject, reinterpret_cast<void**>(&object))))
            return nullptr;
        IOleClientSite* client = nullptr;
        object->GetClientSite(&client);
        object->Release();
        if (!client)
            return nullptr;
        T* out = nullptr;
        client->QueryInterface(iid, reinterpret_cast<void**>(&out));
        client->Release();
        return out;
    }

    std::unique_ptr<UiHost> host;
    ActiveXTest::Stats* stats = nullptr;

private:
    HMODULE m_module = nullptr;
};

TEST_F(ActiveXHost, WindowlessControlIsCreatedOnTheFirstLayoutAndDrawsIntoTheWindow)
{
    CActiveXUI* ax = Build(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    // "delaycreate" is on by default: reading the attributes created nothing.
    EXPECT_FALSE(ax->IsCreated());
    EXPECT_EQ(stats->liveObjects, 0);
    EXPECT_EQ(ax->QueryInterfaceByName(L"ActiveX"), ax);
    EXPECT_STREQ(ax->GetClassTag(), L"ActiveX");

    host->Settle();
    ASSERT_TRUE(ax->IsCreated());
    EXPECT_EQ(stats->liveObjects, 1);  // the control; the class factory is gone
    EXPECT_EQ(stats->activations, 1);
    EXPECT_EQ(stats->initNewCalls, 1);
    EXPECT_STREQ(stats->containerApp, L"UIActiveX");
    EXPECT_EQ(host->Recorder().Count(L"showactivex", ax), 1);
    EXPECT_EQ(ax->GetNativeHwnd(), host->Hwnd());
    EXPECT_EQ(stats->frameWindow, host->Hwnd());
    EXPECT_EQ(stats->frameAccelerators, 1u);

    HDC screen = ::GetDC(nullptr);
    const int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(stats->extentCx, ::MulDiv(2540, 200, dpiX));
    EXPECT_EQ(stats->extentCy, ::MulDiv(2540, 100, dpiY));

    const UiTest::Pixels shot = host->Capture();
    ASSERT_FALSE(shot.Empty());
    const uint32_t colour = (GetRValue(ActiveXTest::kWindowlessColour) << 16) |
                            (GetGValue(ActiveXTest::kWindowlessColour) << 8) | GetBValue(ActiveXTest::kWindowlessColour);
    EXPECT_EQ(shot.CountNear({0, 0, 200, 100}, colour, 4), 200 * 100);
    EXPECT_EQ(shot.CountNear({200, 0, 400, 100}, colour, 4), 0);
    EXPECT_GT(stats->draws, 0);
}

// The client site comes after initialisation unless the control asks for it
// first.
TEST_F(ActiveXHost, ClientSiteComesBeforeInitialisationOnlyWhenTheControlAsks)
{
    const struct {
        CLSID clsid;
        BOOL siteFirst;
    } cases[] = {{ActiveXTest::kClsidWindowless, FALSE}, {ActiveXTest::kClsidSiteFirst, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "site first " << c.siteFirst);
        stats->initNewCalls = 0;
        stats->activations = 0;
        CActiveXUI* ax = Build(c.clsid);
        ASSERT_NE(ax, nullptr);
        host->Settle();
        EXPECT_EQ(stats->initNewCalls, 1);
        EXPECT_EQ(stats->siteAtInitNew, c.siteFirst);
        EXPECT_EQ(stats->activations, 1);
        host.reset();
    }
}

TEST_F(ActiveXHost, MouseReachesAWindowlessControlOnlyWhereItsHitTestSaysHitOrWhileItHoldsTheCapture)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    ASSERT_EQ(stats->activations, 1);

    // The right half of the control answers "outside".
    host->MouseMove(150, 50);
    EXPECT_EQ(stats->messages, 0);
    host->MouseMove(50, 50);
    EXPECT_EQ(stats->messages, 1);
    EXPECT_EQ(stats->lastMessage, static_cast<UINT>(WM_MOUSEMOVE));

    // A press on the hit half focuses the control, which takes the capture:
    // then the mouse reaches it anywhere until the release.
    host->LeftDown(50, 50);
    EXPECT_EQ(stats->lastMessage, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_TRUE(ax->IsFocused());
    const LONG before = stats->messages;
    host->MouseMove(150, 50);
    EXPECT_EQ(stats->messages, before + 1);
    host->LeftUp(150, 50);
    EXPECT_EQ(stats->lastMessage, static_cast<UINT>(WM_LBUTTONUP));
    const LONG released = stats->messages;
    host->MouseMove(150, 50);
    EXPECT_EQ(stats->messages, released);

    // The wheel's point is a screen point: it is hit-tested in client
    // coordinates like the others.
    const LONG beforeWheel = stats->messages;
    host->Wheel(150, 50, -WHEEL_DELTA);
    EXPECT_EQ(stats->messages, beforeWheel);
    host->Wheel(50, 50, -WHEEL_DELTA);
    EXPECT_EQ(stats->messages, beforeWheel + 1);
    EXPECT_EQ(stats->lastMessage, static_cast<UINT>(WM_MOUSEWHEEL));

    // Keys reach the focused control; a control that takes no mouse input
    // gets none.
    host->KeyDown(VK_RIGHT);
    EXPECT_EQ(stats->lastMessage, static_cast<UINT>(WM_KEYDOWN));
    ax->SetMouseEnabled(false);
    const LONG disabled = stats->messages;
    host->MouseMove(40, 40);
    EXPECT_EQ(stats->messages, disabled);
}

TEST_F(ActiveXHost, EnumeratorHandsOutTheControlOnceUntilResetAndNeedsNoFetchedCount)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    IOleContainer* container = Site<IOleContainer>(ax, IID_IOleContainer);
    ASSERT_NE(container, nullptr);
    IEnumUnknown* items = nullptr;
    ASSERT_EQ(container->EnumObjects(OLECONTF_EMBEDDINGS, &items), S_OK);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(container->EnumObjects(OLECONTF_EMBEDDINGS, nullptr), E_POINTER);

    IUnknown* control = nullptr;
    ASSERT_EQ(ax->QueryControl(IID_IUnknown, reinterpret_cast<void**>(&control)), S_OK);

    // One item asked for without a fetched-count pointer, as COM allows.
    IUnknown* item = nullptr;
    ASSERT_EQ(items->Next(1, &item, nullptr), S_OK);
    ASSERT_NE(item, nullptr);
    IUnknown* identity = nullptr;
    item->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, control);
    identity->Release();
    item->Release();

    item = nullptr;
    ULONG fetched = 7;
    EXPECT_EQ(items->Next(1, &item, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(items->Next(1, &item, nullptr), S_FALSE);

    EXPECT_EQ(items->Reset(), S_OK);
    fetched = 0;
    ASSERT_EQ(items->Next(1, &item, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    item->Release();

    // Skipping past the one object leaves nothing to hand out.
    items->Reset();
    EXPECT_EQ(items->Skip(1), S_OK);
    item = nullptr;
    EXPECT_EQ(items->Next(1, &item, nullptr), S_FALSE);
    IEnumUnknown* clone = nullptr;
    EXPECT_EQ(items->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(items->Release(), 0u);
    control->Release();
    container->Release();
}

TEST_F(ActiveXHost, SiteAnswersAsAWindowlessContainerAndRefusesOnceItsOwnerIsGone)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    auto* site = Site<IOleInPlaceSiteWindowless>(ax, IID_IOleInPlaceSiteWindowless);
    ASSERT_NE(site, nullptr);

    // One object behind every interface.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    IOleControlSite* controlSite = nullptr;
    ASSERT_EQ(site->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(&controlSite)), S_OK);
    controlSite->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    site->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    IUnknown* none = nullptr;
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    HWND window = nullptr;
    EXPECT_EQ(site->GetWindow(&window), S_OK);
    EXPECT_EQ(window, host->Hwnd());
    HDC dc = reinterpret_cast<HDC>(1);
    EXPECT_EQ(site->GetDC(nullptr, 0, &dc), S_FALSE);  // windowless: the control draws when the host paints
    EXPECT_EQ(site->GetCapture(), S_FALSE);
    EXPECT_EQ(site->GetWindowContext(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(controlSite->TranslateAccelerator(nullptr, 0), S_FALSE);
    IDispatch* extended = nullptr;
    EXPECT_EQ(controlSite->GetExtendedControl(&extended), E_NOINTERFACE);  // the test control has no IDispatch

    // The in-place frame.
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT position = {}, clip = {};
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof(info);
    ASSERT_EQ(site->GetWindowContext(&frame, &doc, &position, &clip, &info), S_OK);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(info.hwndFrame, host->Hwnd());
    EXPECT_EQ(info.cAccelEntries, 1u);
    EXPECT_EQ(frame->RequestBorderSpace(nullptr), INPLACE_E_NOTOOLSPACE);
    HWND frameWindow = nullptr;
    EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
    EXPECT_EQ(frameWindow, host->Hwnd());
    IOleInPlaceUIWindow* ui = nullptr;
    ASSERT_EQ(frame->QueryInterface(IID_IOleInPlaceUIWindow, reinterpret_cast<void**>(&ui)), S_OK);
    ui->Release();
    EXPECT_EQ(frame->Release(), 0u);

    // Object-with-site.
    IObjectWithSite* withSite = nullptr;
    ASSERT_EQ(site->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)), S_OK);
    IUnknown* got = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, reinterpret_cast<void**>(&got)), E_FAIL);
    EXPECT_EQ(got, nullptr);
    withSite->Release();

    // The control goes with its host; a reference kept to the site still
    // answers, but without an owner.
    host.reset();
    EXPECT_EQ(stats->liveObjects, 0);
    EXPECT_EQ(site->GetWindow(&window), E_UNEXPECTED);
    EXPECT_EQ(site->SetCapture(TRUE), E_UNEXPECTED);
    EXPECT_EQ(site->InvalidateRect(nullptr, FALSE), E_UNEXPECTED);
    controlSite->Release();
    EXPECT_EQ(site->Release(), 0u);
}

TEST_F(ActiveXHost, ControlInvisibleAtRunTimeIsCreatedButNeverActivatedOrDrawn)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidInvisible);
    ASSERT_NE(ax, nullptr);
    ASSERT_TRUE(ax->IsCreated());
    EXPECT_EQ(stats->liveObjects, 1);
    EXPECT_EQ(stats->activations, 0);
    EXPECT_EQ(ax->GetNativeHwnd(), nullptr);
    host->Capture();
    EXPECT_EQ(stats->draws, 0);
    host->MouseMove(50, 50);
    EXPECT_EQ(stats->messages, 0);
}

TEST_F(ActiveXHost, ClassTextAndCreationTiming)
{
    // An unknown ProgID leaves the class empty: nothing is created.
    host = std::make_unique<UiHost>(400, 300);
    ASSERT_NE(host->Build(UiTest::WindowMarkup(
                  L"<HorizontalLayout><ActiveX name=\"ax\" clsid=\"Brisvane.NoSuchControl.1\"/></HorizontalLayout>")
                  .c_str()),
              nullptr);
    auto* ax = host->FindAs<CActiveXUI>(L"ax");
    ASSERT_NE(ax, nullptr);
    static const CLSID zero = {};
    EXPECT_TRUE(::IsEqualGUID(ax->GetControlClass(), zero));
    host->Settle();
    IUnknown* control = nullptr;
    EXPECT_EQ(ax->QueryControl(IID_IUnknown, reinterpret_cast<void**>(&control)), E_PENDING);
    EXPECT_EQ(ax->QueryControl(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_FALSE(ax->SetControlClass(zero));

    // "delaycreate" false creates the control as soon as the attribute is read.
    ax = Build(ActiveXTest::kClsidWindowless, L"delaycreate=\"false\"");
    ASSERT_NE(ax, nullptr);
    EXPECT_TRUE(ax->IsCreated());
    EXPECT_EQ(stats->liveObjects, 1);
    EXPECT_TRUE(::IsEqualGUID(ax->GetControlClass(), ActiveXTest::kClsidWindowless));

    // A new class destroys the old control and creates the new one at the
    // next layout.
    ax->SetCreateLater(true);
    EXPECT_TRUE(ax->SetControlClassText(ClsidText(ActiveXTest::kClsidWindowed).c_str()));
    EXPECT_FALSE(ax->IsCreated());
    ax->SetBounds({0, 0, 200, 100});
    EXPECT_TRUE(ax->IsCreated());
    EXPECT_EQ(stats->liveObjects, 1);
    ASSERT_NE(ax->GetNativeHwnd(), nullptr);
    EXPECT_NE(ax->GetNativeHwnd(), host->Hwnd());
}

TEST_F(ActiveXHost, ReceiverThatDestroysTheControlOnShowingItStopsTheCreation)
{
    CActiveXUI* ax = Build(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    DestroyOnShow receiver;
    host->Manager().AddNotifyReceiver(&receiver);
    host->Settle();
    host->Manager().RemoveNotifyReceiver(&receiver);
    EXPECT_TRUE(ax->IsCreated());
    EXPECT_EQ(stats->activations, 0);
    EXPECT_EQ(stats->liveObjects, 0);
    IUnknown* control = nullptr;
    EXPECT_EQ(ax->QueryControl(IID_IUnknown, reinterpret_cast<void**>(&control)), E_PENDING);
}

TEST_F(ActiveXHost, WindowedControlLivesInAChildWindowThatPrintsItAndSwallowsTheWheel)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowed);
    ASSERT_NE(ax, nullptr);
    ASSERT_EQ(stats->activations, 1);
    HWND child = ax->GetNativeHwnd();
    ASSERT_TRUE(::IsWindow(child));
    EXPECT_NE(child, host->Hwnd());
    EXPECT_EQ(::GetParent(child), host->Hwnd());
    wchar_t className[64] = {};
    ::GetClassNameW(child, className, 64);
    EXPECT_STREQ(className, L"ActiveXWnd");
    EXPECT_EQ(::GetParent(stats->ownWindow), child);
    EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 1);

    RECT rc = {};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(HWND_DESKTOP, host->Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 100);

    // WM_PRINT draws the control's view over the window.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 100);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::PatBlt(memory, 0, 0, 200, 100, WHITENESS);
    EXPECT_EQ(::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT), 1);
    EXPECT_EQ(::GetPixel(memory, 10, 10), ActiveXTest::kWindowedColour);
    EXPECT_EQ(::GetPixel(memory, 190, 90), ActiveXTest::kWindowedColour);
    EXPECT_EQ(::SendMessageW(child, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 1);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);

    // The wheel over the control's window goes nowhere.
    MessageLog log;
    log.watched = WM_MOUSEWHEEL;
    host->Manager().AddWindowFilter(&log);
    EXPECT_EQ(::SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0), 0);
    EXPECT_EQ(log.count, 0);
    ::SendMessageW(stats->ownWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(log.count, 0);
    host->Manager().RemoveWindowFilter(&log);

    // The windowed site draws through the control's window.
    auto* site = Site<IOleInPlaceSiteWindowless>(ax, IID_IOleInPlaceSiteWindowless);
    ASSERT_NE(site, nullptr);
    HWND siteWindow = nullptr;
    EXPECT_EQ(site->GetWindow(&siteWindow), S_OK);
    EXPECT_EQ(siteWindow, child);
    HDC dc = nullptr;
    EXPECT_EQ(site->GetDC(nullptr, OLEDC_PAINTBKGND, &dc), S_OK);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(site->ReleaseDC(dc), S_OK);
    EXPECT_EQ(site->InvalidateRect(nullptr, FALSE), S_OK);
    EXPECT_EQ(site->GetFocus(), S_FALSE);
    ::SendMessageW(child, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(site->GetFocus(), S_OK);
    ::SendMessageW(child, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(site->GetFocus(), S_FALSE);
    site->Release();

    // Hiding the control hides its window; layout moves it.
    ax->SetVisible(false);
    EXPECT_FALSE(::IsWindowVisible(child));
    ax->SetVisible(true);
    EXPECT_TRUE(::IsWindowVisible(child));
    ax->MoveBy(10, 20);
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(HWND_DESKTOP, host->Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
}

// A control may ask for its window context over and over: the site hands out
// one accelerator table (the container's, with the one all-zero entry) and
// destroys it when the site goes.
TEST_F(ActiveXHost, TheFrameInfoKeepsOneAcceleratorTableWhichGoesWithTheSite)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    auto* site = Site<IOleInPlaceSiteWindowless>(ax, IID_IOleInPlaceSiteWindowless);
    ASSERT_NE(site, nullptr);
    std::set<HACCEL> tables;
    for (int i = 0; i < 1000; ++i) {
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* doc = nullptr;
        RECT position = {}, clip = {};
        OLEINPLACEFRAMEINFO info = {};
        info.cb = sizeof(info);
        ASSERT_EQ(site->GetWindowContext(&frame, &doc, &position, &clip, &info), S_OK);
        tables.insert(info.haccel);
        frame->Release();
    }
    EXPECT_EQ(tables.size(), 1u);
    ASSERT_NE(*tables.begin(), nullptr);
    ACCEL entry = {1, 1, 1};
    ASSERT_EQ(::CopyAcceleratorTableW(*tables.begin(), &entry, 1), 1);
    EXPECT_EQ(entry.fVirt, 0);
    EXPECT_EQ(entry.key, 0);
    EXPECT_EQ(entry.cmd, 0);
    host.reset();
    EXPECT_EQ(site->Release(), 0u);
    int alive = 0;
    for (HACCEL table : tables)
        alive += ::CopyAcceleratorTableW(table, nullptr, 0) != 0;
    EXPECT_EQ(alive, 0);
}

TEST_F(ActiveXHost, AFrameKeptAfterItsHostIsDestroyedAnswersWithoutTouchingIt)
{
    UiTest::FreedMemoryCheck check;
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowless);
    ASSERT_NE(ax, nullptr);
    auto* site = Site<IOleInPlaceSiteWindowless>(ax, IID_IOleInPlaceSiteWindowless);
    ASSERT_NE(site, nullptr);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT position = {}, clip = {};
    ASSERT_EQ(site->GetWindowContext(&frame, &doc, &position, &clip, nullptr), S_OK);
    site->Release();
    frame->AddRef();  // as a control that keeps its frame
    host.reset();
    ASSERT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(ax));
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(frame->GetWindow(&window), E_UNEXPECTED);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(frame->Release(), 1u);
    EXPECT_EQ(frame->Release(), 0u);
}

// A windowless control taken out with keep (by itself, or with the row that holds
// it) takes its message filter along: while it is out no message of the window
// reaches it, and once deleted out there the window offers it nothing. Put back,
// it gets the window's input again, each message once, and its end takes the
// filter along. Under the deleted-memory check a message offered to the deleted
// control ends the test process.
TEST_F(ActiveXHost, AWindowlessControlTakenOutWithKeepTakesItsFilterAlong)
{
    const std::wstring markup = UiTest::WindowMarkup(
        L"<VerticalLayout><HorizontalLayout name=\"row\" height=\"100\"><ActiveX name=\"ax\" width=\"200\" "
        L"height=\"100\" modulename=\"" +
        TestControlPath() + L"\" clsid=\"" + ClsidText(ActiveXTest::kClsidWindowless) +
        L"\"/><Control/></HorizontalLayout><Control/></VerticalLayout>");
    const struct {
        const char* what;
        bool wholeRow;
        bool putBack;
    } cases[] = {
        {"kept, then deleted", false, false},
        {"its row kept, then deleted", true, false},
        {"kept and put back, then deleted", false, true},
        {"its row kept and put back, then deleted", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiTest::FreedMemoryCheck check;
        host = std::make_unique<UiHost>(400, 300);
        ASSERT_NE(host->Build(markup.c_str()), nullptr);
        host->Settle();
        auto* ax = host->FindAs<CActiveXUI>(L"ax");
        ASSERT_NE(ax, nullptr);
        ASSERT_TRUE(ax->IsCreated());
        SkinUI::CControlUI* out = c.wholeRow ? host->Find(L"row") : ax;
        auto* parent = static_cast<SkinUI::IContainerUI*>(out->GetParent()->QueryInterfaceByName(L"IContainer"));
        ASSERT_NE(parent, nullptr);
        const LONG before = stats->messages;
        host->MouseMove(50, 50);
        ASSERT_EQ(stats->messages, before + 1);

        ASSERT_TRUE(parent->RemoveChild(out, true));
        host->MouseMove(50, 50);
        host->LeftDown(50, 50);
        host->LeftUp(50, 50);
        EXPECT_EQ(stats->messages, before + 1) << "messages of the window reached the control taken out";
        if (c.putBack) {
            ASSERT_TRUE(parent->InsertChild(out, 0));
            host->Settle();
            host->MouseMove(50, 50);
            EXPECT_EQ(stats->messages, before + 2) << "put back, each message should reach it once";
            ASSERT_TRUE(parent->RemoveChild(out));
            host->Pump();
        } else {
            out->Destroy();
        }
        ASSERT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(ax));
        host->MouseMove(50, 50);
        host->LeftDown(50, 50);
        host->LeftUp(50, 50);
        host->KeyDown(VK_RIGHT);
        host.reset();
        EXPECT_EQ(stats->liveObjects, 0);
        const LONG live = stats->liveObjects;
        *stats = {};
        stats->liveObjects = live;
    }
}

TEST_F(ActiveXHost, InPlaceDeactivationAndTheSiteFreeTheControlWindowOnce)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowed);
    ASSERT_NE(ax, nullptr);
    HWND child = ax->GetNativeHwnd();
    ASSERT_TRUE(::IsWindow(child));
    ASSERT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 1);

    IOleInPlaceObject* inPlace = nullptr;
    ASSERT_EQ(ax->QueryControl(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    inPlace->Release();
    EXPECT_EQ(stats->deactivations, 1);
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 0);
    EXPECT_EQ(ax->GetNativeHwnd(), nullptr);

    // The site's end (with the host) must not free the window a second time:
    // TearDown sees the count stay at 0.
    host.reset();
    EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 0);
}

TEST_F(ActiveXHost, ControlWindowDestroyedFromOutsideIsForgottenAndFreedOnce)
{
    CActiveXUI* ax = BuildLaidOut(ActiveXTest::kClsidWindowed);
    ASSERT_NE(ax, nullptr);
    HWND child = ax->GetNativeHwnd();
    ASSERT_TRUE(::IsWindow(child));
    ::DestroyWindow(child);
    EXPECT_EQ(ax->GetNativeHwnd(), nullptr);
    EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 1);  // the site still owns the object
    host->Settle();
    host.reset();
    EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 0);
}

// For each kind of control: a host destroyed with the control active (and its
// window, when it has one, destroyed by the system first) gives every
// reference back, and the control's last release of its client site leaves
// the host's own reference as the only one.
TEST_F(ActiveXHost, ReferencesBalanceWhenTheHostIsDestroyed)
{
    const CLSID kinds[] = {ActiveXTest::kClsidWindowless, ActiveXTest::kClsidWindowed, ActiveXTest::kClsidInvisible,
                           ActiveXTest::kClsidSiteFirst};
    for (const CLSID& clsid : kinds) {
        SCOPED_TRACE(::testing::Message() << "class " << static_cast<unsigned>(clsid.Data4[7]));
        CActiveXUI* ax = Build(clsid);
        ASSERT_NE(ax, nullptr);
        host->Settle();
        host->MouseMove(50, 50);
        ASSERT_GE(stats->liveObjects, 1);
        host.reset();
        EXPECT_EQ(stats->liveObjects, 0);
        EXPECT_EQ(stats->lastSiteRelease, 1);
        EXPECT_EQ(SkinUI::CActiveXWnd::GetLiveCount(), 0);
        stats->lastSiteRelease = -1;
    }
}

}  // namespace
