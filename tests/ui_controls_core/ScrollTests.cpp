// Scroll bars and container scrolling: the bar's part geometry and position
// snapping, its notifications, presses, repeats and drags; the container's
// steps, wheel and keys, FitScrollBars and floating children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_controls_core/TestControls.h"
#include "tests/ui_harness/UiHarness.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

::testing::AssertionResult RectIs(const RECT& a, int l, int t, int r, int b)
{
    // Edges are compared one by one because RECT has no comparison of its own; on a mismatch the
    // message gives the actual rectangle first, then the expected one.
    if (a.left == l && a.top == t && a.right == r && a.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << ") instead of (" << l << "," << t << "," << r << "," << b << ")";
}

// Integer halves are enough to hit a part: the thumb {0, 44, 16, 156} gives the point (8, 100).
POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// Hands the event straight to the bar, past the window's own routing. A Timer event sent this way
// arrives whether or not a timer is running, so tests count repeat ticks exactly instead of
// waiting for them.
void SendBarEvent(CControlUI* bar, TUiEventType type, POINT pt = {}, WPARAM wParam = 0)
{
    TUiEvent event;
    event.Type = type;
    event.pSender = bar;
    event.ptMouse = pt;
    event.wParam = wParam;
    bar->DispatchEvent(event);
}

// A vertical layout of `count` children `height` pixels high with a vertical
// scroll bar, as the root of `host`.
CVerticalLayoutUI* ScrollingList(UiHost& host, int count, int height, const wchar_t* barStyle = nullptr)
{
    auto* list = new CVerticalLayoutUI;
    // This has to come before barStyle is applied, because the style goes to the bar through
    // GetVerticalScrollBar().
    list->ApplyAttribute(L"vscrollbar", L"true");
    if (barStyle)
        list->GetVerticalScrollBar()->ApplyAttributeList(barStyle);
    for (int i = 0; i < count; ++i) {
        auto* item = new CControlUI;
        item->SetFixedHeight(height);
        item->SetTag(static_cast<UINT_PTR>(i));
        list->AddChild(item);
    }
    host.Attach(list);
    // Only a settled layout gives the bar its range: 10 children of 50 in a 200 high host make 500
    // - 200 = 300.
    host.Settle();
    return list;
}

}  // namespace

// ---- The bar itself ---------------------------------------------------------------

TEST(ScrollBarGeometry, PartsFollowTheLengthRangeAndPosition)
{
    struct Case {
        const char* what;
        bool horizontal;
        RECT bar;
        bool buttons;
        int range;
        int position;
        RECT button1, button2, thumb;
    };
    // With buttons, a 200 long bar has a track of 200 - 2 * 16 = 168. Range 100 gives a thumb of
    // 168 * 200 / (200 + 100) = 112 and a travel of 168 - 112 = 56, so position 50 starts it at 16
    // + 28 = 44. Range 10000 would give a thumb of 3, which is raised to 16; the travel is then
    // 152 and position 5000 lands at 16 + 76 = 92. A track of 16 or less shows no thumb.
    const Case cases[] = {
        {"too short for a thumb", false, {0, 0, 16, 30}, true, 100, 0, {0, 0, 16, 15}, {0, 15, 16, 30}, {0, 0, 0, 0}},
        {"track as long as a button", false, {0, 0, 16, 48}, true, 100, 0, {0, 0, 16, 16}, {0, 32, 16, 48}, {0, 0, 0, 0}},
        {"at the top", false, {0, 0, 16, 200}, true, 100, 0, {0, 0, 16, 16}, {0, 184, 16, 200}, {0, 16, 16, 128}},
        {"half way", false, {0, 0, 16, 200}, true, 100, 50, {0, 0, 16, 16}, {0, 184, 16, 200}, {0, 44, 16, 156}},
        {"at the end", false, {0, 0, 16, 200}, true, 100, 100, {0, 0, 16, 16}, {0, 184, 16, 200}, {0, 72, 16, 184}},
        {"no range", false, {0, 0, 16, 200}, true, 0, 0, {0, 0, 16, 16}, {0, 184, 16, 200}, {0, 16, 16, 184}},
        {"long content: thumb at least s", false, {0, 0, 16, 200}, true, 10000, 5000, {0, 0, 16, 16},
         {0, 184, 16, 200}, {0, 92, 16, 108}},
        {"without buttons", false, {0, 0, 16, 200}, false, 100, 0, {0, 0, 0, 0}, {0, 200, 0, 200}, {0, 0, 16, 133}},
        {"moved", false, {10, 20, 26, 220}, true, 100, 0, {10, 20, 26, 36}, {10, 204, 26, 220}, {10, 36, 26, 148}},
        {"horizontal", true, {0, 0, 200, 16}, true, 100, 50, {0, 0, 16, 16}, {184, 0, 200, 16}, {44, 0, 156, 16}},
        {"horizontal, short", true, {0, 0, 30, 16}, true, 100, 0, {0, 0, 15, 16}, {15, 0, 30, 16}, {0, 0, 0, 0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        CScrollBarUI bar;
        bar.SetHorizontal(tc.horizontal);
        bar.SetShowButton1(tc.buttons);
        bar.SetShowButton2(tc.buttons);
        bar.SetRange(tc.range);
        // The range is set first because a position is held to the range in force: with range 0,
        // any position becomes 0.
        bar.SetScrollPosition(tc.position, false);
        // The bounds come last, so the rectangles below are read with every setting in place.
        bar.SetBounds(tc.bar, false);
        EXPECT_TRUE(RectIs(bar.GetButton1Rect(), tc.button1.left, tc.button1.top, tc.button1.right,
                           tc.button1.bottom));
        EXPECT_TRUE(RectIs(bar.GetButton2Rect(), tc.button2.left, tc.button2.top, tc.button2.right,
                           tc.button2.bottom));
        EXPECT_TRUE(RectIs(bar.GetThumbRect(), tc.thumb.left, tc.thumb.top, tc.thumb.right, tc.thumb.bottom));
    }
}

TEST(ScrollBarPosition, PositionsSnapToTheUnitAndStayInRange)
{
    struct Case {
        int unit;
        int range;
        int asked;
        int expected;
    };
    // The remainder over the unit decides: at half the unit or more the position goes up, below
    // that down. With unit 10, 14 leaves 4 and becomes 10, while 15 leaves 5 and becomes 20. The
    // range need not be a multiple of the unit: 96 would round to 100 but is held at 95, so the
    // end can still be reached.
    const Case cases[] = {
        {10, 95, 14, 10}, {10, 95, 15, 20}, {10, 95, 94, 90}, {10, 95, 96, 95}, {10, 95, 200, 95},
        {10, 95, -5, 0},  {1, 95, 37, 37},  {1, 0, 37, 0},    {4, 100, 5, 4},   {4, 100, 6, 8},
        {3, 100, 4, 6},  // with an odd unit the integer half is 1: a remainder of 1 already rounds up
    };
    for (const Case& tc : cases) {
        CScrollBarUI bar;
        bar.SetScrollUnit(tc.unit);
        bar.SetRange(tc.range);
        bar.SetScrollPosition(tc.asked, false);
        EXPECT_EQ(tc.expected, bar.GetScrollPosition())
            << "unit " << tc.unit << " range " << tc.range << " asked " << tc.asked;
    }
    CScrollBarUI bar;
    // No range was set here, so this relies on a new bar's range letting the position reach at
    // least 50; otherwise the check after SetRange would fail.
    bar.SetScrollPosition(80, false);
    bar.SetRange(50);  // lowers the position with the range
    EXPECT_EQ(50, bar.GetScrollPosition());
}

TEST(ScrollBarPosition, AChangeSendsOneQueuedScrollNotification)
{
    UiHost host;
    auto* bar = new CScrollBarUI;
    host.Attach(bar);
    host.Settle();
    // Drops whatever attaching and the first layout recorded, so the counts below belong to the
    // position changes alone.
    host.Recorder().Clear();
    bar->SetScrollPosition(0, true);  // unchanged: nothing
    host.Pump();
    EXPECT_EQ(0, host.Recorder().Count(L"scroll"));

    bar->SetScrollPosition(30, true);
    EXPECT_EQ(0, host.Recorder().Count(L"scroll"));  // queued, not sent yet
    host.Pump();
    ASSERT_EQ(1, host.Recorder().Count(L"scroll"));
    // The notification carries the new position in wParam and leaves lParam at 0.
    EXPECT_EQ(30u, host.Recorder().Last(L"scroll")->wParam);
    EXPECT_EQ(0, host.Recorder().Last(L"scroll")->lParam);

    host.Recorder().Clear();
    // Two changes before the queue is pumped merge into one notification, and it reports the last
    // position, 45 and not 40.
    bar->SetScrollPosition(40, true);
    bar->SetScrollPosition(45, true);
    host.Pump();
    ASSERT_EQ(1, host.Recorder().Count(L"scroll"));
    EXPECT_EQ(45u, host.Recorder().Last(L"scroll")->wParam);
}

TEST(ScrollBarInput, AStandAloneBarStepsItsOwnPosition)
{
    UiHost host(100, 300);
    auto* bar = new CScrollBarUI;
    bar->SetRange(1000);
    host.Attach(bar);
    host.Settle();
    // The page step and the thumb travel further down are worked out from this height, so a wrong
    // one stops the test here.
    ASSERT_EQ(300, bar->GetHeight());

    host.LeftDown(8, Centre(bar->GetButton2Rect()).y);
    EXPECT_EQ(8, bar->GetScrollPosition());  // one line at once
    // The press itself has already moved one line. Five ticks then pass as a delay before the
    // repeat starts; the sixth and seventh move 8 each, from 8 to 24.
    for (int tick = 1; tick <= 5; ++tick)
        SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(8, bar->GetScrollPosition());  // ticks 1 to 5 wait
    SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(24, bar->GetScrollPosition());
    host.LeftUp(8, Centre(bar->GetButton2Rect()).y);
    // A tick that comes after the release must not scroll, even though it reaches the bar.
    SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(24, bar->GetScrollPosition());
    EXPECT_EQ(0u, bar->GetButton2State() & CScrollBarUI::StatePushed);

    // The track below the thumb: one page (the bar's height) at once.
    const int below = bar->GetThumbRect().bottom + 5;
    // Released without a tick in between, so exactly one page is added: 24 + 300 = 324.
    host.LeftDown(8, below);
    host.LeftUp(8, below);
    EXPECT_EQ(324, bar->GetScrollPosition());

    // A thumb drag moves by the pointer's way times range over the travel.
    const POINT grip = Centre(bar->GetThumbRect());
    host.LeftDown(8, grip.y);
    EXPECT_TRUE(bar->GetThumbState() & CScrollBarUI::StateCaptured);
    host.MouseMove(8, grip.y + 10, MK_LBUTTON);
    // What is left of the bar's length after the thumb and two 16 pixel buttons. The track is 268
    // and the thumb about 268 * 300 / 1300 = 61, which leaves a travel of about 207; 10 pixels of
    // pointer then stand for 10 * 1000 / 207 = 48 positions.
    const int travel = 300 - (bar->GetThumbRect().bottom - bar->GetThumbRect().top) - 32;
    EXPECT_EQ(10 * 1000 / travel, bar->GetDragOffset());
    // The drag offset is read straight after the move, but the position only after a tick: 324 +
    // 48 = 372.
    SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(324 + 10 * 1000 / travel, bar->GetScrollPosition());
    host.LeftUp(8, grip.y + 10);
    EXPECT_FALSE(bar->GetThumbState() & CScrollBarUI::StateCaptured);
}

TEST(ScrollBarInput, HoldingTheDownButtonOfAnOwnedBarScrollsItsContainerLineByLine)
{
    UiHost host(200, 200);
    // The unit of 30 replaces the step that depends on the font, so the offsets are the same
    // whatever font the machine has.
    CVerticalLayoutUI* list = ScrollingList(host, 10, 50, L"scrollunit=\"30\"");
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    // Ten items of 50 in a 200 high view leave 300 to scroll, so the three steps of 30 below never
    // meet the end.
    ASSERT_EQ(300, bar->GetRange());
    const POINT down = Centre(bar->GetButton2Rect());

    host.LeftDown(down.x, down.y);
    // The offset is read from the list, not the bar: a press on an owned bar has to move its
    // container.
    EXPECT_EQ(30, list->GetScrollOffset().cy);
    for (int tick = 1; tick <= 5; ++tick)
        SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(30, list->GetScrollOffset().cy);
    // The sixth tick is the first to repeat, just as with a bar that stands alone; from there each
    // tick adds one line of 30.
    SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(60, list->GetScrollOffset().cy);
    SendBarEvent(bar, TUiEventType::Timer, {}, CScrollBarUI::RepeatTimerId);
    EXPECT_EQ(90, list->GetScrollOffset().cy);
    host.LeftUp(down.x, down.y);
    // The bar handed the focus to its owner.
    EXPECT_EQ(list, host.Manager().GetFocusControl());
}

// A list taken out with keep while a part of its bar is held ends the press there:
// the window forgot the bar as its pressed control (and its repeat timer), so no
// release would ever reach it. Put back, no part is left pressed, nothing repeats,
// and a pointer moving over the bar drags nothing.
TEST(ScrollBarInput, AListTakenOutWithKeepWhileItsBarIsHeldEndsThePress)
{
    enum Part { DownButton, Thumb };
    for (Part part : {DownButton, Thumb}) {
        SCOPED_TRACE(part == DownButton ? "down button" : "thumb");
        UiHost host(200, 200);
        auto* stage = new CVerticalLayoutUI;
        auto* list = new CVerticalLayoutUI;
        list->ApplyAttribute(L"vscrollbar", L"true");
        for (int i = 0; i < 10; ++i) {
            auto* item = new CControlUI;
            item->SetFixedHeight(50);
            list->AddChild(item);
        }
        // The list sits in a stage and is not the root itself, so that it can be taken out while
        // the window keeps its tree.
        stage->AddChild(list);
        host.Attach(stage);
        host.Settle();
        CScrollBarUI* bar = list->GetVerticalScrollBar();
        ASSERT_TRUE(bar->IsVisible());
        const POINT at = Centre(part == DownButton ? bar->GetButton2Rect() : bar->GetThumbRect());
        host.LeftDown(at.x, at.y);
        // Only one of the two parts is pressed in each round, so their states are joined and one
        // check serves both.
        ASSERT_TRUE((bar->GetButton2State() | bar->GetThumbState()) & CScrollBarUI::StatePushed);

        // The second argument keeps the list alive. The same list and the same bar go back in on
        // the next line, and the bar pointer is used again afterwards.
        ASSERT_TRUE(stage->RemoveChild(list, true));
        ASSERT_TRUE(stage->AddChild(list));
        host.Settle();
        const UINT held = CScrollBarUI::StatePushed | CScrollBarUI::StateCaptured;
        EXPECT_EQ(0u, bar->GetButton1State() & held);
        EXPECT_EQ(0u, bar->GetButton2State() & held);
        EXPECT_EQ(0u, bar->GetThumbState() & held);
        // False means there was no repeat timer left to step for this bar.
        EXPECT_FALSE(host.StepTimer(bar, CScrollBarUI::RepeatTimerId));
        // Taken here instead of expecting 0, because in the down button round the press has
        // already scrolled the list by a line.
        const int offset = list->GetScrollOffset().cy;
        // MK_LBUTTON says that the button is still down, so a bar that still believed itself held
        // would start to drag here.
        host.MouseMove(at.x, at.y + 40, MK_LBUTTON);
        host.LeftUp(at.x, at.y + 40);
        EXPECT_EQ(offset, list->GetScrollOffset().cy);
        EXPECT_EQ(0, bar->GetDragOffset());
    }
}

TEST(ScrollBarInput, ADisabledBarIgnoresPresses)
{
    UiHost host(200, 200);
    CVerticalLayoutUI* list = ScrollingList(host, 10, 50);
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    // Disabled after the layout, so the button keeps a real rectangle and the press below does
    // land on it.
    bar->SetEnabled(false);
    const POINT down = Centre(bar->GetButton2Rect());
    host.LeftDown(down.x, down.y);
    host.LeftUp(down.x, down.y);
    EXPECT_EQ(0, list->GetScrollOffset().cy);
    // The state is compared as a whole, so no other bit may be set either, not just StatePushed.
    EXPECT_EQ(0u, bar->GetButton2State());
}

// ---- Container scrolling -----------------------------------------------------------

TEST(ContainerScrolling, LineStepIsTheFontHeightPlusEightOrTheBarsUnit)
{
    UiHost host(200, 200);
    CVerticalLayoutUI* list = ScrollingList(host, 20, 50);
    TUiFont* font = host.Manager().GetDefaultFontEntry();
    ASSERT_NE(nullptr, font);
    // The expected step is built from this height; a font entry that was never measured would
    // reduce the check to the bare 8.
    ASSERT_GT(font->tm.tmHeight, 0);
    list->ScrollLineDown();
    EXPECT_EQ(font->tm.tmHeight + 8, list->GetScrollOffset().cy);
    list->ScrollLineUp();
    EXPECT_EQ(0, list->GetScrollOffset().cy);
    list->ScrollLineUp();  // clamped at 0
    EXPECT_EQ(0, list->GetScrollOffset().cy);

    // A unit set on the bar replaces the step taken from the font. The offset is back at 0 here,
    // so one line down gives exactly 30.
    list->GetVerticalScrollBar()->SetScrollUnit(30);
    list->ScrollLineDown();
    EXPECT_EQ(30, list->GetScrollOffset().cy);
}

TEST(ContainerScrolling, PagesAndEndsMoveTheChildrenByExactlyThePositionChange)
{
    UiHost host(200, 200);
    CVerticalLayoutUI* list = ScrollingList(host, 20, 50);  // 1000 high in 200
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    // Twenty items of 50 are 1000 high, less the 200 of the view. Every offset below follows from
    // this range.
    ASSERT_EQ(800, bar->GetRange());
    CControlUI* first = list->GetChildAt(0);
    ASSERT_EQ(0, first->GetY());

    // A page is the height of the view, 200, and the children move up by the same amount.
    list->ScrollPageDown();
    EXPECT_EQ(200, list->GetScrollOffset().cy);
    EXPECT_EQ(-200, first->GetY());
    list->ScrollToBottom();
    EXPECT_EQ(800, bar->GetScrollPosition());
    EXPECT_EQ(-800, first->GetY());
    // The last item starts at 19 * 50 - 800 = 150, so its lower edge meets the view's at 200.
    EXPECT_EQ(150, list->GetChildAt(19)->GetY());
    list->ScrollPageUp();
    EXPECT_EQ(600, list->GetScrollOffset().cy);
    list->ScrollToTop();
    EXPECT_EQ(0, first->GetY());
    // A fresh layout keeps the children where the offset puts them.
    list->ScrollToBottom();
    list->MarkLayoutDirty();
    host.Settle();
    EXPECT_EQ(-800, first->GetY());
}

TEST(ContainerScrolling, WheelAndKeysScrollTheFocusedContainer)
{
    UiHost host(200, 200);
    CVerticalLayoutUI* list = ScrollingList(host, 20, 50, L"scrollunit=\"25\"");
    // The wheel is tried before the list takes the focus, the keys after it. One notch moves one
    // line, here 25.
    host.Wheel(50, 50, -WHEEL_DELTA);  // towards the user: down
    EXPECT_EQ(25, list->GetScrollOffset().cy);
    host.Wheel(50, 50, WHEEL_DELTA);
    EXPECT_EQ(0, list->GetScrollOffset().cy);

    list->TakeFocus();
    ASSERT_EQ(list, host.Manager().GetFocusControl());
    // Each offset builds on the step before: 0 + 200, + 25, the end at 800, - 25, - 200, then back
    // to 0. All are multiples of the unit 25, so snapping changes none of them.
    const struct {
        WORD key;
        int offset;
    } steps[] = {{VK_NEXT, 200}, {VK_DOWN, 225}, {VK_END, 800}, {VK_UP, 775}, {VK_PRIOR, 575}, {VK_HOME, 0}};
    for (const auto& step : steps) {
        host.KeyDown(step.key);
        EXPECT_EQ(step.offset, list->GetScrollOffset().cy) << "key " << step.key;
    }
    host.KeyDown(VK_RIGHT);  // not a scroll key
    EXPECT_EQ(0, list->GetScrollOffset().cy);
}

TEST(ContainerScrolling, FloatingChildrenStayWhenTheContentScrolls)
{
    UiHost host(200, 200);
    auto* list = new CVerticalLayoutUI;
    list->ApplyAttribute(L"vscrollbar", L"true");
    auto* badge = new CControlUI;
    badge->ApplyAttribute(L"float", L"true");
    badge->ApplyAttribute(L"pos", L"10,10,40,30");
    // The badge goes in first and so is child 0, which makes child 1 the first item that scrolls.
    list->AddChild(badge);
    for (int i = 0; i < 10; ++i)
        list->AddChild(Sized(new CControlUI, -1, 50));
    host.Attach(list);
    host.Settle();
    ASSERT_TRUE(RectIs(badge->GetBounds(), 10, 10, 40, 30));
    list->ScrollPageDown();
    EXPECT_TRUE(RectIs(badge->GetBounds(), 10, 10, 40, 30));
    // The first item moved from 0 to -200, so the floating badge before it takes up no room in the
    // column.
    EXPECT_EQ(-200, list->GetChildAt(1)->GetY());
    // Scrolling and layout place children separately, so the badge is checked again after a fresh
    // layout at a scrolled offset.
    list->MarkLayoutDirty();
    host.Settle();
    EXPECT_TRUE(RectIs(badge->GetBounds(), 10, 10, 40, 30));
}

// A control that takes the keyboard by Tab or Shift+Tab is scrolled into view in every
// scrolling container around it: here stops in a scrolling box inside a scrolling
// list, and stops of the list after that box, walked both ways.
TEST(ContainerScrolling, TabScrollsTheStopIntoViewInEveryContainerAroundIt)
{
    UiHost host(200, 100);
    auto* outer = new CVerticalLayoutUI;
    // The inset leaves 100 - 10 = 90 of the height, while the head, the box and three stops need
    // 10 + 70 + 90 = 170, so the outer list must scroll.
    outer->ApplyAttributeList(L"vscrollbar=\"true\" inset=\"0,5,0,5\"");
    auto* inner = new CVerticalLayoutUI;
    // The box is 70 high and gets five stops of 30, 150 in all, so it scrolls on its own as well.
    inner->ApplyAttributeList(L"vscrollbar=\"true\" height=\"70\"");
    outer->AddChild(new CControlUI);  // a head 10 high before the box
    outer->GetChildAt(0)->SetFixedHeight(10);
    outer->AddChild(inner);
    std::vector<CControlUI*> stops;
    for (int i = 0; i < 8; ++i) {
        auto* stop = new TabStopControl;
        stop->SetFixedHeight(30);
        stop->SetName((L"stop" + std::to_wstring(i)).c_str());
        (i < 5 ? inner : outer)->AddChild(stop);
        // Stops 0 to 4 are in the box and 5 to 7 follow it in the list, so the order of this
        // vector is also the Tab order.
        stops.push_back(stop);
    }
    host.Attach(outer);
    host.Settle();
    // Starts with nothing focused, so that the first Tab has to land on stop 0.
    host.Manager().SetFocusControl(nullptr);
    ASSERT_TRUE(outer->GetVerticalScrollBar()->IsVisible());
    ASSERT_TRUE(inner->GetVerticalScrollBar()->IsVisible());

    // The part of each scrolling container around the control that shows, the
    // rectangle less the inset and the bar, must hold it.
    for (const bool back : {false, true}) {
        for (size_t i = 0; i < stops.size(); ++i) {
            // Forwards this is stop i, backwards stop 7 - i; the first Shift+Tab, at i = 1,
            // therefore goes from stop 7 to stop 6.
            CControlUI* expected = stops[back ? stops.size() - 1 - i : i];
            if (back && i == 0)
                continue;  // the walk back starts from the last stop
            host.Key(VK_TAB, back ? ModShift : ModNone);
            // Lets pending layout finish before the rectangles are compared with the visible
            // areas.
            host.Settle();
            ASSERT_EQ(host.Manager().GetFocusControl(), expected) << (back ? "Shift+Tab " : "Tab ") << i;
            EXPECT_TRUE(InViewOfItsScrollingBoxes(expected)) << (back ? "Shift+Tab to " : "Tab to ") << i;
        }
    }
}

TEST(ContainerScrolling, ContentThatFitsAgainHidesTheBarAndResetsIt)
{
    UiHost host(200, 200);
    CVerticalLayoutUI* list = ScrollingList(host, 10, 50);
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    list->ScrollToBottom();
    ASSERT_EQ(300, bar->GetScrollPosition());
    // Takes items from the end, so the first three stay: 150 high in a view of 200, which needs no
    // bar.
    while (list->GetChildCount() > 3)
        list->RemoveChildAt(list->GetChildCount() - 1);
    host.Settle();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, bar->GetScrollPosition());
    EXPECT_EQ(0, bar->GetRange());
    EXPECT_EQ(0, list->GetChildAt(0)->GetY());
    EXPECT_EQ(200, list->GetChildAt(0)->GetWidth());  // the bar's strip is given back

    for (int i = 0; i < 5; ++i)
        list->AddChild(Sized(new CControlUI, -1, 50));
    host.Settle();
    EXPECT_TRUE(bar->IsVisible());
    // Eight items of 50 are 400 high, 200 more than the view. The bar is back and takes its 16
    // pixels from the width again, 200 - 16 = 184.
    EXPECT_EQ(200, bar->GetRange());
    EXPECT_EQ(184, list->GetChildAt(0)->GetWidth());
    EXPECT_TRUE(RectIs(bar->GetBounds(), 184, 0, 200, 200));
}

namespace {

// A container whose layout asks FitScrollBars for scripted content sizes.
class ScriptedBox : public CContainerUI {
public:
    // Must hold at least one size before the first layout: SetBounds reads an entry without
    // checking for an empty list.
    std::vector<SIZE> required;  // one per layout; the last repeats
    int layouts = 0;

    void SetBounds(RECT rc, bool redraw) override
    {
        // Calls CControlUI's version directly, past CContainerUI, so that no ordinary child layout
        // runs and the scripted size alone drives the bars.
        CControlUI::SetBounds(rc, redraw);
        const SIZE need = required[(std::min)(static_cast<size_t>(layouts), required.size() - 1)];
        // Counted before FitScrollBars, because showing a bar there lays the box out again from
        // inside the call; that inner layout has to read the next entry.
        ++layouts;
        FitScrollBars(GetClientBounds(), need.cx, need.cy);
    }
};

}  // namespace

TEST(ContainerScrolling, TheLayoutThatShowingABarStartsDoesNotHideItAgain)
{
    UiHost host(200, 100);
    auto* box = new ScriptedBox;
    box->ConfigureScrollBars(true, false);
    box->required = {{0, 0}};
    host.Attach(box);
    host.Settle();  // the first layout hides the new bar: the content fits
    CScrollBarUI* bar = box->GetVerticalScrollBar();
    ASSERT_FALSE(bar->IsVisible());
    box->required = {{0, 150}, {0, 60}};
    // Starts the script over. Without this the next layout would read {0, 60}, which fits, and the
    // bar would never appear.
    box->layouts = 0;
    box->SetBounds(box->GetBounds(), false);  // 150 needed: the bar appears and the box lays out again
    // One layout is the call above, the other is started by the bar that appears.
    EXPECT_EQ(2, box->layouts);
    // During that second layout the content fitted (60 of 100), yet the bar stays.
    EXPECT_TRUE(bar->IsVisible());
}

TEST(ContainerScrolling, AVerticalBarAppearingNarrowsTheHorizontalOne)
{
    UiHost host(200, 100);
    auto* box = new ScriptedBox;
    box->ConfigureScrollBars(true, true);
    box->required = {{0, 0}};
    host.Attach(box);
    host.Settle();
    CScrollBarUI* vbar = box->GetVerticalScrollBar();
    CScrollBarUI* hbar = box->GetHorizontalScrollBar();
    ASSERT_FALSE(vbar->IsVisible());
    ASSERT_FALSE(hbar->IsVisible());

    // 300 wide in 200 leaves a range of 100, and the bar takes the lowest 16 pixels, from 84 to
    // 100.
    box->required = {{300, 0}};  // only wider
    box->layouts = 0;
    box->SetBounds(box->GetBounds(), false);
    ASSERT_TRUE(hbar->IsVisible());
    EXPECT_FALSE(vbar->IsVisible());
    EXPECT_EQ(100, hbar->GetRange());
    EXPECT_TRUE(RectIs(hbar->GetBounds(), 0, 84, 200, 100));

    box->required = {{300, 150}};  // now taller too
    box->layouts = 0;
    box->SetBounds(box->GetBounds(), false);
    ASSERT_TRUE(vbar->IsVisible());
    // Each bar takes 16 from the other's direction: the view is now 184 by 84, so the ranges are
    // 300 - 184 = 116 and 150 - 84 = 66.
    EXPECT_EQ(116, hbar->GetRange());
    EXPECT_TRUE(RectIs(hbar->GetBounds(), 0, 84, 184, 100));
    EXPECT_EQ(66, vbar->GetRange());
    EXPECT_TRUE(RectIs(vbar->GetBounds(), 184, 0, 200, 84));

    // Narrow content again: the horizontal bar goes, and with it its offset.
    box->SetScrollOffset(SIZE{50, 0});
    ASSERT_EQ(50, hbar->GetScrollPosition());
    // A width of 100 fits even beside the vertical bar, while 150 is still higher than the view.
    // The counter need not be reset, since a single entry serves every layout.
    box->required = {{100, 150}};
    box->SetBounds(box->GetBounds(), false);
    EXPECT_FALSE(hbar->IsVisible());
    EXPECT_EQ(0, hbar->GetScrollPosition());
    EXPECT_EQ(0, box->GetScrollOffset().cx);
    EXPECT_TRUE(vbar->IsVisible());
}
