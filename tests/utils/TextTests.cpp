/*
 * Checks the text helpers against exact results: encodings, number formatting and parsing, digit
 * grouping, replacing, splitting, URL decoding and time parsing. These tests work from literals or
 * case tables and share no state. The measuring and wrapping tests use a real GDI font through a
 * fixture, so they compare widths with each other, not with fixed pixel counts.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "utils/Utility.h"

namespace {

TEST(TextConversion, ConvertsBetweenWideUtf8AnsiAndCodePages)
{
    const std::wstring wide = L"\u7fe0\u5cad abc";
    const std::string utf8 = "\xe7\xbf\xa0\xe5\xb2\xad abc";
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideCStrToUtf8(wide.c_str()), utf8);
    EXPECT_EQ(WideCStrToUtf8(nullptr), "");
    EXPECT_EQ(WideCStrToAnsi(nullptr), "");
    EXPECT_EQ(WideToCodePage(wide, 936), "\xb4\xe4\xc1\xeb abc");
    EXPECT_EQ(CodePageToWide("\xb4\xe4\xc1\xeb abc", 936), wide);
    EXPECT_EQ(AnsiToWide(WideToAnsi(L"plain")), L"plain");
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(AnsiToWide(""), L"");
    // The UTF-8 forms stop at the first NUL, the counted forms keep it.
    EXPECT_EQ(WideToUtf8(std::wstring(L"a\0b", 3)), "a");
    EXPECT_EQ(AnsiToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(NumberText, FormatsIntoBoundedBuffers)
{
    struct Case { int value; int radix; const char* expected; };
    // In radix 10 a negative value gets a minus sign, while -1 in radix 16 shows its 32-bit
    // pattern, ffffffff. Radix 1 and 37 lie just outside 2 to 36 and give empty text.
    const Case cases[] = {
        {255, 16, "ff"}, {-5, 10, "-5"}, {-1, 16, "ffffffff"}, {INT_MIN, 10, "-2147483648"},
        {0, 2, "0"}, {5, 2, "101"}, {35, 36, "z"}, {7, 1, ""}, {7, 37, ""},
    };
    for (const auto& c : cases) {
        char narrow[kNumberBufferSize];
        wchar_t wide[kNumberBufferSize];
        IntToChars(c.value, narrow, c.radix);
        IntToWideChars(c.value, wide, c.radix);
        EXPECT_STREQ(narrow, c.expected) << c.value << " radix " << c.radix;
        EXPECT_EQ(WideToUtf8(wide), c.expected);
    }
    char small[4] = {'x', 'x', 'x', 'x'};
    // 12345 needs six characters with its NUL but only three are offered, so the result is empty
    // text, not cut digits. The fourth element lies outside the stated size and acts as a guard.
    IntToChars(12345, small, 10, 3);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[3], 'x') << "nothing written past the buffer";
    IntToChars(123, small, 10, 4);
    EXPECT_STREQ(small, "123");

    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToWide(42), L"42");
    EXPECT_EQ(Int64ToString(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Int64ToWide(1234567890123LL), L"1234567890123");
    EXPECT_EQ(StringToInt64("12abc"), 12);
    EXPECT_EQ(StringToInt64("x"), 0);
    EXPECT_EQ(StringToInt64("-9000000000"), -9000000000LL);
}

TEST(NumberText, GroupsDigitsAndUngroupsThem)
{
    EXPECT_EQ(Utility::formatNumber(L"123456789", {3, 3, 3}), L"123 456 789");
    // Group sizes count from the left: 3 takes 123, 4 takes 4567, and the last group gets the
    // remaining 89.
    EXPECT_EQ(Utility::formatNumber(L"123456789", {3, 4, 4}), L"123 4567 89");
    // Digits beyond the last group stay together.
    EXPECT_EQ(Utility::formatNumber(L"123456789", {3}), L"123 456789");
    EXPECT_EQ(Utility::formatNumber(L"12", {3}), L"12");
    EXPECT_EQ(Utility::formatNumber(L"123", {3, 3}), L"123");
    EXPECT_EQ(Utility::formatNumber(L"", {3}), L"");
    EXPECT_EQ(Utility::unformatNumber(L"123 456 789"), L"123456789");
    EXPECT_EQ(Utility::unformatNumber(L"12a3"), L"123");
}

TEST(TextEditing, ReplaceAllReplacesEveryOccurrence)
{
    std::string text = "aXbXc";
    EXPECT_EQ(ReplaceAll(text, "X", "--"), 2);
    EXPECT_EQ(text, "a--b--c");
    std::string growing = "XX";
    // The scan goes on after the inserted text: each of the two original X becomes XX, giving
    // four. Searching the insertion again would never end.
    EXPECT_EQ(ReplaceAll(growing, "X", "XX"), 2);
    EXPECT_EQ(growing, "XXXX");
    std::string empty;
    EXPECT_EQ(ReplaceAll(empty, "X", "Y"), 0);
    std::string none = "abc";
    EXPECT_EQ(ReplaceAll(none, "X", "Y"), 0);
    EXPECT_EQ(none, "abc");
}

TEST(TextEditing, SplitCutsAtTheDelimiter)
{
    struct Case { std::string text; std::string delimiter; bool skipEmpty; std::vector<std::string> pieces; };
    // A delimiter at the end adds no empty piece, but one at the start or next to another does,
    // unless skipEmpty is set.
    const Case cases[] = {
        {"a,b,", ",", false, {"a", "b"}},
        {",a", ",", false, {"", "a"}},
        {",a", ",", true, {"a"}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {"", ",", false, {}},
        {"abc", ",", false, {"abc"}},
        {"h1::h2", "::", false, {"h1", "h2"}},
    };
    for (const auto& c : cases) {
        // The old element must be gone afterwards, even for empty text, which yields no pieces.
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(Split(c.text, &out, c.delimiter, c.skipEmpty), static_cast<int>(c.pieces.size())) << c.text;
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

TEST(TextEditing, UrlDecodeNeverReadsPastTheText)
{
    struct Case { std::string in; std::string out; };
    // A percent sign without two hex digits after it stays as it is. In %%41 the first one is
    // followed by %4, so it is kept and decoding resumes at the second, giving %A.
    const Case cases[] = {
        {"a+b%41%2f", "a bA/"}, {"%e7%bf%a0", "\xe7\xbf\xa0"}, {"%", "%"}, {"100%", "100%"},
        {"abc%4", "abc%4"}, {"%zz1", "%zz1"}, {"%4g", "%4g"}, {"%%41", "%A"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
    }
}

TEST(TextEditing, ParseTimeReadsSixNumbers)
{
    struct tm t = Utility::parseTime("2024-1-5 9:30:0", "%d-%d-%d %d:%d:%d");
    // The year is stored less 1900 (2024 gives 124), while the month stays as written in the text.
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_mday, 5);
    EXPECT_EQ(t.tm_hour, 9);
    EXPECT_EQ(t.tm_min, 30);
    EXPECT_EQ(t.tm_sec, 0);
    EXPECT_EQ(t.tm_isdst, 0);
    // Only year and month can be read here; the day, which is not reached, is 0.
    struct tm partial = Utility::parseTime("2024-2", "%d-%d-%d %d:%d:%d");
    EXPECT_EQ(partial.tm_mon, 2);
    EXPECT_EQ(partial.tm_mday, 0);
}

class TextMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        ASSERT_NE(dc_, nullptr);
        ASSERT_NE(font_, nullptr);
    }
    void TearDown() override
    {
        // The DC goes first, since GDI does not delete a font still selected into one.
        DeleteDC(dc_);
        DeleteObject(font_);
    }
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
};

TEST_F(TextMeasure, MeasuresInTheGivenFontAndRestoresTheDc)
{
    HGDIOBJ before = GetCurrentObject(dc_, OBJ_FONT);
    int width = 0, height = 0;
    EXPECT_TRUE(Utility::measureText(&dc_, &font_, "Hello", &width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    int longer = 0;
    Utility::measureText(&dc_, &font_, "Hello Hello", &longer, &height);
    EXPECT_GT(longer, width);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), before);
}

TEST_F(TextMeasure, WrapsTextIntoLinesThatFit)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    int wordWidth = 0, height = 0;
    Utility::measureText(&dc_, &font_, "The quick", &wordWidth, &height);
    int lineHeight = 0;
    std::vector<std::wstring> lines = Utility::wrapText(&dc_, &font_, text, wordWidth, &lineHeight);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_GT(lineHeight, 0);
    std::wstring joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring line = lines[i];
        ASSERT_FALSE(line.empty());
        if (i + 1 < lines.size()) {
            // Each line but the last carries a line break added by the wrapping. It is taken off
            // before measuring and joining, so the joined lines must give back the text with its
            // spaces.
            ASSERT_EQ(line.back(), L'\n');
            line.pop_back();
        }
        int w = 0, h = 0;
        Utility::measureText(&dc_, &font_, WideToUtf8(line), &w, &h);
        EXPECT_LE(w, wordWidth) << WideToUtf8(line);
        joined += line;
    }
    EXPECT_EQ(joined, Utf8ToWide(text));

    // No character fits a width of 0, yet one is still placed on each line, so wrapping moves
    // forward and ends.
    std::vector<std::wstring> narrow = Utility::wrapText(&dc_, &font_, "abc", 0, &lineHeight);
    EXPECT_EQ(narrow, (std::vector<std::wstring>{L"a\n", L"b\n", L"c"})) << "every line holds a character";
}

}  // namespace
