// Value types of the UI framework: string storage, search, formatting, arrays, map.
#include <gtest/gtest.h>

#include <string>

#include "ui_framework/core/CUiPtrArray.h"
#include "ui_framework/core/CUiRect.h"
#include "ui_framework/core/CUiResId.h"
#include "ui_framework/core/CUiString.h"
#include "ui_framework/core/CUiStringMap.h"
#include "ui_framework/core/CUiValArray.h"

namespace {
// The result is a temporary, so a c_str() taken from it below is valid only until the end of that
// statement.
std::wstring Repeat(wchar_t ch, int n) { return std::wstring(n, ch); }
}

// Pins the limit from both sides: 62 characters are the most that stay inline, and 63 go to the
// heap. The last step shortens a heap string to 10 characters, which shows that the storage
// follows the current length and not the longest one held.
TEST(UiString, ShortTextsStayInlineAndLongOnesMoveToTheHeapAndBack)
{
    CUiString s(Repeat(L'a', 62).c_str());
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(62, s.GetLength());
    s = Repeat(L'b', 63).c_str();
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(63, s.GetLength());
    EXPECT_EQ(Repeat(L'b', 63), s.GetData());
    s = Repeat(L'c', 10).c_str();
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(Repeat(L'c', 10), s.GetData());
}

TEST(UiString, AppendAcrossTheInlineLimitKeepsTheFirstCharacters)
{
    CUiString s(Repeat(L'x', 60).c_str());
    // 60 + 3 = 63 characters crosses the limit in one append, so the first 60 have to be carried
    // from the inline buffer to the heap.
    s.Append(L"abc");
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(Repeat(L'x', 60) + L"abc", s.GetData());
    s += L'd';
    s += CUiString(L"ef");
    EXPECT_EQ(Repeat(L'x', 60) + L"abcdef", s.GetData());
    // The source pointer lies in the buffer that has to grow from 66 to 132 characters. Releasing
    // the old buffer before copying from it would break this.
    s.Append(s.GetData());  // appending its own text survives the reallocation
    std::wstring once = Repeat(L'x', 60) + L"abcdef";
    EXPECT_EQ(once + once, std::wstring(s.GetData()));
}

// A null pointer counts as empty text in construction, assignment and concatenation. The casts
// give the null a text pointer type, so the intended overload is chosen.
TEST(UiString, ConstructionAssignmentAndNullTexts)
{
    CUiString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(CUiString(nullptr).IsEmpty());
    EXPECT_EQ(std::wstring(L"abc"), CUiString(L"abcdef", 3).GetData());
    EXPECT_EQ(std::wstring(L"z"), CUiString(L'z').GetData());
    CUiString s(L"text");
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = L"abc";
    CUiString plus = s + L"def";
    EXPECT_EQ(std::wstring(L"abcdef"), plus.GetData());
    EXPECT_EQ(std::wstring(L"abc"), (s + static_cast<const wchar_t*>(nullptr)).GetData());
    CUiString copy(plus);
    EXPECT_TRUE(copy == L"abcdef");
    EXPECT_TRUE(copy != L"ABCDEF");
    EXPECT_EQ(0, copy.CompareNoCase(L"ABCDEF"));
    EXPECT_LT(copy.Compare(L"b"), 0);
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

// A count of -1 in Mid means up to the end, and a count that is too large stops there: Mid(4, 10)
// gives "ef". A negative start gives an empty text instead of being moved to 0. Left and Right
// return the whole text for a count that is too large and nothing for a negative one.
TEST(UiString, SubstringsFollowTheirClampingRules)
{
    CUiString s(L"abcdef");
    struct Case { CUiString got; const wchar_t* want; } cases[] = {
        {s.Mid(2, -1), L"cdef"}, {s.Mid(4, 10), L"ef"}, {s.Mid(6, 1), L""}, {s.Mid(7, 1), L""},
        {s.Mid(-1, 2), L""}, {s.Left(-3), L""}, {s.Left(2), L"ab"}, {s.Left(99), L"abcdef"},
        {CUiString(L"abc").Right(10), L"abc"}, {s.Right(2), L"ef"}, {s.Right(-1), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.want), c.got.GetData());
}

// A start equal to the length, here 6, is still accepted: an empty text matches there, but nothing
// else can. Starts of -1 and 7 fail. Results count from the beginning of the string and not from
// the start position, so the search for "abc" from 1 returns 3.
TEST(UiString, SearchAtTheEndDiffersBetweenTextAndCharacter)
{
    CUiString s(L"abcabc");
    EXPECT_EQ(6, s.Find(L"", 6));
    EXPECT_EQ(-1, s.Find(L"c", 6));
    EXPECT_EQ(-1, s.Find(L'c', 6));
    EXPECT_EQ(-1, s.Find(L"a", 7));
    EXPECT_EQ(-1, s.Find(L"a", -1));
    EXPECT_EQ(3, s.Find(L"abc", 1));
    EXPECT_EQ(5, s.Find(L'c', 3));
    EXPECT_EQ(5, s.ReverseFind(L'c'));
    EXPECT_EQ(-1, s.ReverseFind(L'z'));
    EXPECT_EQ(-1, CUiString().Find(L'a', 0));
}

// The search has to resume after the inserted text; otherwise replacing "a" with "aa" would keep
// finding its own output. Two matches turn "aXa" into five characters. An empty search text
// replaces nothing and returns 0.
TEST(UiString, ReplaceNeverSearchesTheInsertedText)
{
    CUiString s(L"aXa");
    EXPECT_EQ(2, s.Replace(L"a", L"aa"));
    EXPECT_EQ(std::wstring(L"aaXaa"), s.GetData());
    EXPECT_EQ(0, s.Replace(L"", L"x"));
    EXPECT_EQ(0, s.Replace(L"q", L"x"));
    CUiString longer(Repeat(L'-', 70).c_str());
    EXPECT_EQ(70, longer.Replace(L"-", L""));
    EXPECT_TRUE(longer.IsEmpty());
}

// In these wide formats %s takes a wide string, as on Windows. Format returns the length written,
// 500 + 2 = 502 for the bracketed text, and grows as needed, while FormatShort cuts its result at
// 63 characters.
TEST(UiString, FormattingUsesWindowsConventionsAndAnyLength)
{
    CUiString s;
    EXPECT_EQ(9, s.Format(L"%s-%d", L"wide", 1234));
    EXPECT_EQ(std::wstring(L"wide-1234"), s.GetData());
    std::wstring big = Repeat(L'q', 500);
    EXPECT_EQ(502, s.Format(L"<%s>", big.c_str()));
    EXPECT_EQ(L"<" + big + L">", s.GetData());
    EXPECT_EQ(5, s.FormatShort(L"%d,%s", 12, L"ab"));
    EXPECT_EQ(std::wstring(L"12,ab"), s.GetData());
    s.FormatShort(L"%s", big.c_str());
    EXPECT_EQ(63, s.GetLength());
    s = L"MiXeD";
    s.MakeLower();
    EXPECT_EQ(std::wstring(L"mixed"), s.GetData());
}

// The first Add allocates 11 slots. Ten items leave one slot free, so the eleventh doubles the
// capacity to 22 although it would still have fitted.
TEST(UiPtrArray, GrowsElevenThenDoublesAndKeepsOneSlotFree)
{
    CUiPtrArray a;
    EXPECT_EQ(0, a.GetCapacity());
    int values[30];
    a.Add(&values[0]);
    EXPECT_EQ(11, a.GetCapacity());
    for (int i = 1; i < 10; ++i)
        a.Add(&values[i]);
    EXPECT_EQ(11, a.GetCapacity());
    a.Add(&values[10]);
    EXPECT_EQ(11, a.GetSize());
    EXPECT_EQ(22, a.GetCapacity());
    EXPECT_EQ(&values[4], a.GetAt(4));
    // The bound is the size and not the capacity: slot 11 is allocated here but still reads as
    // null.
    EXPECT_EQ(nullptr, a.GetAt(11));
    EXPECT_EQ(nullptr, a.GetAt(-1));
    EXPECT_EQ(3, a.Find(&values[3]));
    EXPECT_EQ(-1, a.Find(&values[20]));
    CUiPtrArray pre(5);
    EXPECT_EQ(5, pre.GetCapacity());
}

TEST(UiPtrArray, InsertRemoveAndResizeRules)
{
    int v[4];
    CUiPtrArray a;
    EXPECT_TRUE(a.InsertAt(0, &v[0]));
    EXPECT_TRUE(a.InsertAt(1, &v[2]));
    EXPECT_TRUE(a.InsertAt(1, &v[1]));
    // An index equal to the size appends, but with three items 4 leaves a gap and is refused.
    EXPECT_FALSE(a.InsertAt(4, &v[3]));
    EXPECT_FALSE(a.InsertAt(-1, &v[3]));
    ASSERT_EQ(3, a.GetSize());
    EXPECT_EQ(&v[0], a[0]);
    EXPECT_EQ(&v[1], a[1]);
    EXPECT_EQ(&v[2], a[2]);
    EXPECT_FALSE(a.Remove(0, 0));
    // The second argument is a count: two items from index 2 would run past the size of 3, and the
    // call removes nothing.
    EXPECT_FALSE(a.Remove(2, 2));
    EXPECT_FALSE(a.Remove(-1));
    EXPECT_TRUE(a.Remove(0));
    EXPECT_EQ(&v[1], a[0]);
    CUiPtrArray copy(a);
    EXPECT_EQ(2, copy.GetSize());
    EXPECT_EQ(&v[2], copy[1]);
    a.Resize(4);
    EXPECT_EQ(4, a.GetSize());
    EXPECT_EQ(nullptr, a[3]);
    // Empty gives up the storage as well, so the capacity returns to 0.
    a.Empty();
    EXPECT_EQ(0, a.GetSize());
    EXPECT_EQ(0, a.GetCapacity());
}

// Add copies sizeof(Pair) bytes from the address it gets, so the local p may go away after each
// round. Removing two items at 0 brings the third, holding 2, to the front. Ten are left, so 5 + 6
// = 11 is out of range.
TEST(UiValArray, CopiesElementsByteForByte)
{
    struct Pair { void* a; void* b; };
    CUiValArray a(sizeof(Pair), 10);
    EXPECT_EQ(10, a.GetCapacity());
    for (int i = 0; i < 12; ++i) {
        Pair p = {reinterpret_cast<void*>(static_cast<intptr_t>(i)), nullptr};
        EXPECT_TRUE(a.Add(&p));
    }
    EXPECT_EQ(12, a.GetSize());
    EXPECT_EQ(20, a.GetCapacity());
    EXPECT_TRUE(a.Remove(0, 2));
    EXPECT_EQ(reinterpret_cast<void*>(2), static_cast<Pair*>(a.GetAt(0))->a);
    EXPECT_FALSE(a.Remove(5, 6));
    EXPECT_FALSE(a.Remove(0, 0));
}

TEST(UiStringMap, HashTakesTheLastCharacterFirstAndSmallMapsGetSixteenBuckets)
{
    // Starting from the last character: 98 * 33 + 97 = 3331. Starting from the first would give 97
    // * 33 + 98 = 3299.
    EXPECT_EQ(3331u, CUiStringMap::HashKey(L"ab"));
    CUiStringMap small(5);
    EXPECT_EQ(16, small.GetBucketCount());
    CUiStringMap normal;
    EXPECT_EQ(83, normal.GetBucketCount());
}

// Insert refuses a key that is present and leaves its value alone, while Set replaces the value
// and returns the old one, or null for a new key. Since null may be stored, a null from Find does
// not prove that the key is absent.
TEST(UiStringMap, InsertSetFindRemove)
{
    CUiStringMap m;
    int a = 1, b = 2, c = 3;
    EXPECT_TRUE(m.Insert(L"key", &a));
    EXPECT_FALSE(m.Insert(L"key", &b));
    EXPECT_TRUE(m.Insert(L"null", nullptr));
    EXPECT_FALSE(m.Insert(L"null", &b));  // present even with a null value
    EXPECT_EQ(&a, m.Find(L"key"));
    EXPECT_EQ(nullptr, m.Find(L"KEY"));
    EXPECT_EQ(&a, m.Set(L"key", &c));
    EXPECT_EQ(&c, m.Find(L"key"));
    EXPECT_EQ(nullptr, m.Set(L"other", &b));
    EXPECT_EQ(3, m.GetSize());
    EXPECT_TRUE(m.Remove(L"key"));
    EXPECT_FALSE(m.Remove(L"key"));
    EXPECT_EQ(2, m.GetSize());
    m.RemoveAll();
    EXPECT_EQ(0, m.GetSize());
    EXPECT_EQ(83, m.GetBucketCount());
    // With no buckets there is no chain to choose, so Insert has to refuse and the lookups have to
    // return null.
    m.Resize(0);
    EXPECT_FALSE(m.Insert(L"x", &a));
    EXPECT_EQ(nullptr, m.Find(L"x"));
    EXPECT_EQ(nullptr, m.GetAt(0));
}

// The two keys are the only entries and share one chain, so GetAt(0) shows the head of that chain.
// Insert puts a new key at the head, and Find moves its key there unless the second argument is
// false. A lookup can therefore change the order that GetAt reports.
TEST(UiStringMap, FindMovesTheKeyToTheHeadOfItsChain)
{
    CUiStringMap m(16);
    // Keys whose hashes are equal modulo 16 share a chain: find two of them.
    std::wstring first = L"k0", second;
    // The divisor has to equal the bucket count given to m, or the two keys might land in
    // different chains.
    unsigned slot = CUiStringMap::HashKey(first.c_str()) % 16;
    for (int i = 1; second.empty(); ++i) {
        std::wstring key = L"k" + std::to_wstring(i);
        if (CUiStringMap::HashKey(key.c_str()) % 16 == slot)
            second = key;
    }
    int v1 = 1, v2 = 2;
    m.Insert(first.c_str(), &v1);
    m.Insert(second.c_str(), &v2);  // now heads the chain
    ASSERT_EQ(2, m.GetSize());
    EXPECT_EQ(second, m.GetAt(0));
    EXPECT_EQ(first, m.GetAt(1));
    EXPECT_EQ(&v1, m.Find(first.c_str()));
    EXPECT_EQ(first, m.GetAt(0));
    EXPECT_EQ(second, m.GetAt(1));
    EXPECT_EQ(&v2, m.Find(second.c_str(), false));
    EXPECT_EQ(first, m.GetAt(0));
    EXPECT_EQ(nullptr, m.GetAt(2));
}

TEST(UiRect, MeasuresUnionsAndMoves)
{
    CUiRect r(10, 20, 40, 60);
    EXPECT_EQ(30, r.GetWidth());
    EXPECT_EQ(40, r.GetHeight());
    // An empty rectangle is not ignored: its corner at 0,0 pulls left and top to 0, giving
    // 0,0,40,60. The offset then makes it 5,5,45,65, and moving to the origin keeps the width of
    // 40.
    r.UnionWith(CUiRect());
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(40, r.right);
    r.Offset(5, 5);
    EXPECT_EQ(5, r.left);
    EXPECT_EQ(65, r.bottom);
    r.MoveToOrigin();
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(40, r.GetWidth());
    RECT win = {1, 2, 3, 4};
    CUiRect fromRect(win);
    EXPECT_EQ(2, fromRect.GetWidth());
    CUiResId id(130u);
    EXPECT_TRUE(id.IsNumber());
    EXPECT_EQ(130u, id.Number());
    CUiResId name(L"skin");
    EXPECT_FALSE(name.IsNumber());
}
