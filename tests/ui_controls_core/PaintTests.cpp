// Painting of controls and containers, checked on the painted pixels: the
// order of the layers, colours, gradients, borders, clipping, covers, the
// stop control and paint delegates, and the scroll bar's state images.
#include <gtest/gtest.h>

#include "tests/ui_controls_core/TestControls.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CDelegate.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Expected pixels are 0xRRGGBB with no alpha byte, while the colours given to controls are
// 0xAARRGGBB: a control set to 0xFFFF0000 is checked against 0xFF0000.
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kRed = 0xFF0000;
const uint32_t kGreen = 0x00FF00;
const uint32_t kBlue = 0x0000FF;
const uint32_t kYellow = 0xFFFF00;
const uint32_t kBlack = 0x000000;

// A white root container with `child` placed at `pos` (root coordinates).
CContainerUI* WhiteStage(UiHost& host, CControlUI* child, const wchar_t* pos)
{
    // The child has to float for its `pos` to place it. Attach and Settle come last so that the
    // tree is laid out before a caller captures it; a caller that adds more children to the
    // returned root has to settle again.
    auto* root = new CContainerUI;
    root->SetBkColor(0xFFFFFFFF);
    child->ApplyAttribute(L"float", L"true");
    child->ApplyAttribute(L"pos", pos);
    root->AddChild(child);
    host.Attach(root);
    host.Settle();
    return root;
}

}  // namespace

// Each layer is smaller than the one below it, so every layer leaves a ring that only it can
// colour. Sampling along the diagonal, from the outside in and out again, reads the paint order.
TEST(ControlPainting, LayersPaintInOrderBackgroundImageStateTextBorder)
{
    UiHost host(200, 200);
    auto* c = new LayeredControl;
    c->SetBkColor(0xFFFF0000);
    // The rectangles count from the control's corner, not the window's. With the control at 20,20
    // the image covers 30 to 110 in the window, the state layer 40 to 100 and the text layer 50 to
    // 90.
    c->SetBkImage(L"color='FF00FF00' dest='10,10,90,90'");
    c->stateRect = RECT{20, 20, 80, 80};
    c->stateColor = 0xFF0000FF;
    c->textRect = RECT{30, 30, 70, 70};
    c->textColor = 0xFFFFFF00;
    // Two pixels wide, so the border takes 20 and 21 on the near sides and 118 and 119 on the far
    // ones.
    c->SetBorderSize(2);
    c->SetBorderColor(0xFF000000);
    WhiteStage(host, c, L"20,20,120,120");
    // If the control were placed elsewhere, all the window coordinates below would be meaningless,
    // so the test stops here.
    ASSERT_EQ(20, c->GetX());

    const Pixels px = host.Capture();
    ASSERT_FALSE(px.Empty());
    EXPECT_TRUE(PixelIs(px, 10, 10, kWhite));    // outside the control
    EXPECT_TRUE(PixelIs(px, 20, 60, kBlack));    // border over everything
    EXPECT_TRUE(PixelIs(px, 21, 60, kBlack));
    EXPECT_TRUE(PixelIs(px, 119, 60, kBlack));
    EXPECT_TRUE(PixelIs(px, 60, 20, kBlack));
    EXPECT_TRUE(PixelIs(px, 25, 25, kRed));      // background colour
    EXPECT_TRUE(PixelIs(px, 35, 35, kGreen));    // background image over it
    EXPECT_TRUE(PixelIs(px, 45, 45, kBlue));     // state layer over the image
    EXPECT_TRUE(PixelIs(px, 55, 55, kYellow));   // text layer over the state
    EXPECT_TRUE(PixelIs(px, 70, 70, kYellow));
    // The far side of the same rings: 95 is past the text layer's end at 90 but inside the state
    // layer, which ends at 100; 105 is still in the image and 115 is left to the background
    // colour.
    EXPECT_TRUE(PixelIs(px, 95, 95, kBlue));
    EXPECT_TRUE(PixelIs(px, 105, 105, kGreen));
    EXPECT_TRUE(PixelIs(px, 115, 115, kRed));
    if (::testing::Test::HasFailure())
        px.SaveBmp(L"layers.bmp");
}

TEST(ControlPainting, BackgroundGradientsAndTranslucentFills)
{
    UiHost host(200, 200);
    auto* two = new CControlUI;
    // The two colours run from top to bottom over 160 pixels. The samples sit just inside the
    // ends, where some of the other colour may already be mixed in, hence the wide tolerance of
    // 24.
    two->SetBkColor(0xFF0000FF);
    two->SetBkColor2(0xFFFF0000);
    auto* root = WhiteStage(host, two, L"0,0,50,160");
    auto* three = new CControlUI;
    // With three colours the second is reached half way down, so it is looked for at row 79 of
    // 160.
    three->ApplyAttributeList(L"float=\"true\" pos=\"60,0,110,160\" bkcolor=\"#FFFF0000\" bkcolor2=\"#FF00FF00\" "
                              L"bkcolor3=\"#FF0000FF\"");
    auto* glass = new CControlUI;
    // Alpha 0x80 is 128 of 255. Over white, red stays at 255 while green and blue drop to 255 -
    // 128 = 127, the 0xFF7F7F expected below.
    glass->ApplyAttributeList(L"float=\"true\" pos=\"120,0,170,50\" bkcolor=\"#80FF0000\"");
    root->AddChild(three);
    root->AddChild(glass);
    // WhiteStage settled the tree before these two children were added, so they still need a
    // layout pass.
    host.Settle();

    const Pixels px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 25, 1, kBlue, 24));
    EXPECT_TRUE(PixelIs(px, 25, 158, kRed, 24));
    const uint32_t middle = px.At(25, 80);
    // The shift isolates the red byte and the mask alone the blue one. An even mix gives about
    // 0x80 of each; 0x40 leaves room for rounding but fails if either colour is missing.
    EXPECT_GT((middle >> 16) & 0xFF, 0x40u);  // both colours mixed half way
    EXPECT_GT(middle & 0xFF, 0x40u);
    EXPECT_TRUE(PixelIs(px, 85, 1, kRed, 40));
    EXPECT_TRUE(PixelIs(px, 85, 79, kGreen, 40));
    EXPECT_TRUE(PixelIs(px, 85, 158, kBlue, 40));
    EXPECT_TRUE(PixelIs(px, 145, 25, 0xFF7F7F, 6));  // half red over white
}

TEST(ControlPainting, BordersFollowTheirWidthsColoursAndFocus)
{
    UiHost host(200, 100);
    auto* root = new CHorizontalLayoutUI;
    root->SetBkColor(0xFFFFFFFF);
    auto* noLeft = new CControlUI;
    // The widths are read as left, top, right, bottom. This control sets all but the left and the
    // next one only the left, which tells the gate apart from an ordinary side.
    noLeft->ApplyAttributeList(L"width=\"40\" bordersize=\"0,3,3,3\" bordercolor=\"#FF000000\"");
    auto* leftOnly = new CControlUI;
    leftOnly->ApplyAttributeList(L"width=\"40\" bordersize=\"3,0,0,0\" bordercolor=\"#FF000000\"");
    auto* focusOnly = new TabStopControl;
    focusOnly->ApplyAttributeList(L"width=\"40\" bordersize=\"2\" focusbordercolor=\"#FFFF0000\"");
    auto* both = new TabStopControl;
    both->ApplyAttributeList(L"width=\"40\" bordersize=\"2\" bordercolor=\"#FF0000FF\" "
                             L"focusbordercolor=\"#FF00FF00\"");
    // Each control is 40 wide, so they start at x = 0, 40, 80 and 120, and a sample at one of
    // those columns lies on a left border.
    root->AddChild(noLeft);
    root->AddChild(leftOnly);
    root->AddChild(focusOnly);
    root->AddChild(both);
    host.Attach(root);
    host.Settle();
    // Clears any focus first, so that the first capture shows both tab stops in their unfocused
    // state.
    host.Manager().SetFocusControl(nullptr);

    Pixels px = host.Capture();
    EXPECT_EQ(0, px.CountNear(RECT{0, 0, 40, 100}, kBlack));  // the left width gates the whole border
    EXPECT_TRUE(PixelIs(px, 41, 50, kBlack));                 // left line only
    EXPECT_TRUE(PixelIs(px, 60, 1, kWhite));
    EXPECT_EQ(0, px.CountNear(RECT{80, 0, 120, 100}, kRed));  // no border while unfocused
    EXPECT_EQ(0, px.CountNear(RECT{80, 0, 120, 100}, kBlack));
    EXPECT_TRUE(PixelIs(px, 120, 50, kBlue));

    ::SetFocus(host.Hwnd());  // the window holds the keyboard: its focus shows
    focusOnly->TakeFocus();
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 80, 50, kRed));
    // Focus moves from one control to the other: the new one swaps its blue border for the focus
    // colour, and the old one, which has no normal border colour, goes back to bare background.
    both->TakeFocus();
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 120, 50, kGreen));
    EXPECT_TRUE(PixelIs(px, 80, 50, kWhite));
}

// The focus border is a focus mark: it shows while the control's window holds the
// keyboard (the window itself, or a native window inside it such as an edit's), not
// while another window does or none of the thread does, and never on a disabled control.
TEST(ControlPainting, TheFocusBorderShowsOnlyInTheWindowThatHoldsTheKeyboard)
{
    UiHost host(200, 100);
    UiHost other(100, 100);
    auto* root = new CHorizontalLayoutUI;
    root->SetBkColor(0xFFFFFFFF);
    auto* c = new TabStopControl;
    c->ApplyAttributeList(L"width=\"40\" bordersize=\"2\" focusbordercolor=\"#FFFF0000\"");
    root->AddChild(c);
    host.Attach(root);
    host.Settle();
    // Placed at x = 150, clear of the control at 0 to 40, so the native window cannot cover the
    // sampled pixel.
    const HWND inside = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 150, 0, 20, 20, host.Hwnd(),
                                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(inside, nullptr);
    const struct {
        const char* keyboard;
        HWND focus;
        bool enabled;
        bool marked;
    } cases[] = {
        {"in the window", host.Hwnd(), true, true},
        {"in a native window inside it", inside, true, true},
        {"in another window", other.Hwnd(), true, false},
        {"nowhere", nullptr, true, false},
        {"in the window, the control disabled", host.Hwnd(), false, false},
    };
    // Every case starts from the window holding the keyboard and the control enabled and focused,
    // because the case before may have left either otherwise. Only then is the case's own state
    // applied, so a missing mark cannot come from a control that never had the focus.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.keyboard);
        ::SetFocus(host.Hwnd());
        c->SetEnabled(true);
        c->TakeFocus();
        ASSERT_TRUE(c->IsFocused());
        c->SetEnabled(k.enabled);
        ::SetFocus(k.focus);
        // SetFocus can fail, and the case would then test the wrong window.
        ASSERT_EQ(::GetFocus(), k.focus);
        c->Redraw();
        const Pixels px = host.Capture();
        EXPECT_EQ(k.marked, PixelIs(px, 0, 50, kRed));
    }
    ::DestroyWindow(inside);
}

TEST(ControlPainting, RoundedControlsClipTheirCorners)
{
    UiHost host(100, 100);
    auto* c = new CControlUI;
    c->SetBkColor(0xFFFF0000);
    // The corner pixels 10,10 and 89,89 fall outside the rounding and show the white root. 89 is
    // the last pixel inside, as the right and bottom edges at 90 are exclusive.
    c->SetBorderRound(20, 20);
    WhiteStage(host, c, L"10,10,90,90");
    const Pixels px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 10, 10, kWhite));
    EXPECT_TRUE(PixelIs(px, 50, 10, kRed));
    EXPECT_TRUE(PixelIs(px, 50, 50, kRed));
    EXPECT_TRUE(PixelIs(px, 89, 89, kWhite));
}

TEST(ContainerPainting, ChildrenAreClippedToTheClientAreaButFloatingOnesMayUseTheInset)
{
    UiHost host(200, 200);
    auto* root = new CContainerUI;
    root->SetBkColor(0xFFFFFFFF);
    // Leaves a client area of 20 to 180 in each direction.
    root->SetInset(RECT{20, 20, 20, 20});
    auto* child = new CControlUI;
    child->SetBkColor(0xFFFF0000);
    auto* badge = new CControlUI;
    // Spans 0 to 30, across the inset's edge at 20, so one sample can be taken in the margin and
    // one in the client area. Added after the red child, it also paints over it.
    badge->ApplyAttributeList(L"float=\"true\" pos=\"0,0,30,30\" bkcolor=\"#FF0000FF\"");
    root->AddChild(child);
    root->AddChild(badge);
    host.Attach(root);
    host.Settle();
    // Done after Settle, since a later layout would size the child to the client area again and
    // leave nothing to clip.
    child->SetBounds(RECT{0, 0, 200, 200}, false);  // wider than the client area

    const Pixels px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 100, 100, kRed));
    EXPECT_TRUE(PixelIs(px, 10, 100, kWhite));   // the inset margin stays the container's
    EXPECT_TRUE(PixelIs(px, 190, 190, kWhite));
    EXPECT_TRUE(PixelIs(px, 5, 5, kBlue));       // a floating child paints in the margin
    EXPECT_TRUE(PixelIs(px, 25, 25, kBlue));
}

TEST(ControlPainting, CoversPaintOverTheirControlOnlyWhileVisible)
{
    UiHost host(100, 100);
    auto* c = new CControlUI;
    c->SetBkColor(0xFFFF0000);
    WhiteStage(host, c, L"0,0,100,100");
    auto* cover = new CControlUI;
    cover->SetBkColor(0xFF00FF00);
    // Limits the cover to the upper half of the 100-pixel control, so one capture shows both the
    // cover at row 25 and the control at row 75.
    cover->SetMaxHeight(50);
    c->SetCover(cover);
    host.Settle();
    EXPECT_EQ(c, cover->GetParent());
    Pixels px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 50, 25, kGreen));
    EXPECT_TRUE(PixelIs(px, 50, 75, kRed));
    // Hit testing follows what is painted: the cover is found while it shows, and the control
    // beneath once it is hidden.
    EXPECT_EQ(cover, host.Manager().FindControlAt(POINT{50, 25}));

    cover->SetVisible(false);
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 50, 25, kRed));
    EXPECT_EQ(c, host.Manager().FindControlAt(POINT{50, 25}));
}

namespace {

// A paint delegate that returns false keeps its control from being painted.
class PaintVeto {
public:
    bool OnPaint(void*) { return false; }
};

}  // namespace

TEST(ControlPainting, StopControlEndsThePassAndAVetoSkipsOnlyItsControl)
{
    UiHost host(90, 30);
    auto* root = new CHorizontalLayoutUI;
    root->SetBkColor(0xFFFFFFFF);
    // The three cells share 90 pixels, 30 each, so their centres are at x = 15, 45 and 75.
    CControlUI* cells[3];
    const DWORD colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i) {
        cells[i] = new CControlUI;
        cells[i]->SetBkColor(colours[i]);
        root->AddChild(cells[i]);
    }
    host.Attach(root);
    host.Settle();

    Pixels px = host.PaintDirect(0x000000);
    EXPECT_TRUE(PixelIs(px, 45, 15, kGreen));

    // Painting up to the middle cell: the pass stops there.
    EXPECT_FALSE(cells[1]->Paint(nullptr, host.ClientRect(), cells[1]));
    // The same stop is now given to the root, painting into a bitmap of the test's own. The bitmap
    // is blackened first, so a white pixel proves that the root painted there.
    const RECT all = host.ClientRect();
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 90, 30);
    ::ReleaseDC(nullptr, screen);
    // The old bitmap is kept to be selected back before the cleanup, as GDI does not delete a
    // bitmap still selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::PatBlt(dc, 0, 0, 90, 30, BLACKNESS);
    // The false from the middle cell travels up through the root, so a caller higher up can tell
    // that the pass was cut short.
    EXPECT_FALSE(root->Paint(dc, all, cells[1]));
    // GetPixel returns a COLORREF, with red in the low byte, so the 0xRRGGBB constants cannot be
    // used here.
    EXPECT_EQ(RGB(255, 0, 0), ::GetPixel(dc, 15, 15));
    EXPECT_EQ(RGB(255, 255, 255), ::GetPixel(dc, 45, 15));  // the root's own colour, no cell
    EXPECT_EQ(RGB(255, 255, 255), ::GetPixel(dc, 75, 15));  // nothing after the stop
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);

    PaintVeto veto;
    cells[1]->PaintDelegates.Add(MakeDelegate(&veto, &PaintVeto::OnPaint));
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 15, 15, kRed));
    EXPECT_TRUE(PixelIs(px, 45, 15, kWhite));
    // Unlike the stop control, a veto lets the pass go on: the sibling after the vetoed cell is
    // painted.
    EXPECT_TRUE(PixelIs(px, 75, 15, kBlue));
}

TEST(ScrollBarPainting, PartsPaintByStateAndFallBackToTheNormalImage)
{
    UiHost host(100, 200);
    auto* list = new CVerticalLayoutUI;
    list->SetBkColor(0xFFFFFFFF);
    // Button 1 gets no image at all and the thumb no disabled one; these gaps are what the
    // fallback checks below rely on.
    list->ApplyAttribute(L"vscrollbarstyle",
                         L"button2normalimage=\"color='FF00FF00'\" button2disabledimage=\"color='FFFF0000'\" "
                         L"thumbnormalimage=\"color='FF0000FF'\" thumbhotimage=\"color='FFFFFF00'\" "
                         L"bknormalimage=\"color='FF000000'\"");
    // Ten children of 50 make 500 pixels of content in a window 200 high, which brings up the
    // vertical bar.
    for (int i = 0; i < 10; ++i)
        list->AddChild(Sized(new CControlUI, -1, 50));
    host.Attach(list);
    host.Settle();
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    // The sample points come from the bar's own rectangles, read after the layout, rather than
    // from assumed sizes.
    const RECT b2 = bar->GetButton2Rect();
    const RECT thumb = bar->GetThumbRect();
    const int thumbY = (thumb.top + thumb.bottom) / 2;

    Pixels px = host.Capture();
    EXPECT_TRUE(PixelIs(px, b2.left + 8, b2.top + 8, kGreen));
    EXPECT_TRUE(PixelIs(px, thumb.left + 8, thumbY, kBlue));
    EXPECT_TRUE(PixelIs(px, bar->GetX() + 8, bar->GetButton1Rect().top + 8, kBlack));  // no button-1 image: background

    host.MouseMove(thumb.left + 8, thumbY);  // hot thumb
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, thumb.left + 8, thumbY, kYellow));

    bar->SetEnabled(false);  // disabled: button 2 has its own image, the thumb falls back to normal
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, b2.left + 8, b2.top + 8, kRed));
    // The mouse has not moved off the thumb, so this also shows that disabled outranks hot: the
    // thumb is blue again, not yellow.
    EXPECT_TRUE(PixelIs(px, thumb.left + 8, thumbY, kBlue));
}
