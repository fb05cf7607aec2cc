// The skinned window base on real windows: layouts from the archive resource
// and from the skin folder, pixels of the double-buffered and the layered
// paint, the frame (hit test, round corners, size limits), the standard buttons,
// Escape, and the failure paths of the skin.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/StartProcess.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CWindowWnd.h"

using namespace SkinUI;
using UiTest::ArgbNear;
using UiTest::ColorNear;
using UiTest::Pixels;
using UiTest::SkinWindow;

namespace {

int Count(const std::vector<std::wstring>& list, const std::wstring& item)
{
    int n = 0;
    for (const auto& s : list)
        n += (s == item) ? 1 : 0;
    return n;
}

// Opens the window and pumps until it has been laid out and painted once.
bool OpenAndPaint(SkinWindow& w, int width = 420, int height = 300)
{
    // A window that could not be made is reported as false and not asserted here, because a fatal
    // assertion in a helper would leave only the helper.
    if (!w.Create(width, height))
        return false;
    ::UpdateWindow(w.GetWindowHandle());
    return UiTest::PumpUntil([&] {
        // Both parts are needed: the bitmap shows that painting has begun at some time, the flag
        // that no paint is under way while the test reads pixels.
        return w.GetManager().GetOffscreenBitmap() != nullptr && !w.GetManager().IsInPaint();
    });
}

// Colours are written as 0xRRGGBB. The two fatal checks keep the read inside the bitmap on the
// right and at the bottom, but they end only this helper, so the calling test goes on with its
// next pixel.
void ExpectPixel(const Pixels& p, int x, int y, DWORD rgb, const char* what, int tolerance = 8)
{
    ASSERT_LT(x, p.Width());
    ASSERT_LT(y, p.Height());
    EXPECT_TRUE(ColorNear(p.At(x, y), rgb, tolerance))
        << what << " at (" << x << "," << y << "): " << std::hex << p.At(x, y) << " instead of " << rgb;
}

// What a click does: button down and up over the control's centre.
void ClickControl(SkinWindow& w, LPCWSTR name)
{
    CControlUI* control = w.GetManager().FindControlByName(name);
    ASSERT_NE(control, nullptr) << "no control " << name;
    // The bounds are in client coordinates, as the mouse messages need them. They are read once
    // before the first message, so the control must be laid out and visible by now; a button still
    // hidden has no useful centre.
    RECT rc = control->GetBounds();
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::SendMessageW(w.GetWindowHandle(), WM_MOUSEMOVE, 0, at);
    ::SendMessageW(w.GetWindowHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(w.GetWindowHandle(), WM_LBUTTONUP, 0, at);
}

}  // namespace

TEST(SkinnedWindow, OpensFromTheArchiveResourceAndPaintsItsLayout)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(w));
    EXPECT_EQ(w.initCount, 1);
    // An archive loaded from a resource has no file name; the manager reports this fixed name for
    // it.
    EXPECT_EQ(CSkinManager::GetSkinZipName(), L"membuffer");
    RECT client = {};
    ::GetClientRect(w.GetWindowHandle(), &client);
    EXPECT_EQ(client.right, 420);  // the layout's "size"
    EXPECT_EQ(client.bottom, 300);

    // Reads the manager's own buffer, not the screen, so other windows cannot disturb these
    // pixels. The copy on the screen is checked separately below.
    Pixels p = Pixels::FromBitmap(w.GetManager().GetOffscreenBitmap());
    ASSERT_EQ(p.Width(), 420);
    ExpectPixel(p, 150, 16, 0x1E4E8C, "caption bar");
    ExpectPixel(p, 200, 280, 0xF4F4F4, "body");
    ExpectPixel(p, 200, 67, 0x20A040, "button A");
    ExpectPixel(p, 200, 107, 0xA02040, "button B");
    ExpectPixel(p, 200, 140, 0x20A040, "swatch image from the archive");
    // The minimise glyph (white bar at rows 15-16 of the 24-pixel image) in the
    // third button slot from the right (the hidden restore button takes no room):
    // x = 420 - 3 * 32 + 4 + 10, y = 4 + 15.
    ExpectPixel(p, 338, 19, 0xFFFFFF, "minimise glyph");
    ExpectPixel(p, 338, 12, 0x1E4E8C, "around the minimise glyph");
    // The picture is written only after a failed check, to show what was really painted.
    if (HasFailure())
        p.SaveBmp(UiTest::ModuleFolder() + L"skinned_window_archive.bmp");

    // Double buffering: what the window shows is the buffer copied out.
    Pixels shown = UiTest::CaptureWindow(w.GetWindowHandle());
    ASSERT_EQ(shown.Width(), 420);
    ExpectPixel(shown, 150, 16, 0x1E4E8C, "caption bar on screen");
    ExpectPixel(shown, 200, 67, 0x20A040, "button A on screen");

    ::DestroyWindow(w.GetWindowHandle());
    // The window object outlives its native window, so the flag can still be read after
    // DestroyWindow.
    EXPECT_TRUE(w.finalMessageSeen);
}

TEST(SkinnedWindow, OpensFromTheSkinFolder)
{
    // As the overlay program does: the module instance names the program folder.
    CSkinManager::SetModuleInstance(::GetModuleHandleW(nullptr));
    SkinWindow w(L"skin/main.xml", SkinSourceKind::Folder);
    ASSERT_TRUE(OpenAndPaint(w));
    EXPECT_STREQ(CSkinManager::GetSkinFolder().GetData(), (UiTest::ModuleFolder() + L"testskin\\").c_str());
    // The archive name is shared by all managers of the process, and another test may have opened
    // an archive window before. A folder window must not leave that name standing.
    EXPECT_TRUE(CSkinManager::GetSkinZipName().IsEmpty());
    Pixels p = Pixels::FromBitmap(w.GetManager().GetOffscreenBitmap());
    ExpectPixel(p, 150, 16, 0x1E4E8C, "caption bar");
    ExpectPixel(p, 200, 140, 0x20A040, "swatch image from the folder");
    ::DestroyWindow(w.GetWindowHandle());
}

TEST(SkinnedWindow, TwoArchiveWindowsShareOneCopyOfTheResource)
{
    SkinWindow first(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(first));
    // Fetched while the first window is open and compared again after the second has loaded. The
    // same handle means that the archive was not opened a second time.
    SkinZipHandle* archive = CSkinManager::GetSkinZipHandle();
    ASSERT_NE(archive, nullptr);
    SkinWindow second(L"skin/layered.xml", SkinSourceKind::ZipResource);
    ASSERT_NE(second.Create(64, 64), nullptr);
    // The second layout really was built from the shared archive; an equal handle alone would not
    // show that.
    EXPECT_NE(second.GetManager().GetRootControl(), nullptr);
    EXPECT_EQ(CSkinManager::GetSkinZipHandle(), archive);
    ::DestroyWindow(second.GetWindowHandle());
    ::DestroyWindow(first.GetWindowHandle());
}

TEST(SkinnedWindow, AMissingArchiveResourceLeavesAWindowWithoutSkinThatPaintsBlack)
{
    // No resource has the id 999 in this program, so the window is created but the skin cannot be
    // loaded.
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource, 999);
    HWND hwnd = w.Create(120, 80);
    ASSERT_NE(hwnd, nullptr);
    // The failure must stop before the tree is built and before the window's own initialisation
    // runs, while the native window stays usable.
    EXPECT_EQ(w.GetManager().GetRootControl(), nullptr);
    EXPECT_EQ(w.initCount, 0);
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
    UiTest::PumpPending();
    Pixels shown = UiTest::CaptureWindow(hwnd);
    ASSERT_EQ(shown.Width(), 120);
    ExpectPixel(shown, 5, 5, 0x000000, "no root");
    ExpectPixel(shown, 60, 40, 0x000000, "no root");
    ::DestroyWindow(hwnd);
}

TEST(SkinnedWindow, TheMaximiseButtonMaximisesAndSwapsWithTheRestoreButton)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(w));
    HWND hwnd = w.GetWindowHandle();
    CControlUI* maxButton = w.GetManager().FindControlByName(L"maxbtn");
    CControlUI* restoreButton = w.GetManager().FindControlByName(L"restorebtn");
    ASSERT_TRUE(maxButton && restoreButton);

    ClickControl(w, L"maxbtn");
    EXPECT_TRUE(::IsZoomed(hwnd));
    // Checked before the X events are pumped: with no window manager on Xvfb,
    // Wine leaves the X window at its old size and later syncs the window back.
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT maximised = {};
    ::GetWindowRect(hwnd, &maximised);
    // The maximised window must fill the work area and not the whole monitor, so that a taskbar
    // stays visible. The client width below is the same as the work area's because the window has
    // no system frame.
    EXPECT_TRUE(::EqualRect(&maximised, &mi.rcWork))
        << maximised.left << "," << maximised.top << "," << maximised.right << "," << maximised.bottom;
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, mi.rcWork.right - mi.rcWork.left);
    UiTest::PumpPending();
    EXPECT_FALSE(maxButton->IsVisible());
    EXPECT_TRUE(restoreButton->IsVisible());
    // Waits at most 200 ms for a running paint and goes on in any case. The restore button was
    // hidden until now and needs its place from the new layout before ClickControl can read its
    // bounds.
    UiTest::PumpUntil([&] { return !w.GetManager().IsInPaint(); }, 200);

    ClickControl(w, L"restorebtn");
    EXPECT_FALSE(::IsZoomed(hwnd));
    UiTest::PumpPending();
    EXPECT_TRUE(maxButton->IsVisible());
    EXPECT_FALSE(restoreButton->IsVisible());
    ::DestroyWindow(hwnd);
}

TEST(SkinnedWindow, EscapeEndsAModalRunWithCodeOneAndReturnDoesNothing)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_NE(w.Create(), nullptr);
    HWND hwnd = w.GetWindowHandle();
    ::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    // Lets the posted Return key be handled completely, so that the check below means the window
    // survived it.
    UiTest::PumpPending();
    EXPECT_TRUE(::IsWindow(hwnd));
    ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape is already in the queue when the modal loop starts. Without it the loop would have
    // nothing to end it and the test would hang.
    EXPECT_EQ(w.RunModal(), 1u);
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST(SkinnedWindow, HitTestFindsTheResizeBordersAndTheCaption)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(w));
    HWND hwnd = w.GetWindowHandle();
    // WM_NCHITTEST expects screen coordinates, so the client point is converted first.
    auto hit = [&](int x, int y) {
        POINT pt = {x, y};
        ::ClientToScreen(hwnd, &pt);
        return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    // The points lie 2 pixels inside the edges of the 420 by 300 window, hence 418 and 298. The
    // minimise button lies within the caption area but has to answer HTCLIENT, otherwise the
    // system would start a drag instead of letting the button be clicked.
    struct Case {
        int x, y;
        LRESULT expected;
        const char* what;
    } cases[] = {
        {2, 2, HTTOPLEFT, "top-left corner"},      {200, 2, HTTOP, "top border"},
        {418, 2, HTTOPRIGHT, "top-right corner"},  {2, 150, HTLEFT, "left border"},
        {418, 150, HTRIGHT, "right border"},       {2, 298, HTBOTTOMLEFT, "bottom-left corner"},
        {200, 298, HTBOTTOM, "bottom border"},     {418, 298, HTBOTTOMRIGHT, "bottom-right corner"},
        {60, 16, HTCAPTION, "caption over the title label"},
        {340, 16, HTCLIENT, "caption over the minimise button"},
        {200, 150, HTCLIENT, "body"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit(c.x, c.y), c.expected) << c.what;

    ::ShowWindow(hwnd, SW_MAXIMIZE);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return ::IsZoomed(hwnd) != FALSE; }));
    // The same point was the top-left resize corner before. Maximised, the border gives way and
    // the caption reaches up to the edge.
    EXPECT_EQ(hit(2, 2), HTCAPTION) << "maximised: no resize border";
    ::DestroyWindow(hwnd);

    // A layout without a caption area is client area everywhere.
    SkinWindow plain(L"skin/layered.xml", SkinSourceKind::ZipResource);
    ASSERT_NE(plain.Create(64, 64), nullptr);
    POINT pt = {32, 10};
    ::ClientToScreen(plain.GetWindowHandle(), &pt);
    EXPECT_EQ(::SendMessageW(plain.GetWindowHandle(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCLIENT);
    ::DestroyWindow(plain.GetWindowHandle());
}

namespace {

// Absolute mouse input counts from 0 to 65535 across the primary screen, whatever its size. On a
// screen 1024 pixels wide x = 1023 becomes 1023 * 65535 / 1023 = 65535 and x = 0 stays 0. The move
// flag is always set, so a press or release also carries its position.
void MouseTo(int x, int y, DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    ::SendInput(1, &input, sizeof(INPUT));
}

// Presses the left button at `from` (screen), drags to `to` in steps and
// releases, from another thread: the window's thread sits in the system's
// move/size loop meanwhile. Returns when the window thread has pumped the drag.
void Drag(HWND hwnd, POINT from, POINT to, const std::function<bool()>& done)
{
    // The thread copies the points it uses, so it does not depend on this function's parameters.
    std::thread mouse([=] {
        MouseTo(from.x, from.y, 0);
        ::Sleep(30);
        MouseTo(from.x, from.y, MOUSEEVENTF_LEFTDOWN);
        for (int i = 1; i <= 10; ++i) {
            ::Sleep(30);  // paces the input like a hand would
            // Multiplying before dividing keeps the steps even, and step 10 lands exactly on the
            // target: from x = 60 to 160 they are 70, 80 and so on up to 160.
            MouseTo(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10, 0);
        }
        ::Sleep(30);
        MouseTo(to.x, to.y, MOUSEEVENTF_LEFTUP);
    });
    // The input takes about 360 ms of pauses in all, so 3 seconds are only a bound for a drag that
    // never gets there.
    UiTest::PumpUntil(done, 3000);
    // The condition can be true before the button is released. Joining makes sure that the release
    // has been sent, so no later test starts with the button down.
    mouse.join();
    // Nothing is pumped during the join. If the window is not yet where it should be, the messages
    // left over get up to half a second more.
    UiTest::PumpUntil(done, 500);
    (void)hwnd;
}

}  // namespace

TEST(SkinnedWindow, TheCaptionDragsTheWindowAndTheBorderResizesIt)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(w));
    HWND hwnd = w.GetWindowHandle();
    RECT before = {};
    ::GetWindowRect(hwnd, &before);
    auto movedBy = [&](int dx, int dy) {
        RECT now = {};
        ::GetWindowRect(hwnd, &now);
        return now.left == before.left + dx && now.top == before.top + dy;
    };
    // (60, 16) is a point over the title label, which answers the hit test as caption. The drag is
    // 100 to the right and 50 down, the same amounts the condition checks.
    Drag(hwnd, {before.left + 60, before.top + 16}, {before.left + 160, before.top + 66},
         [&] { return movedBy(100, 50); });
    EXPECT_TRUE(movedBy(100, 50));

    // The first drag has moved the window, so the resize needs a new starting rectangle.
    RECT moved = {};
    ::GetWindowRect(hwnd, &moved);
    auto widened = [&] {
        RECT now = {};
        ::GetWindowRect(hwnd, &now);
        // The grip moves from 2 pixels inside the right edge to 58 outside, which is 60 in all:
        // 420 + 60 = 480. The left edge must stay, otherwise it was a move and not a resize.
        return now.right - now.left == 480 && now.left == moved.left;
    };
    Drag(hwnd, {moved.right - 2, moved.top + 150}, {moved.right + 58, moved.top + 150}, widened);
    EXPECT_TRUE(widened());
    ::DestroyWindow(hwnd);
}

TEST(SkinnedWindow, RoundCornersCutTheWindowRegionAndMininfoLimitsTheSize)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(w));
    HWND hwnd = w.GetWindowHandle();
    // GetWindowRgn copies into a region that already exists, so an empty one is made first. It
    // belongs to the test and is deleted after the checks.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // ERROR is also the answer for a window without any region, so this shows that one was set.
    ASSERT_NE(::GetWindowRgn(hwnd, region), ERROR);
    // The two outermost corner pixels, (0, 0) and (419, 299), must be cut off, while a point 4
    // pixels in on both axes and the middle of the straight left edge stay inside.
    EXPECT_FALSE(::PtInRegion(region, 0, 0));
    EXPECT_FALSE(::PtInRegion(region, 419, 299));
    EXPECT_TRUE(::PtInRegion(region, 4, 4));
    EXPECT_TRUE(::PtInRegion(region, 0, 150));
    EXPECT_TRUE(::PtInRegion(region, 210, 150));
    ::DeleteObject(region);

    // Starts zeroed and is sent directly, so the limits read below are those filled in by the
    // window's handler.
    MINMAXINFO info = {};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 240);
    EXPECT_EQ(info.ptMinTrackSize.y, 160);
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    EXPECT_EQ(info.ptMaxTrackSize.x, mi.rcWork.right - mi.rcWork.left);
    EXPECT_EQ(info.ptMaxTrackSize.y, mi.rcWork.bottom - mi.rcWork.top);
    ::DestroyWindow(hwnd);
}

// Xvfb shows no partial alpha: the layered output is checked in the window's
// own 32-bit buffer, the one handed to UpdateLayeredWindow.
TEST(SkinnedWindow, LayeredPixelsTakeTheAlphaOfTheLayeredImage)
{
    SkinWindow w(L"skin/layered.xml", SkinSourceKind::ZipResource);
    ASSERT_NE(w.Create(64, 64), nullptr);
    HWND hwnd = w.GetWindowHandle();
    EXPECT_TRUE(w.GetManager().IsLayered());
    EXPECT_TRUE(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    ASSERT_TRUE(UiTest::PumpUntil([&] {
        // Waits for the "windowinit" as well as for a paint, so the layout is known to be
        // complete.
        return w.GetManager().GetOffscreenBitmap() != nullptr && !w.GetManager().IsInPaint() &&
               Count(w.notifications, L"windowinit:root") == 1;
    }));
    UiTest::PumpUntil([] { return false; }, 100);  // a few layered ticks
    // The pixels are premultiplied, as UpdateLayeredWindow needs them for per-pixel alpha. For the
    // root colour 3060C0 at alpha 128 that gives 48 * 128 / 255 = 24 (0x18), 96 * 128 / 255 = 48
    // (0x30) and 192 * 128 / 255 = 96 (0x60), which together with the alpha is 0x80183060.
    Pixels p = UiTest::CaptureLayeredBuffer(w.GetManager());
    ASSERT_EQ(p.Width(), 64);
    ASSERT_EQ(p.Height(), 64);
    // Border of the image: opaque, the root's colour.
    EXPECT_TRUE(ArgbNear(p.Argb(1, 1), 0xFF3060C0, 2)) << std::hex << p.Argb(1, 1);
    // Inside: alpha 128 and the colour scaled by 128 / 255.
    EXPECT_TRUE(ArgbNear(p.Argb(32, 32), 0x80183060, 2)) << std::hex << p.Argb(32, 32);
    if (HasFailure())
        p.SaveBmp(UiTest::ModuleFolder() + L"skinned_window_layered.bmp");
    ::DestroyWindow(hwnd);
}

TEST(SkinnedWindow, ANativeChildOfALayeredWindowIsPrintedOpaqueIntoItsBuffer)
{
    SkinWindow w(L"skin/layered.xml", SkinSourceKind::ZipResource);
    ASSERT_NE(w.Create(64, 64), nullptr);
    UiTest::SolidWindow child(RGB(255, 0, 0));
    // The child covers only x and y from 0 to 3, so (1, 1) must turn red while (2, 8) keeps the
    // root's colour.
    ASSERT_NE(child.CreateNativeWindow(w.GetWindowHandle(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 4, 4), nullptr);
    // A layered window shows only what is in its buffer, so the child has to be registered with
    // the manager to be drawn into it.
    ASSERT_TRUE(w.GetManager().AddChildWindow(w.GetManager().GetRootControl(), child.GetWindowHandle()));
    w.GetManager().MarkAllDirty();
    ASSERT_TRUE(UiTest::PumpUntil([&] {
        if (!w.GetManager().GetOffscreenBitmap() || w.GetManager().IsInPaint())
            return false;
        // The same red as RGB(255, 0, 0), with full alpha. GDI drawing commonly leaves the alpha
        // byte at 0, which would make the child invisible in a layered window.
        return Pixels::FromBitmap(w.GetManager().GetOffscreenBitmap()).Argb(1, 1) == 0xFFFF0000;
    })) << std::hex << Pixels::FromBitmap(w.GetManager().GetOffscreenBitmap()).Argb(1, 1);
    EXPECT_TRUE(ArgbNear(Pixels::FromBitmap(w.GetManager().GetOffscreenBitmap()).Argb(2, 8), 0xFF3060C0, 2));

    // A child that is gone is dropped from the list at the next paint.
    ::DestroyWindow(child.GetWindowHandle());
    w.GetManager().MarkAllDirty();
    UiTest::PumpUntil([] { return false; }, 100);
    // False means that the handle was no longer in the list, so the paint before had already
    // dropped it.
    EXPECT_FALSE(w.GetManager().RemoveChildWindow(child.GetWindowHandle()));
    ::DestroyWindow(w.GetWindowHandle());
}

TEST(SkinnedWindow, RepaintingKeepsTheNumberOfGdiObjects)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_TRUE(OpenAndPaint(w));
    HWND hwnd = w.GetWindowHandle();
    // One round goes through the paths that create GDI objects: two paints, the hover state of
    // button A on and off, and a new layout by a WM_SIZE with the unchanged size.
    auto repaint = [&] {
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
        ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 67));  // hover button A
        ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 250));
        ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(420, 300));  // relayout
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
    };
    // Rounds before the first count, so that objects made once and then kept are not taken for a
    // leak.
    for (int i = 0; i < 5; ++i)
        repaint();
    const int before = UiTest::GdiObjectCount();
    for (int i = 0; i < 50; ++i)
        repaint();
    const int after = UiTest::GdiObjectCount();
    // Two objects of drift are allowed. A leak of a single object per round would add 50 and fail
    // clearly.
    EXPECT_LE(after, before + 2) << before << " -> " << after;
    ::DestroyWindow(hwnd);
}

TEST(SkinnedWindow, ALayoutThatCannotBeBuiltShowsTheBoxAndEndsTheProcessWithCodeOne)
{
    std::wstring exe = UiTest::ModuleFolder() + L"ui_windows_skin_failure.exe";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // The path is quoted because a folder name may contain spaces, which would split it on the
    // command line.
    std::wstring cmd = L"\"" + exe + L"\"";
    ASSERT_TRUE(StartTestProcess(exe.c_str(), cmd, FALSE, 0, nullptr, &si, &pi))
        << ::GetLastError();
    // The box exists a moment before its message: it is read once shown. The bound only
    // ends a test whose box never comes.
    HWND box = nullptr;
    wchar_t text[64] = {};
    // The unsigned difference stays right even when the tick count wraps round to 0 during the
    // wait.
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 60000;) {
        box = ::FindWindowW(L"#32770", L"SkinUI");
        // #32770 is the window class of system dialogs, and 0xFFFF is the id of the text in a
        // message box. A length of 0 means the text is not there yet, so the loop looks again.
        if (box && ::GetDlgItemTextW(box, 0xFFFF, text, 64) > 0)
            break;
        // Serves as the 10 ms pause between two looks and also ends the loop early when the helper
        // has exited without showing a box.
        if (::WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0)
            break;
    }
    ASSERT_NE(box, nullptr) << "no box titled SkinUI";
    if (wcscmp(text, L"加载资源文件失败") != 0) {
        // Not the box this test means: closed unanswered, and the test fails by its text.
        ADD_FAILURE() << "a box the test did not expect: \"" << static_cast<const wchar_t*>(text) << "\"";
        ::PostMessageW(box, WM_CLOSE, 0, 0);
    } else {
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // The exit code has a meaning only after the process has ended; until then the system reports
    // it as still active.
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 1u);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

namespace {

// Controls that count how many of them are alive.
class CountedControl : public CContainerUI {
public:
    CountedControl() { ++alive; }
    ~CountedControl() override { --alive; }
    LPCWSTR GetClassTag() const override { return L"Counted"; }
    static int alive;
};
int CountedControl::alive = 0;

struct DestroyLog {
    std::vector<CControlUI*> fired;
    bool OnDestroy(void* control)
    {
        // The pointer is kept only to be compared later. The control behind it is gone by then and
        // must not be dereferenced.
        fired.push_back(static_cast<CControlUI*>(control));
        return true;
    }
};

// A skinned window whose layout (markup text) is made of counted controls.
class CountingWindow : public SkinWindow {
public:
    // The log is held by reference and the delegates point at it too, so it has to outlive the
    // window and its whole tree.
    CountingWindow(std::wstring layout, DestroyLog& log) : SkinWindow(std::move(layout), SkinSourceKind::Folder), m_log(log) {}
    CControlUI* CreateCustomControl(LPCWSTR tag) override
    {
        if (std::wcscmp(tag, L"Counted") != 0)
            return nullptr;
        // Each control reports its destruction to the shared log and is also noted in made, so a
        // test can count both ends of its life. The window deletes the control with its tree, not
        // through this list.
        auto* control = new CountedControl;
        control->DestroyDelegates += MakeDelegate(&m_log, &DestroyLog::OnDestroy);
        made.push_back(control);
        return control;
    }
    std::vector<CControlUI*> made;

private:
    DestroyLog& m_log;
};

}  // namespace

TEST(SkinnedWindow, ClosingAndDeletingAWindowDestroysItsWholeTreeOnce)
{
    DestroyLog log;
    // On the heap, so that the test can first destroy the native window and then delete the object
    // as two separate steps.
    auto* w = new CountingWindow(L"<Window size=\"200,120\"><Counted name=\"top\"><Counted name=\"a\"/>"
                                 L"<Counted><Counted name=\"b\"/></Counted></Counted></Window>",
                                 log);
    ASSERT_TRUE(OpenAndPaint(*w, 200, 120));
    // The four are top, a, the unnamed container and b inside it.
    ASSERT_EQ(4, CountedControl::alive);
    ASSERT_EQ(4u, w->made.size());

    ::DestroyWindow(w->GetWindowHandle());
    EXPECT_TRUE(w->finalMessageSeen);
    // The control count is checked only after this, since the tree may live as long as the window
    // object. w->made goes with it, so the checks below work on the log alone.
    delete w;
    EXPECT_EQ(0, CountedControl::alive) << "the control tree outlived its window";
    ASSERT_EQ(4u, log.fired.size());
    // A sorted copy of the logged pointers, in which a control reported twice would stand next to
    // itself. Four entries without a duplicate, for four controls made, mean one report for each.
    std::vector<CControlUI*> made = log.fired;
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made.end(), std::adjacent_find(made.begin(), made.end())) << "a destroy delegate fired twice";
}
