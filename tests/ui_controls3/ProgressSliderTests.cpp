// Progress bars and sliders: the range kept non-empty, the fore image's fill,
// the thumb's place, presses, drags, the wheel and the ends of the track.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CProgressUI.h"
#include "ui_framework/controls/CSliderUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Colours are compared as 0xRRGGBB without an alpha byte, while the bitmaps are made with one:
// red.bmp is built from 0xFFFF0000 and matched here as 0xFF0000.
const uint32_t kRed = 0xFF0000;
const uint32_t kWhite = 0xFFFFFF;

::testing::AssertionResult RectIs(const RECT& a, int l, int t, int r, int b)
{
    // The result object carries both rectangles, so a failed check prints the actual edges beside
    // the wanted ones instead of a bare "false".
    if (a.left == l && a.top == t && a.right == r && a.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << ") instead of (" << l << "," << t << "," << r << "," << b << ")";
}

// A white window with one control from `element` at the top-left corner
// (floating at `pos`), red.bmp in the skin archive.
class OneControl {
public:
    // The same width and height go to the host and to the window markup, so client coordinates in
    // the tests match the positions written in `element`.
    OneControl(const std::wstring& element, int width = 300, int height = 200) : host(width, height)
    {
        TestArchive archive;
        archive.Add("red.bmp", MakeBmp(4, 4, {}, 0xFFFF0000));
        archive.Add("blue.bmp", MakeBmp(4, 4, {}, 0xFF0000FF));
        // The archive is handed over before Build because the markup refers to its bitmaps by file
        // name.
        host.UseArchive(archive);
        // The opaque white container is the background that the pixel counts rely on: a red pixel
        // in a capture can only come from the control's own images.
        const std::wstring markup = WindowMarkup(L"<Container bkcolor=\"#FFFFFFFF\">" + element + L"</Container>",
                                                 width, height);
        root = host.Build(markup.c_str());
        host.Settle();
    }
    template <class T>
    T* Get(const wchar_t* name)
    {
        // Tests look controls up by their "name" attribute and assert the pointer before using it.
        return host.FindAs<T>(name);
    }

    UiHost host;
    CControlUI* root = nullptr;
};

}  // namespace

// ---- Range ----------------------------------------------------------------------

TEST(ProgressRange, SettersKeepTheRangeNonEmptyAndTheValueInside)
{
    // Each case starts from a fresh bar and lists the arguments first, then the range and value
    // that must result. The order of the setters matters: the maximum is corrected against a
    // minimum that is already in place, and the value is then clamped to the corrected range. With
    // 10, 5, 0 the maximum 5 becomes 11, one above the minimum, and the value 0 becomes 10.
    struct Case {
        const char* what;
        int min, max, value;  // applied in this order
        int wantMin, wantMax, wantValue;
    };
    // One above the minimum is the rule for a maximum that is too small, except where it would
    // overflow: for a minimum of INT_MAX there is no larger int, so both ends are INT_MAX and the
    // range is empty. One below that, the rule still fits and gives INT_MAX.
    const Case cases[] = {
        {"ordinary", 0, 100, 40, 0, 100, 40},
        {"min equal to max", 50, 50, 50, 50, 51, 50},
        {"max below min", 10, 5, 0, 10, 11, 10},
        {"value above max", 0, 100, 250, 0, 100, 100},
        {"value below min", -20, 20, -90, -20, 20, -20},
        {"extreme ints", INT_MIN, INT_MAX, 0, INT_MIN, INT_MAX, 0},
        {"min at INT_MAX: the max cannot pass it and stays", INT_MAX, 0, 0, INT_MAX, INT_MAX, INT_MAX},
        {"min one below INT_MAX", INT_MAX - 1, INT_MAX - 1, 5, INT_MAX - 1, INT_MAX, INT_MAX - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProgressUI bar;
        bar.SetMinValue(c.min);
        bar.SetMaxValue(c.max);
        bar.SetValue(c.value);
        EXPECT_EQ(c.wantMin, bar.GetMinValue());
        EXPECT_EQ(c.wantMax, bar.GetMaxValue());
        EXPECT_EQ(c.wantValue, bar.GetValue());
    }
    // Lowering the maximum below the value takes the value along.
    CProgressUI bar;
    // No range is set here, so 80 has to fit the default one.
    bar.SetValue(80);
    bar.SetMaxValue(30);
    EXPECT_EQ(30, bar.GetValue());
}

TEST(ProgressRange, MinEqualToMaxFromMarkupPaintsAndPlacesTheThumbWithoutDividingByZero)
{
    // Both controls have min equal to max in the markup, so the correction to min + 1 must also
    // work when the values come in as attributes. The bar then runs from 7 to 8 and the fraction
    // is divided by 1, not 0.
    OneControl ui(L"<Progress name=\"p\" float=\"true\" pos=\"0,0,100,12\" min=\"7\" max=\"7\" value=\"7\" "
                  L"foreimage=\"file='red.bmp'\"/>"
                  L"<Slider name=\"s\" float=\"true\" pos=\"0,50,110,70\" min=\"3\" max=\"3\" value=\"3\"/>");
    auto* bar = ui.Get<CProgressUI>(L"p");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(bar && slider);
    EXPECT_EQ(8, bar->GetMaxValue());
    EXPECT_EQ(4, slider->GetMaxValue());
    // The default thumb is 10 by 10. At the minimum it stands at the left edge, and across the
    // track it is centred: the track is 20 high from y = 50, so the top is 50 + (20 - 10) / 2 =
    // 55.
    EXPECT_TRUE(RectIs(slider->GetThumbRect(), 0, 55, 10, 65));
    const Pixels px = ui.host.Capture();
    EXPECT_EQ(0, px.CountNear(RECT{0, 0, 100, 12}, kRed));  // at the minimum: empty
    bar->SetValue(8);
    EXPECT_EQ(100 * 12, ui.host.Capture().CountNear(RECT{0, 0, 100, 12}, kRed));  // at the maximum: full
}

// ---- Painting ---------------------------------------------------------------------

TEST(ProgressPainting, TheForeImageFillsFromTheLeftOrFromTheBottom)
{
    // If the written dest='0,0,1,1' were honoured, the first bar would show at most one red pixel.
    // The second bar has a minimum other than 0, so its fill has to be (130 - 100) / (200 - 100) =
    // 30 %, not 130 / 200.
    OneControl ui(L"<Progress name=\"h\" float=\"true\" pos=\"0,0,200,12\" value=\"25\" "
                  L"foreimage=\"file='red.bmp' dest='0,0,1,1'\"/>"
                  L"<Progress name=\"v\" float=\"true\" pos=\"250,0,262,100\" hor=\"false\" min=\"100\" max=\"200\" "
                  L"value=\"130\" foreimage=\"file='red.bmp'\"/>");
    Pixels px = ui.host.Capture();
    // 25 % of 200 pixels, the description's own "dest" replaced.
    EXPECT_EQ(50 * 12, px.CountNear(RECT{0, 0, 200, 12}, kRed));
    // 50 filled columns are x = 0 to 49, so the edge lies between 49 and 50.
    EXPECT_TRUE(px.IsNear(49, 6, kRed));
    EXPECT_TRUE(px.IsNear(50, 6, kWhite));
    // 30 % from the bottom of 100 pixels.
    EXPECT_EQ(30 * 12, px.CountNear(RECT{250, 0, 262, 100}, kRed));
    // 30 rows counted up from the bottom are y = 70 to 99, which makes 70 the topmost red row.
    EXPECT_TRUE(px.IsNear(255, 70, kRed));
    EXPECT_TRUE(px.IsNear(255, 69, kWhite));
}

TEST(SliderPainting, TheThumbImageFollowsTheValueAndTheState)
{
    // The thumb can travel the track's width less its own, 110 - 10 = 100 pixels, so over the
    // default range of 0 to 100 one pixel is one unit and the value 50 puts its left edge at 50.
    OneControl ui(L"<Slider name=\"s\" float=\"true\" pos=\"0,0,110,20\" value=\"50\" thumbsize=\"10,20\" "
                  L"thumbimage=\"file='red.bmp'\" thumbpushedimage=\"file='blue.bmp'\"/>");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(RectIs(slider->GetThumbRect(), 50, 0, 60, 20));
    Pixels px = ui.host.Capture();
    // The count over the whole track equals the count inside the thumb's rectangle, which proves
    // that no red is painted elsewhere.
    EXPECT_EQ(10 * 20, px.CountNear(RECT{0, 0, 110, 20}, kRed));
    EXPECT_EQ(10 * 20, px.CountNear(RECT{50, 0, 60, 20}, kRed));

    // The press is at the thumb's centre, 55 - 5 = 50, so the value and the rectangle stay and
    // only the image changes. The capture has to come before the release, while the pressed state
    // still holds.
    ui.host.LeftDown(55, 10);  // pressed: the pushed image
    px = ui.host.Capture();
    EXPECT_EQ(10 * 20, px.CountNear(RECT{50, 0, 60, 20}, 0x0000FF));
    ui.host.LeftUp(55, 10);
}

// ---- Geometry and input ---------------------------------------------------------

TEST(SliderInput, AClickAtTheMiddleGivesTheMiddleValueAndTheEndsClamp)
{
    // The track does not start at 0, so a position that forgot to subtract the left edge would
    // show up in the values.
    OneControl ui(L"<Slider name=\"s\" float=\"true\" pos=\"20,10,130,30\"/>");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(slider);
    struct Case {
        int x;
        int want;
    };
    // L = 20, R = 130, thumb 10: the ends are within 5 pixels of either edge.
    const Case cases[] = {{75, 50}, {20, 0}, {25, 0}, {26, 1}, {124, 99}, {125, 100}, {129, 100}, {40, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Clearing makes the count below belong to one click. Neighbouring cases such as 20 and 25
        // both end at 0, so a click reports even when it leaves the value as it was.
        ui.host.Recorder().Clear();
        ui.host.Click(c.x, 20);
        EXPECT_EQ(c.want, slider->GetValue());
        ASSERT_EQ(1, ui.host.Recorder().Count(L"valuechanged", slider));
        // The release must take the pressed bit away again, or later moves would go on dragging.
        EXPECT_EQ(0u, slider->GetThumbState() & CSliderUI::ThumbPressed);
    }
}

TEST(SliderInput, AVerticalSliderCountsFromTheBottom)
{
    // The axis is turned over: the value is the bottom edge less half the thumb less y, so 110 - 5
    // - 85 = 20. At y = 108 this is -3 and at y = 2 it is 103, clamped to 0 and 100.
    OneControl ui(L"<Slider name=\"s\" float=\"true\" pos=\"0,0,20,110\" hor=\"false\" value=\"100\"/>");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(RectIs(slider->GetThumbRect(), 5, 0, 15, 10));
    const std::pair<int, int> cases[] = {{55, 50}, {108, 0}, {2, 100}, {85, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ui.host.Click(10, c.first);
        EXPECT_EQ(c.second, slider->GetValue());
    }
    // The lowest value puts the thumb against the bottom edge, with its top at 110 - 10 = 100.
    slider->SetValue(0);
    EXPECT_TRUE(RectIs(slider->GetThumbRect(), 5, 100, 15, 110));
}

TEST(SliderInput, ThumbDragFollowsTheMouseAndReportsOnReleaseOrEveryStepWhenImmediate)
{
    // A new window for each mode also gives a new recorder, so the counts start from zero. Values
    // during the drag are the same in both modes; only the number of notifications differs.
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "imm" : "not imm");
        OneControl ui(std::wstring(L"<Slider name=\"s\" float=\"true\" pos=\"0,0,110,20\" imm=\"") +
                      (immediate ? L"true" : L"false") + L"\"/>");
        auto* slider = ui.Get<CSliderUI>(L"s");
        ASSERT_TRUE(slider);
        ui.host.MouseMove(5, 10);
        // x = 5 is the centre of the thumb at 0, so the press leaves the value at 0.
        ui.host.LeftDown(5, 10);  // on the thumb at 0
        EXPECT_EQ(0, slider->GetValue());
        EXPECT_EQ(0, ui.host.Recorder().Count(L"valuechanged"));  // a press reports nothing
        // The thumb's centre follows the mouse, so x = 35 gives 35 - 5 = 30.
        ui.host.MouseMove(35, 10, MK_LBUTTON);
        EXPECT_EQ(30, slider->GetValue());
        ui.host.MouseMove(65, 10, MK_LBUTTON);
        EXPECT_EQ(60, slider->GetValue());
        // x = 250 lies outside the slider, which ends at 110: once pressed, it goes on receiving
        // moves beyond its own rectangle.
        ui.host.MouseMove(250, 10, MK_LBUTTON);  // beyond the end: the maximum
        EXPECT_EQ(100, slider->GetValue());
        ui.host.MouseMove(-40, 10, MK_LBUTTON);  // before the start: the minimum
        EXPECT_EQ(0, slider->GetValue());
        // Four moves so far: one report for each when immediate, none otherwise.
        EXPECT_EQ(immediate ? 4 : 0, ui.host.Recorder().Count(L"valuechanged"));
        ui.host.MouseMove(85, 10, MK_LBUTTON);
        ui.host.LeftUp(85, 10);
        EXPECT_EQ(80, slider->GetValue());
        // Immediate mode adds one report for the move to 85 and one more for the release, 4 + 2 =
        // 6. Otherwise the release gives the only one.
        EXPECT_EQ(immediate ? 6 : 1, ui.host.Recorder().Count(L"valuechanged"));
        // Without a press, moving changes nothing.
        ui.host.MouseMove(20, 10);
        // A drag still in progress would have made this 20 - 5 = 15.
        EXPECT_EQ(80, slider->GetValue());
    }
}

TEST(SliderInput, TheWheelStepsAndReportsEvenWhenTheValueStaysAtAnEnd)
{
    // The wheel moves by the "step" attribute. The counts in this test are cumulative, since the
    // recorder is not cleared between turns.
    OneControl ui(L"<Slider name=\"s\" float=\"true\" pos=\"0,0,110,20\" value=\"100\" step=\"7\"/>");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(slider);
    ui.host.Wheel(50, 10, WHEEL_DELTA);  // up at the maximum
    EXPECT_EQ(100, slider->GetValue());
    EXPECT_EQ(1, ui.host.Recorder().Count(L"valuechanged", slider));
    ui.host.Wheel(50, 10, -WHEEL_DELTA);
    EXPECT_EQ(93, slider->GetValue());
    EXPECT_EQ(2, ui.host.Recorder().Count(L"valuechanged", slider));
    // Setting the value from code reports nothing: the count rises only from 2 to 3 over this call
    // and the wheel turn after it. The turn itself goes to 3 - 7 = -4 and is clamped to 0.
    slider->SetValue(3);
    ui.host.Wheel(50, 10, -WHEEL_DELTA);  // down past the minimum clamps
    EXPECT_EQ(0, slider->GetValue());
    EXPECT_EQ(3, ui.host.Recorder().Count(L"valuechanged", slider));
}

TEST(SliderInput, TheWheelAtEitherEndOfTheIntRangeStaysThere)
{
    OneControl ui(L"<Slider name=\"s\" float=\"true\" pos=\"0,0,110,20\" step=\"10\"/>"
                  L"<Progress name=\"p\" float=\"true\" pos=\"0,30,100,42\" foreimage=\"file='red.bmp'\"/>");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(slider);
    // This range spans 4294967295 steps, more than an int can hold, so both the wheel step and the
    // thumb's place must be worked out without int overflow.
    slider->SetMinValue(INT_MIN);
    slider->SetMaxValue(INT_MAX);
    struct Case {
        int value;
        int delta;
    };
    // Two cases start at an end and two start 3 away from it, closer than the step of 10. A plain
    // int addition to INT_MAX - 3 would overflow instead of stopping at the end.
    for (const Case c : {Case{INT_MAX, WHEEL_DELTA}, Case{INT_MAX - 3, WHEEL_DELTA}, Case{INT_MIN, -WHEEL_DELTA},
                         Case{INT_MIN + 3, -WHEEL_DELTA}}) {
        SCOPED_TRACE(c.value);
        slider->SetValue(c.value);
        ui.host.Wheel(50, 10, c.delta);
        EXPECT_EQ(c.delta > 0 ? INT_MAX : INT_MIN, slider->GetValue());
        // The thumb's right edge is 110 at the maximum and 0 + 10 at the minimum.
        EXPECT_EQ(c.delta > 0 ? 110 : 10, slider->GetThumbRect().right);
    }
    // A bar whose minimum is INT_MAX paints without dividing by its empty range.
    auto* bar = ui.Get<CProgressUI>(L"p");
    ASSERT_TRUE(bar);
    // Raising the minimum pushes the maximum up to INT_MAX as well, so the two may be equal here
    // and the check below allows that.
    bar->SetMinValue(INT_MAX);
    EXPECT_GE(bar->GetMaxValue(), bar->GetMinValue());
    EXPECT_EQ(0, ui.host.Capture().CountNear(RECT{0, 30, 100, 42}, kRed));
}

TEST(SliderInput, ADisabledSliderIgnoresPressesAndDropsItsHotAndPressedState)
{
    OneControl ui(L"<Slider name=\"s\" float=\"true\" pos=\"0,0,110,20\" value=\"20\"/>");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(slider);
    // The value 20 has the thumb at 20 to 30. The press at 60 sets 60 - 5 = 55 and brings the
    // thumb under the pointer.
    ui.host.MouseMove(60, 10);
    ui.host.LeftDown(60, 10);
    EXPECT_EQ(CSliderUI::ThumbHot | CSliderUI::ThumbPressed, slider->GetThumbState());
    // Disabling in the middle of a press has to end the drag at once, because the release that
    // follows is ignored and could not clear the state.
    slider->SetEnabled(false);
    EXPECT_EQ(0u, slider->GetThumbState());
    EXPECT_EQ(0u, slider->GetBehaviourFlags());
    ui.host.LeftUp(60, 10);
    // If this click were accepted, the value would become 100 - 5 = 95.
    ui.host.Click(100, 10);
    EXPECT_EQ(55, slider->GetValue());  // the value the press had set before the slider was disabled
    // The press changed the value but reported nothing, and the release that would have reported
    // it came after the disabling.
    EXPECT_EQ(0, ui.host.Recorder().Count(L"valuechanged"));
    slider->SetEnabled(true);
    EXPECT_EQ(3u, slider->GetBehaviourFlags());
}

TEST(ProgressMarkup, TagWordsMakeTheControlsAndTheirAttributesApply)
{
    OneControl ui(L"<Progress name=\"p\" float=\"true\" pos=\"0,0,50,10\"/>"
                  L"<Slider name=\"s\" float=\"true\" pos=\"0,20,50,30\" thumbsize=\"6,8\" step=\"4\" imm=\"true\"/>");
    auto* bar = ui.Get<CProgressUI>(L"p");
    auto* slider = ui.Get<CSliderUI>(L"s");
    ASSERT_TRUE(bar && slider);
    EXPECT_STREQ(L"Progress", bar->GetClassTag());
    EXPECT_STREQ(L"Slider", slider->GetClassTag());
    // The relation goes one way: a slider can also be asked for as a progress bar, but a plain bar
    // does not answer as a slider.
    EXPECT_EQ(nullptr, bar->QueryInterfaceByName(L"Slider"));
    EXPECT_NE(nullptr, slider->QueryInterfaceByName(L"Progress"));
    EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_SINGLELINE), bar->GetTextStyle());
    // A fresh bar is used because the one from the markup takes its height from "pos", which would
    // hide the default of 12.
    EXPECT_EQ(12, CProgressUI().GetFixedHeight());
    EXPECT_EQ(6, slider->GetThumbSize().cx);
    EXPECT_EQ(8, slider->GetThumbSize().cy);
    EXPECT_EQ(4, slider->GetStep());
    EXPECT_TRUE(slider->IsImmediate());
}
