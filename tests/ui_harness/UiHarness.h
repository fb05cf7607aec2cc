#pragma once
// The UI test harness (library ui_harness). This header: the hidden host
// window UiHost, captured Pixels, pumping and control timers. The rest:
//   SkinWindow.h      real skinned windows (WindowImplBase) from markup, an
//                     archive resource or a generated archive; a one-colour native window
//   WindowCapture.h   client, screen, window-tree and layered-buffer capture; shown texts
//                     that do not fit their boxes or stayed untranslated; windows off the work area
//   ModalScript.h     scripted steps played inside modal loops
//   ResourceCounts.h  GDI objects, kernel handles and windows (work under Wine)
//   FreedMemoryCheck.h  the deleted-memory check: a page heap under which a touch
//                     of a deleted object faults at once, and counts of live blocks
//   RenderCanvas.h    a memory canvas with pixel assertions for paint code
//   FakeTaskbar.h     a task bar window where the system would have one
//   WindowWatch.h     another program's window sampled every millisecond (shown,
//                     placed, foreground) from before it exists
//   ActivationWatch.h the active and the foreground window sampled every millisecond
//   OtherProgramWindow.h  a window of "another program" (a thread and input queue of its own)
//   TestArchive.h, ZipFixture.h, PngFixture.h, LayoutFixture.h, TempFolder.h
//                     generated archives, images, layouts and folders
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui_harness/TestArchive.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/INotifyUI.h"

namespace UiTest {

// One recorded notification.
struct Notification {
    std::wstring type;
    SkinUI::CControlUI* sender = nullptr;
    std::wstring senderName;  // read when it was delivered
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Records every notification a window's manager delivers, in order.
class NotifyRecorder : public SkinUI::INotifyUI {
public:
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    void Clear() { items.clear(); }
    int Count(const wchar_t* type) const;
    int Count(const wchar_t* type, SkinUI::CControlUI* sender) const;
    // Types in delivery order, joined by blanks ("setfocus click ...").
    std::wstring Types() const;
    const Notification* Last(const wchar_t* type) const;

    std::vector<Notification> items;
};

// A captured image, top line first. The buffer keeps each pixel as the
// bitmap held it (0xAARRGGBB); At() gives the colour alone.
class Pixels {
public:
    Pixels() = default;
    Pixels(int width, int height) : m_width(width), m_height(height), m_data(static_cast<size_t>(width) * height) {}
    // The pixels of a bitmap (read as 32 bits per pixel); empty when it cannot be read.
    static Pixels FromBitmap(HBITMAP bitmap);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_data.empty(); }
    // 0x00RRGGBB; 0xFFFFFFFF outside the image.
    uint32_t At(int x, int y) const;
    // 0xAARRGGBB as stored (a layered window's buffer holds premultiplied
    // alpha there); 0 outside the image.
    uint32_t Argb(int x, int y) const;
    uint32_t& Ref(int x, int y) { return m_data[static_cast<size_t>(y) * m_width + x]; }
    // True when every colour channel of (x, y) lies within `tolerance` of `rgb`.
    bool IsNear(int x, int y, uint32_t rgb, int tolerance = 8) const;
    // Number of pixels in `rc` within `tolerance` of `rgb`.
    int CountNear(const RECT& rc, uint32_t rgb, int tolerance = 8) const;
    // Writes a BMP file (for looking at a failure).
    bool SaveBmp(const std::wstring& path) const;
    // Writes an opaque PNG file of the colours (screenshots to look at).
    bool SavePng(const std::wstring& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_data;
};

// Colour channels of two colours (alpha ignored) within `tolerance`.
bool ColorNear(uint32_t a, uint32_t b, int tolerance);
// All four channels, alpha included, within `tolerance`.
bool ArgbNear(uint32_t a, uint32_t b, int tolerance);
// (x, y) of `px` has the colour `rgb` within `tolerance`; the message names both.
::testing::AssertionResult PixelIs(const Pixels& px, int x, int y, uint32_t rgb, int tolerance = 8);

// Message pumping as the program's loops do it (the skin manager's
// pre-translation first), for code that runs on the test's thread.
// Handles every message waiting now.
void PumpPending();
// Pumps until `done` holds (checked after every message) or `timeoutMs`
// passes; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Lets the thread wait for input, as a program's loop does between two acts of a user,
// and handles what that brings, until a wait finds nothing. Under Wine the X server's
// events (the focus leaving a window that was hidden among them) are handled when the
// thread waits for input: a test whose pumps end as soon as their state holds, and that
// acts right after windows were shown or hidden, can have them handled late, after its
// act, where they no longer hold. A user's act comes through that wait, so a test that
// acts so soon calls this first.
void HandleWindowingEvents();

// A monotonic clock in milliseconds (fractions included), for benchmarks.
double NowMs();

// The reference of window benchmarks: a bare Win32 pop-up that paints itself white,
// shown without activation. PlainWindowPaints counts its WM_PAINTs.
HWND CreatePlainWindow(int x, int y, int width, int height);
int PlainWindowPaints();

// Fires the running control timer (`control`, `ownId`) of `manager` now, as a
// WM_TIMER through its window, instead of waiting for it. False when that
// timer is not running.
bool StepControlTimer(SkinUI::CSkinManager& manager, SkinUI::CControlUI* control, UINT ownId);

// The width and height of `text` on one line in `font`, measured on the screen's DC.
SIZE TextExtent(HFONT font, const std::wstring& text);

// Posts a mouse move, left press and release at the centre of `control` to `hwnd` (the
// window whose manager holds it); the caller pumps for the click to arrive.
void PostClickOn(HWND hwnd, const SkinUI::CControlUI* control);

// Real input, as a hand gives it (SendInput, screen coordinates): the system routes it
// by the pointer's place and the keyboard focus, and activates the window clicked on.
// Tests that need the pointer somewhere put it there themselves.
// Puts the pointer at (x, y), on the display too; false when it is not there afterwards.
bool PutPointerAt(int x, int y);
// Moves the pointer to `at` and presses and releases the left button there, all queued
// at once: the window under it handles the move, press and release before any paint
// the move causes.
void RealClickAt(POINT at);
// Moves the pointer to `at` with the button changes `buttons` there (0, or
// MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP): one step of a drag by hand.
void RealMouseAt(POINT at, DWORD buttons = 0);
// The centre of `control` of the window `hwnd`, in screen coordinates.
POINT ScreenCentreOf(HWND hwnd, const SkinUI::CControlUI* control);
// `control` lies in the shown part (less the inset and the bar) of every container
// around it whose vertical bar shows; the message says where it does not.
::testing::AssertionResult InViewOfItsScrollingBoxes(SkinUI::CControlUI* control);
// Presses and releases a key (it goes to the window with the keyboard focus).
void RealKey(WORD vk);

// Keys held while a synthetic key message is handled (GetKeyState sees them).
enum Modifier : unsigned {
    ModNone = 0,
    ModShift = 1,
    ModCtrl = 2,
    ModAlt = 4,
};
// Sets the thread's key state of Shift, Ctrl and Alt to `modifiers` (the others stay),
// so that GetKeyState sees them while a posted key is handled.
void HoldModifiers(unsigned modifiers);

// A top-level window off the screen (or at the screen's corner when
// `visible`) driven by a CSkinManager, as the skinned windows do it, for tests of controls and window code. Everything runs on the
// calling thread, which must pump (Pump, PumpUntil) for posted work such as
// queued notifications, deferred deletes and timers to happen.
class UiHost {
public:
    explicit UiHost(int width = 400, int height = 300, bool visible = false);
    ~UiHost();
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    SkinUI::CSkinManager& Manager() { return *m_manager; }
    NotifyRecorder& Recorder() { return m_recorder; }
    RECT ClientRect() const;

    // Trees ------------------------------------------------------------------
    // Builds markup text ("<Window>...") or a layout name of the current skin
    // source and makes it the root. Null when the builder fails.
    SkinUI::CControlUI* Build(const wchar_t* markupOrName);
    // Makes a tree made in code the root.
    void Attach(SkinUI::CControlUI* root);
    SkinUI::CControlUI* Find(const wchar_t* name) const;
    template <class T>
    T* FindAs(const wchar_t* name) const
    {
        return dynamic_cast<T*>(Find(name));
    }
    // Makes `archive` the process's skin source (in memory); the bytes are
    // kept by the host until it ends.
    void UseArchive(const TestArchive& archive);

    // Messages -------------------------------------------------------------------
    // Handles every message waiting for this thread.
    void Pump();
    // Pumps until `done` holds or `timeoutMs` passes; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000);
    // Fires a running control timer of this host now (see StepControlTimer).
    bool StepTimer(SkinUI::CControlUI* control, UINT ownId);
    // Marks the whole client dirty and runs the manager's paint pass now:
    // due layouts happen, "windowinit" is sent on the first one.
    void Paint();
    // Lays out and paints until nothing more is due (focus moves that wait
    // for a layout finish too).
    void Settle();
    // Offers a message to the loop's pre-translation first, then to the
    // window, as the program's message loops do. True when pre-translation
    // consumed it.
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);

    // Input (client coordinates) -------------------------------------------------
    void MouseMove(int x, int y, WPARAM keys = 0);
    void LeftDown(int x, int y);
    void LeftUp(int x, int y);
    void Click(int x, int y);
    void DoubleClick(int x, int y);
    void RightDown(int x, int y);
    // delta > 0 turns away from the user (up), < 0 towards (down).
    void Wheel(int x, int y, int delta);
    void KeyDown(WORD vk, unsigned modifiers = ModNone);
    void KeyUp(WORD vk, unsigned modifiers = ModNone);
    void Key(WORD vk, unsigned modifiers = ModNone);  // down, then up
    void Char(wchar_t ch);
    // Alt + character, as the loop sees it (WM_SYSKEYDOWN, WM_SYSCHAR).
    void AltChar(wchar_t ch);

    // Pixels ----------------------------------------------------------------------
    // Runs the paint pass and copies the manager's back buffer.
    Pixels Capture();
    // Paints the tree straight into a fresh buffer filled with `background`
    // (no window paint involved; the layout must be current).
    Pixels PaintDirect(uint32_t background = 0xFFFFFF);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void SetModifiers(unsigned modifiers);

    std::unique_ptr<SkinUI::CSkinManager> m_manager;
    HWND m_hwnd = nullptr;
    NotifyRecorder m_recorder;
    std::vector<uint8_t> m_archive;
    BYTE m_savedKeys[256] = {};
};

// A `width` x `height` 32-bit bitmap filled with `background`, handed to
// `paint` in a memory DC, then copied out.
Pixels PaintIntoDib(int width, int height, uint32_t background, const std::function<void(HDC)>& paint);

// What a native window paints of its client area when asked to print it
// (WM_PRINTCLIENT), over `background` where it paints nothing.
Pixels PrintClient(HWND hwnd, uint32_t background = 0xFF00FF);

// Builds a "<Window>" markup text around `body` with the given window size.
std::wstring WindowMarkup(const std::wstring& body, int width = 400, int height = 300);

}  // namespace UiTest
