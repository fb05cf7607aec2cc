// The test harness on real windows: control timers stepped at once, windows
// captured with their native children and pop-ups, modal loops driven by
// scripted steps, the resource counters, skinned windows from a generated
// archive, and a skinned window opened and closed many times with its
// GDI objects, handles and windows counted.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/TestArchive.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Notes the timer events it receives ("timer:<own id>").
class TimerProbe : public CControlUI {
public:
    void HandleEvent(TUiEvent& event) override
    {
        if (event.Type == TUiEventType::Timer)
            events.push_back(L"timer:" + std::to_wstring(event.wParam));
        CControlUI::HandleEvent(event);
    }
    std::vector<std::wstring> events;
};

// A generated skin: a caption bar with a close button drawn from a BMP in
// the archive, a body with two buttons, a label in a font of its own.
TestArchive MakeSkin()
{
    TestArchive archive;
    archive.Add("res/close.bmp", MakeBmp(24, 24, {}, 0xFFE04040));
    archive.Add("res/swatch.bmp", MakeBmp(16, 16, {}, 0xFF20A040));
    archive.AddText(
        "skin/main.xml",
        L"<Window size=\"320,200\" caption=\"0,0,0,32\" sizebox=\"4,4,4,4\" roundcorner=\"6,6\">"
        L"<Font id=\"0\" name=\"Arial\" size=\"13\" default=\"true\"/>"
        L"<Font id=\"1\" name=\"Arial\" size=\"18\" bold=\"true\"/>"
        L"<VerticalLayout name=\"root\" bkcolor=\"#FFF4F4F4\">"
        L"<HorizontalLayout name=\"captionbar\" height=\"32\" bkcolor=\"#FF1E4E8C\">"
        L"<Label name=\"title\" text=\"Harness\" font=\"1\" textcolor=\"#FFFFFFFF\"/>"
        L"<Button name=\"closebtn\" width=\"32\" tooltip=\"Close\" hotbkcolor=\"#FFE04040\""
        L" normalimage=\"file='res/close.bmp' dest='4,4,28,28'\"/>"
        L"</HorizontalLayout>"
        L"<VerticalLayout name=\"body\" inset=\"20,20,20,20\" childpadding=\"10\">"
        L"<Button name=\"ok\" height=\"30\" bkcolor=\"#FF20A040\" text=\"OK\" tooltip=\"accept\"/>"
        L"<Button name=\"more\" height=\"30\" bkcolor=\"#FFA02040\" text=\"More\"/>"
        L"<Control name=\"swatch\" height=\"16\" bkimage=\"file='res/swatch.bmp'\"/>"
        L"</VerticalLayout>"
        L"</VerticalLayout></Window>");
    return archive;
}

// The generated window; "ok" ends a modal run with code 7, "more" opens a
// second window of the same skin modally and ends with 10 + its code.
class ArchiveWindow : public SkinWindow {
public:
    ArchiveWindow() : SkinWindow(L"skin/main.xml") {}
    void Notify(tagTNotifyUI& msg) override
    {
        SkinWindow::Notify(msg);
        if (msg.sType != L"click" || !msg.pSender)
            return;
        if (msg.pSender->GetName() == L"ok") {
            RequestClose(7);
        } else if (msg.pSender->GetName() == L"more") {
            ArchiveWindow box;
            box.Create(320, 200, GetWindowHandle());
            // The step for the box is armed by the handler that opens it.
            auto escape = PressWhenShown(VK_ESCAPE, box.GetWindowHandle());
            const UINT code = box.RunModal();
            innerStepRan = escape->Ran();
            RequestClose(10 + code);
        }
    }
    bool innerStepRan = false;
};

}  // namespace

TEST(UiHarness, StepsAControlTimerWithoutWaitingForIt)
{
    UiHost host;
    auto* probe = new TimerProbe;
    host.Attach(probe);
    host.Settle();
    ASSERT_TRUE(host.Manager().SetControlTimer(probe, 9, 600000));  // ten minutes: never on its own
    EXPECT_TRUE(host.StepTimer(probe, 9));
    EXPECT_TRUE(host.StepTimer(probe, 9));
    EXPECT_EQ(probe->events, (std::vector<std::wstring>{L"timer:9", L"timer:9"}));
    EXPECT_FALSE(host.StepTimer(probe, 8)) << "a timer that was never set";
    host.Manager().KillControlTimer(probe, 9);
    EXPECT_FALSE(host.StepTimer(probe, 9)) << "a killed timer";
    EXPECT_EQ(probe->events.size(), 2u);
}

TEST(UiHarness, CountsGdiObjectsHandlesAndWindowsWhereGetGuiResourcesAnswersZero)
{
    // While a thread has a window the system keeps objects of its own for it
    // (an input-method window, handles of the display connection).
    SolidWindow keep(RGB(0, 0, 0));
    keep.CreateNativeWindow(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10);
    const ResourceCounts before = CountResources();
    ASSERT_GT(before.gdiObjects, 0);
    ASSERT_GT(before.kernelHandles, 0);
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 10; ++i)
        brushes.push_back(::CreateSolidBrush(RGB(i, 0, 0)));
    HANDLE events[3];
    for (HANDLE& e : events)
        e = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SolidWindow top(RGB(0, 0, 255));
    SolidWindow child(RGB(255, 0, 0));
    top.CreateNativeWindow(nullptr, L"", WS_POPUP, 0, 0, 0, 40, 40);
    child.CreateNativeWindow(top.GetWindowHandle(), L"", WS_CHILD, 0, 0, 0, 10, 10);

    const ResourceCounts during = CountResources();
    EXPECT_EQ(during.gdiObjects, before.gdiObjects + 10) << during.ToString();
    EXPECT_EQ(during.kernelHandles, before.kernelHandles + 3) << during.ToString();
    EXPECT_EQ(during.windows, before.windows + 2) << during.ToString();

    for (HBRUSH b : brushes)
        ::DeleteObject(b);
    for (HANDLE e : events)
        ::CloseHandle(e);
    ::DestroyWindow(top.GetWindowHandle());
    const ResourceCounts after = CountResources();
    EXPECT_EQ(after.gdiObjects, before.gdiObjects) << after.ToString();
    EXPECT_EQ(after.kernelHandles, before.kernelHandles) << after.ToString();
    EXPECT_EQ(after.windows, before.windows) << after.ToString();
    ::DestroyWindow(keep.GetWindowHandle());
}

TEST(UiHarness, HostsASkinnedWindowFromAGeneratedArchive)
{
    ScopedSkinArchive skin(MakeSkin());
    ArchiveWindow w;
    ASSERT_NE(w.Create(320, 200), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return w.Painted(); }));
    EXPECT_EQ(w.initCount, 1);
    ASSERT_NE(w.GetManager().FindControlByName(L"ok"), nullptr);
    const Pixels p = Pixels::FromBitmap(w.GetManager().GetOffscreenBitmap());
    EXPECT_TRUE(PixelIs(p, 100, 10, 0x1E4E8C)) << "caption bar";
    EXPECT_TRUE(PixelIs(p, 320 - 16, 16, 0xE04040)) << "close image from the archive";
    EXPECT_TRUE(PixelIs(p, 160, 67, 0x20A040)) << "the ok button";
    EXPECT_TRUE(PixelIs(p, 30, 140, 0x20A040)) << "swatch image from the archive";
    ::DestroyWindow(w.GetWindowHandle());
    EXPECT_TRUE(w.finalMessageSeen);
}

TEST(UiHarness, CapturesAWindowWithItsNativeChildAndItsPopup)
{
    ScopedSkinArchive skin(MakeSkin());
    ArchiveWindow w;
    ASSERT_NE(w.Create(320, 200), nullptr);
    SolidWindow child(RGB(255, 0, 0));
    ASSERT_NE(child.CreateNativeWindow(w.GetWindowHandle(), L"", WS_CHILD | WS_VISIBLE, 0, 40, 150, 30, 20), nullptr);
    // A pop-up owned by the window that hangs over its right edge.
    SolidWindow popup(RGB(0, 0, 255));
    ASSERT_NE(popup.CreateNativeWindow(w.GetWindowHandle(), L"", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, 100 + 300,
                                       100 + 60, 50, 40),
              nullptr);
    ASSERT_TRUE(PumpUntil([&] { return w.Painted(); }));

    for (CaptureMethod method : {CaptureMethod::Print, CaptureMethod::Screen}) {
        const char* how = method == CaptureMethod::Print ? "printed" : "from the screen";
        POINT origin = {};
        const Pixels p = CaptureWindowTree(w.GetWindowHandle(), method, &origin);
        EXPECT_EQ(origin.x, 100) << how;
        EXPECT_EQ(origin.y, 100) << how;
        ASSERT_EQ(p.Width(), 350) << how;  // the pop-up reaches 30 pixels beyond the window
        ASSERT_EQ(p.Height(), 200) << how;
        EXPECT_TRUE(PixelIs(p, 100, 10, 0x1E4E8C)) << how << ": caption bar";
        EXPECT_TRUE(PixelIs(p, 160, 67, 0x20A040)) << how << ": the ok button";
        EXPECT_TRUE(PixelIs(p, 55, 160, 0xFF0000)) << how << ": the native child";
        EXPECT_TRUE(PixelIs(p, 310, 80, 0x0000FF)) << how << ": the pop-up over the window";
        EXPECT_TRUE(PixelIs(p, 340, 80, 0x0000FF)) << how << ": the pop-up beyond the window";
        if (HasFailure())
            p.SaveBmp(ModuleFolder() + L"capture_tree.bmp");
    }
    ::DestroyWindow(popup.GetWindowHandle());
    ::DestroyWindow(w.GetWindowHandle());
}

TEST(UiHarness, AScriptedStepClicksANamedButtonOfTheModalWindow)
{
    ScopedSkinArchive skin(MakeSkin());
    // "ok" ends the run with 7; the standard "closebtn" with 1.
    const struct {
        const wchar_t* button;
        UINT code;
    } cases[] = {{L"ok", 7}, {L"closebtn", 1}};
    for (const auto& c : cases) {
        ArchiveWindow w;
        ASSERT_NE(w.Create(320, 200), nullptr);
        auto click = ClickWhenShown(c.button);
        EXPECT_EQ(w.RunModal(), c.code);
        EXPECT_TRUE(click->Ran());
    }
}

TEST(UiHarness, ScriptedStepsDriveAModalWindowOpenedFromAModalWindow)
{
    ScopedSkinArchive skin(MakeSkin());
    ArchiveWindow w;
    ASSERT_NE(w.Create(320, 200), nullptr);
    auto click = ClickWhenShown(L"more");
    // "more" opens the box modally; Escape ends the box with 1, so the outer run ends with 11.
    EXPECT_EQ(w.RunModal(), 11u);
    EXPECT_TRUE(click->Ran());
    EXPECT_TRUE(w.innerStepRan);
}

TEST(UiHarness, AStepThatNeverBecomesReadyClosesTheModalWindowInsteadOfHanging)
{
    ScopedSkinArchive skin(MakeSkin());
    ArchiveWindow w;
    ASSERT_NE(w.Create(320, 200), nullptr);
    auto click = ClickWhenShown(L"no-such-button", 300);
    EXPECT_EQ(w.RunModal(), 0u);
    EXPECT_FALSE(click->Ran());
    EXPECT_TRUE(click->TimedOut());
}

TEST(SkinnedWindow, OpeningAndClosingAThousandTimesKeepsGdiObjectsHandlesAndWindowsFlat)
{
    ScopedSkinArchive skin(MakeSkin());
    auto openAndClose = [] {
        ArchiveWindow w;
        HWND hwnd = w.Create(320, 200);
        if (!hwnd)
            return false;
        if (!PumpUntil([&] { return w.Painted(); }))
            return false;
        // Hover a button (hot state, tooltip) and repaint once more.
        ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(160, 67));
        ::SendMessageW(hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(160, 67));
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
        ::DestroyWindow(hwnd);
        PumpPending();
        return w.finalMessageSeen;
    };
    for (int i = 0; i < 20; ++i)  // caches and the first-use allocations settle
        ASSERT_TRUE(openAndClose());
    const ResourceCounts before = CountResources();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(openAndClose()) << "round " << i;
    const ResourceCounts after = CountResources();
    // A leak of one object per window shows as 1000; a few may come and go
    // with the system's caches.
    EXPECT_LE(after.gdiObjects, before.gdiObjects + 4) << before.ToString() << " -> " << after.ToString();
    EXPECT_LE(after.kernelHandles, before.kernelHandles + 4) << before.ToString() << " -> " << after.ToString();
    EXPECT_EQ(after.windows, before.windows) << before.ToString() << " -> " << after.ToString();
}
