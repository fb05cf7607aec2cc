// Attribute value readers: number lists never read past the end of the text.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"

using SkinUI::CAttributeValue;

namespace {

// Copies `text` so that its terminator is the last character before a page
// that may not be touched: any read past the end faults.
class GuardedText {
public:
    // Commits two adjacent pages, makes the second inaccessible and puts the copy flush against
    // the boundary. The text with its terminator must fit into one page, since m_text is counted
    // back from the end of the first: L"400" takes 8 bytes and starts 8 bytes before the boundary.
    explicit GuardedText(const wchar_t* text) {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        m_page = si.dwPageSize;
        m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, m_page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(m_base + m_page, m_page, PAGE_NOACCESS, &old);
        // Counting the terminator keeps it readable, so even an empty text occupies two bytes.
        size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
        m_text = reinterpret_cast<wchar_t*>(m_base + m_page - bytes);
        std::memcpy(m_text, text, bytes);
    }
    // MEM_RELEASE needs size 0 and the address VirtualAlloc returned, which is why m_base is kept
    // beside m_text.
    ~GuardedText() { VirtualFree(m_base, 0, MEM_RELEASE); }
    const wchar_t* Get() const { return m_text; }

private:
    size_t m_page;
    BYTE* m_base;
    wchar_t* m_text;
};

}  // namespace

// The return value counts the numbers found, not the slots filled. In L"1,,3" the empty place
// gives 0 and moves on to the next slot without being counted, so the result is 2 with values 1,
// 0, 3, 0. A fifth number is ignored.
TEST(AttributeValue, NumberListsFillMissingNumbersWithZero) {
    struct Case {
        const wchar_t* text;
        int present;
        int values[4];
    } cases[] = {
        {L"400,300", 2, {400, 300, 0, 0}}, {L"400", 1, {400, 0, 0, 0}},     {L"400,", 1, {400, 0, 0, 0}},
        {L"", 0, {0, 0, 0, 0}},            {L"1,2,3,4", 4, {1, 2, 3, 4}},    {L"1 2 3 4", 4, {1, 2, 3, 4}},
        {L"-5,7", 2, {-5, 7, 0, 0}},       {L"1,2,3,4,5", 4, {1, 2, 3, 4}},  {L"1,,3", 2, {1, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        GuardedText text(c.text);
        // No case expects a 9, so a slot the reader leaves unwritten fails the comparison.
        int v[4] = {9, 9, 9, 9};
        EXPECT_EQ(CAttributeValue::ReadIntList(text.Get(), v, 4), c.present) << c.text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.values[i]) << c.text << " #" << i;
    }
    // A null text must clear the output as well, not just report 0.
    int v[2] = {9, 9};
    EXPECT_EQ(CAttributeValue::ReadIntList(nullptr, v, 2), 0);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 0);
}

TEST(AttributeValue, SizesRectsColoursAndFlags) {
    GuardedText size(L"12");
    SIZE sz = CAttributeValue::ReadSize(size.Get());
    EXPECT_EQ(sz.cx, 12);
    EXPECT_EQ(sz.cy, 0);
    GuardedText rect(L"1,2,3");
    RECT rc = CAttributeValue::ReadRect(rect.Get());
    EXPECT_EQ(rc.left, 1);
    EXPECT_EQ(rc.top, 2);
    EXPECT_EQ(rc.right, 3);
    EXPECT_EQ(rc.bottom, 0);
    EXPECT_EQ(CAttributeValue::ReadColor(L"#FF336699"), 0xFF336699u);
    EXPECT_EQ(CAttributeValue::ReadColor(L"FF336699"), 0xFF336699u);
    EXPECT_EQ(CAttributeValue::ReadColor(nullptr), 0u);
    EXPECT_TRUE(CAttributeValue::IsTrue(L"true"));
    EXPECT_FALSE(CAttributeValue::IsTrue(L"True"));
    EXPECT_TRUE(CAttributeValue::IsTrueNoCase(L"TRUE"));
    EXPECT_FALSE(CAttributeValue::IsTrueNoCase(nullptr));
    // The second argument is the fallback for a text without a number; the next check shows that a
    // parsed number wins over it.
    EXPECT_EQ(CAttributeValue::ReadInt(L"", 12), 12);
    EXPECT_EQ(CAttributeValue::ReadInt(L"-3", 12), -3);
}
