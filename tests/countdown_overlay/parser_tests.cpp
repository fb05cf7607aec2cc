// The overlay's command line, pipe messages and placement arithmetic, without windows.
#include <gtest/gtest.h>

#include <cstdint>

#include "countdown_overlay/CountdownCommandLine.h"
#include "countdown_overlay/CountdownPipeProtocol.h"
#include "countdown_overlay/CountdownUI.h"

namespace {

// Window handles become integers so that the tables below can list them as plain numbers and a
// failed comparison prints a number.
intptr_t Handle(HWND h) { return reinterpret_cast<intptr_t>(h); }

}  // namespace

TEST(CountdownCommandLine, ReadsEveryKeyAndKeepsDefaultsForMissingOrMalformedOnes)
{
    // The argument gives remind in minutes, the expected value is in seconds: remind=2 becomes
    // 120. Any non-zero minus seen here, 2 as well as 1, switches it on. A scale that is zero,
    // negative, nan or text falls back to 1.0, while a positive one out of range is clamped to the
    // nearer limit.
    struct Case {
        const char* argument;
        intptr_t hwnd;
        float scale;
        bool minus;
        int remind;
    } cases[] = {
        {"hwnd=5&apphwnd=7&scale=1.250000&minus=1&remind=2", 5, 1.25f, true, 120},
        {"minus=2", 0, 1.0f, true, 0},
        {"remind=abc", 0, 1.0f, false, 0},
        {"", 0, 1.0f, false, 0},
        {"hwnd=9&hwnd=11", 11, 1.0f, false, 0},                // a later piece wins
        {"HWND=9&remind", 0, 1.0f, false, 0},                  // keys are case-sensitive; no "=" is skipped
        {"scale=0", 0, 1.0f, false, 0},                        // zero would collapse the window
        {"scale=abc", 0, 1.0f, false, 0},
        {"scale=-2", 0, 1.0f, false, 0},
        {"scale=nan", 0, 1.0f, false, 0},
        {"scale=0.01", 0, kMinOverlayScale, false, 0},
        {"scale=100", 0, kMaxOverlayScale, false, 0},
        {"remind=99999999999", 0, 1.0f, false, INT_MAX / 60 * 60},  // no overflow
        {"\"hwnd=3&minus=1\"", 3, 1.0f, true, 0},             // one quoted argument
    };
    // The checks are EXPECTs, so a failing row does not stop the later ones, and the trace names
    // the argument that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const CountdownCommandLine line = CountdownCommandLine::Parse(c.argument);
        EXPECT_EQ(Handle(line.mainWindow), c.hwnd);
        EXPECT_FLOAT_EQ(line.scale, c.scale);
        EXPECT_EQ(line.minus, c.minus);
        EXPECT_EQ(line.remindSeconds, c.remind);
    }
    // The table has no column for apphwnd. The two handles differ here, so mixing them up would
    // show.
    EXPECT_EQ(Handle(CountdownCommandLine::Parse("hwnd=5&apphwnd=7").appWindow), 7);
}

TEST(CountdownCommandLine, APieceWithTwoEqualsSignsStoresTheMiddlePart)
{
    // a=b=c stores b under a: the key "minus" reads "1" from minus=1=0.
    EXPECT_TRUE(CountdownCommandLine::Parse("minus=1=0").minus);
    // The middle part is 3 minutes, hence 180; reading the last part would give 540.
    EXPECT_EQ(CountdownCommandLine::Parse("remind=3=9").remindSeconds, 180);
    EXPECT_EQ(SplitString("a=b=c", "=")[1], "b");
}

TEST(CountdownCommandLine, SplitKeepsTheEmptyLastPiece)
{
    EXPECT_EQ(SplitString("a&b&", "&"), (std::vector<std::string>{"a", "b", ""}));
    // Empty input still yields one piece, so index 0 exists in the result.
    EXPECT_EQ(SplitString("", "&"), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitString("start:600", ":"), (std::vector<std::string>{"start", "600"}));
}

TEST(CountdownPipeProtocol, MessagesAreTakenInTheProtocolsOrder)
{
    using Kind = CountdownPipeProtocol::Kind;
    // "start" anywhere in the text makes a Start, even in "restart" or "quit:start", but only
    // exactly three parts carry a count. The third part is a window handle if numeric, or a
    // display name if it contains DISPLAY; "def" is neither and leaves both empty. Text matching
    // no command is a Number, 0 when it has no digits, and clamped to the int range.
    struct Case {
        const char* text;
        Kind kind;
        bool hasCount;
        int seconds;
        intptr_t window;
        const wchar_t* display;
    } cases[] = {
        {"close", Kind::Close, false, 0, 0, L""},
        {"quit", Kind::Quit, false, 0, 0, L""},
        {"Quit", Kind::Number, true, 0, 0, L""},
        {"quit:start", Kind::Start, false, 0, 0, L""},
        {"start:600:1234", Kind::Start, true, 600, 1234, L""},
        {"start:600:\\\\.\\DISPLAY2", Kind::Start, true, 600, 0, L"\\\\.\\DISPLAY2"},
        {"start:600:DISPLAY", Kind::Start, true, 600, 0, L"DISPLAY"},
        {"start:600", Kind::Start, false, 0, 0, L""},
        {"start:1:2:3", Kind::Start, false, 0, 0, L""},
        {"restart", Kind::Start, false, 0, 0, L""},
        {"xstartx", Kind::Start, false, 0, 0, L""},
        {"Close", Kind::Number, true, 0, 0, L""},
        {"-30", Kind::Number, true, -30, 0, L""},
        {"", Kind::Number, true, 0, 0, L""},
        {"99999999999999999999", Kind::Number, true, INT_MAX, 0, L""},
        {"-99999999999999999999", Kind::Number, true, INT_MIN, 0, L""},
        {"start:abc:def", Kind::Start, true, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CountdownPipeProtocol m = CountdownPipeProtocol::Parse(c.text);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.hasCount, c.hasCount);
        EXPECT_EQ(m.seconds, c.seconds);
        EXPECT_EQ(Handle(m.targetWindow), c.window);
        EXPECT_EQ(m.targetDisplayName, c.display);
    }
}

TEST(CountdownPlacement, FourByThreeBoxIsTheWidestCentredOneOfTheSameHeight)
{
    // For 1920x1080 the box is 1080 * 4 / 3 = 1440 wide, leaving 240 on each side. Areas narrower
    // than 4:3, such as 800x1000, stay whole. The last row checks that the margin is added to a
    // negative left edge: -1920 + 240 = -1680.
    struct Case {
        RECT in, out;
    } cases[] = {
        {{0, 0, 1920, 1080}, {240, 0, 1680, 1080}},
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {{0, 0, 800, 1000}, {0, 0, 800, 1000}},
        {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}},
        {{-1920, 0, 0, 1080}, {-1680, 0, -240, 1080}},
    };
    for (const Case& c : cases) {
        const RECT r = FitFourByThree(c.in.left, c.in.top, c.in.right, c.in.bottom);
        EXPECT_TRUE(SameRect(r, c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Rectangles differing only in their bottom edge must compare unequal, since the loop above
    // relies on SameRect to notice a mismatch.
    EXPECT_FALSE(SameRect(RECT{0, 0, 1, 1}, RECT{0, 0, 1, 2}));
}
