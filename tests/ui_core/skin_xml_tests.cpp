// Skin markup parser: the layouts it must read, the errors it must give, and
// agreement with tinyxml2 on well-formed layouts.
#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/ui_harness/LayoutFixture.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/ZipFixture.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinXml.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// The first call, given length -1, counts the terminating null: "abc" yields n = 4 and the string
// gets 3 characters. An n of 1 (empty input) or 0 (failed conversion) skips the second call, and
// null input gives an empty string too.
std::wstring Wide(const char* utf8) {
    if (!utf8) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    // This call writes n units, one more than out.size(); the extra one is the null, which lands
    // on the string's own terminator.
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], n);
    return out;
}

// The size leaves out the string's terminator, so cut or damaged text reaches the parser exactly
// as the test made it.
bool LoadUtf8(CSkinXml& xml, const std::string& text) {
    return xml.LoadFromBytes(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), kSkinXmlUtf8);
}

// Puts the skin source back to "skin folder, no archive" after a test.
struct SkinSourceReset {
    // Runs even when a failed ASSERT leaves the test early. The skin source is static state of
    // CSkinManager, so without this the next test would start with the folder or archive set here.
    ~SkinSourceReset() {
        CSkinManager::ReleaseSharedResources();
        CSkinManager::SetSkinFolder(L"");
    }
};

// Element tree and attributes of both parsers must agree, element by element.
void ExpectSameTree(CSkinXmlNode ours, const tinyxml2::XMLElement* theirs, const std::string& where) {
    // The loop goes on while either side still has an element, so a missing or surplus sibling
    // cannot slip through: with 2 elements in ours and 3 in theirs, the third pass fails on the
    // first ASSERT.
    while (ours.IsValid() || theirs) {
        // The message may use theirs->Name() because it is built only on failure; ours is then
        // invalid, so the loop condition guarantees that theirs is not null.
        ASSERT_TRUE(ours.IsValid()) << where << ": tinyxml2 has " << theirs->Name();
        ASSERT_NE(theirs, nullptr) << where;
        ASSERT_EQ(std::wstring(ours.GetTagName()), Wide(theirs->Name())) << where;
        // tinyxml2 links its attributes in a list, while ours are read by index. Collecting them
        // first lets the counts be compared before any index is used, and makes attribute order
        // part of the check.
        std::vector<std::pair<std::wstring, std::wstring>> attrs;
        for (const tinyxml2::XMLAttribute* a = theirs->FirstAttribute(); a; a = a->Next())
            attrs.emplace_back(Wide(a->Name()), Wide(a->Value()));
        ASSERT_EQ(ours.GetAttributeCount(), static_cast<int>(attrs.size())) << where << " " << theirs->Name();
        for (size_t i = 0; i < attrs.size(); ++i) {
            EXPECT_EQ(std::wstring(ours.GetAttributeNameAt(static_cast<int>(i))), attrs[i].first) << where;
            EXPECT_EQ(std::wstring(ours.GetAttributeValueAt(static_cast<int>(i))), attrs[i].second) << where;
        }
        // Recursion ends when both parsers have no child, as the loop is then never entered. A
        // failed ASSERT returns only from the current call, so after a mismatch below this element
        // the caller still goes on to its siblings. Text content is not compared.
        ExpectSameTree(ours.FirstChild(), theirs->FirstChildElement(), where + "/" + theirs->Name());
        ours = ours.NextSibling();
        theirs = theirs->NextSiblingElement();
    }
}

}  // namespace

TEST(SkinXml, DeclarationAndCommentBeforeTheRootAreSkipped) {
    CSkinXml xml;
    // The declaration, the line breaks and the comment all come before the root, and none of them
    // may appear as a node: GetRoot must land directly on Window.
    ASSERT_TRUE(xml.LoadFromText(
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- login window -->\r\n"
        L"<Window size=\"400,300\"><VerticalLayout><Button name=\"ok\"/><Label/></VerticalLayout></Window>"));
    CSkinXmlNode root = xml.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_STREQ(root.GetTagName(), L"Window");
    EXPECT_STREQ(root.GetAttributeValue(L"size"), L"400,300");
    CSkinXmlNode layout = root.FirstChild();
    EXPECT_STREQ(layout.GetTagName(), L"VerticalLayout");
    CSkinXmlNode button = layout.FirstChild();
    EXPECT_STREQ(button.GetTagName(), L"Button");  // a name written directly before "/>"
    EXPECT_STREQ(button.GetAttributeValueAt(0), L"ok");
    EXPECT_STREQ(button.NextSibling().GetTagName(), L"Label");
    // Walking past the last sibling gives an invalid node, the same end marker that tree walks
    // test with IsValid.
    EXPECT_FALSE(button.NextSibling().NextSibling().IsValid());
    EXPECT_FALSE(root.NextSibling().IsValid());
    // A successful load leaves an empty message, not a null pointer, so callers can compare it
    // without a check.
    EXPECT_STREQ(xml.GetLastErrorMessage(), L"");
}

TEST(SkinXml, FiveEntitiesAreDecodedAndOthersKeptAsWritten) {
    CSkinXml xml;
    // Attribute w packs four entities without a gap, so 20 characters shrink to 4. In y the
    // ampersand decoded from the first entity must not join with what follows: the result is two
    // ampersands.
    ASSERT_TRUE(xml.LoadFromText(L"<a v=\"1&amp;2\" w=\"&lt;&gt;&quot;&apos;\" x=\"&nbsp;x\" y=\"&amp;&amp;\" "
                                 L"z=\"&#65;\" e=\"\">t&amp;x</a>"));
    CSkinXmlNode a = xml.GetRoot();
    EXPECT_STREQ(a.GetAttributeValue(L"v"), L"1&2");
    EXPECT_STREQ(a.GetAttributeValue(L"w"), L"<>\"'");
    // An unknown entity is no error: its ampersand, name and semicolon stay in the value. Numeric
    // references such as the one in z are treated the same way.
    EXPECT_STREQ(a.GetAttributeValue(L"x"), L"&nbsp;x");
    EXPECT_STREQ(a.GetAttributeValue(L"y"), L"&&");
    EXPECT_STREQ(a.GetAttributeValue(L"z"), L"&#65;");
    // An attribute that is present but empty gives an empty string, while one that does not exist
    // gives null. Callers can rely on that difference.
    EXPECT_STREQ(a.GetAttributeValue(L"e"), L"");
    EXPECT_EQ(a.GetAttributeValue(L"V"), nullptr);  // names are case-sensitive
    EXPECT_STREQ(a.GetData(), L"t&x");
}

TEST(SkinXml, DamagedMarkupGivesItsError) {
    // Each row pins one message. The closing name must match in full, so "Ab" does not close "A";
    // values need double quotes, so x='1' fails just like x=1; and after the root only markup is
    // accepted, so "text" behind a finished element is an error.
    struct Case {
        const wchar_t* text;
        const wchar_t* error;
    } cases[] = {
        {L"<A><B></A>", L"Unmatched closing tag"},
        {L"<Window><B x=\"1\"></Window>", L"Unmatched closing tag"},
        {L"<A></Ab>", L"Unmatched closing tag"},
        {L"<A></A junk>", L"Unmatched closing tag"},
        {L"<A x=1/>", L"Expected attribute value"},
        {L"<A x='1'/>", L"Expected attribute value"},
        {L"hello", L"Expected start tag"},
        {L"<A/>text", L"Expected start tag"},
        {L"<", L"Error parsing element name"},
        {L"<Button", L"Error parsing element name"},
        {L"<A x>", L"Error while parsing attributes"},
        {L"<A x=\"1\" !>", L"Error while parsing attributes"},
        {L"<A x=\"1", L"Error while parsing attribute string"},
        {L"<A x=\"1\"", L"Expected start-tag closing"},
        {L"<A x=\"1\"/ >", L"Expected start-tag closing"},
        {L"<A><B><C>text", L"Expected end-tag start"},
    };
    for (const Case& c : cases) {
        // A new parser for each row keeps a message or tree of the previous row from satisfying
        // the checks.
        CSkinXml xml;
        EXPECT_FALSE(xml.LoadFromText(c.text)) << c.text;
        EXPECT_STREQ(xml.GetLastErrorMessage(), c.error) << c.text;
        // After a failure there is no root at all, even for input like the B row whose first
        // elements were read correctly. No caller can walk a half-built tree.
        EXPECT_FALSE(xml.GetRoot().IsValid()) << c.text;
    }
}

TEST(SkinXml, AnElementWith65AttributesReports64) {
    std::wstring text = L"<A";
    // Writes a0="0" to a64="64", so the name and value at an index show directly whether the order
    // was kept.
    for (int i = 0; i < 65; ++i) text += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
    text += L"/>";
    CSkinXml xml;
    // The surplus attribute does not fail the load. It is left out of the count, and the 64 before
    // it stay readable, the last at index 63.
    ASSERT_TRUE(xml.LoadFromText(text.c_str()));
    CSkinXmlNode a = xml.GetRoot();
    EXPECT_EQ(a.GetAttributeCount(), 64);
    EXPECT_STREQ(a.GetAttributeNameAt(63), L"a63");
    EXPECT_STREQ(a.GetAttributeValueAt(63), L"63");
    // On a valid node an index below zero or past the count gives an empty string; on an invalid
    // node the result is null. Code that reads by index must tell the two apart.
    EXPECT_STREQ(a.GetAttributeValueAt(-1), L"");
    EXPECT_STREQ(a.GetAttributeNameAt(64), L"");
    CSkinXmlNode invalid;
    EXPECT_EQ(invalid.GetAttributeValueAt(0), nullptr);
    EXPECT_EQ(invalid.GetTagName(), nullptr);
}

TEST(SkinXml, AttributeValueThatFillsTheBufferIsStillTerminated) {
    CSkinXml xml;
    ASSERT_TRUE(xml.LoadFromText(L"<A source=\"abcdef\"/>"));
    CSkinXmlNode a = xml.GetRoot();
    WCHAR buf[8];
    // The filler shows which cells were written, so an overrun or an unwanted write becomes
    // visible.
    wmemset(buf, L'#', 8);
    // The size counts the terminator: 4 cells hold "abc" and the null. A shortened value still
    // returns true, so the return value tells only that the attribute exists, not that it fitted.
    EXPECT_TRUE(a.ReadAttribute(L"source", buf, 4));
    EXPECT_STREQ(buf, L"abc");
    EXPECT_EQ(buf[4], L'#');
    // Six characters plus the null need exactly 7 cells, the smallest size that does not shorten
    // the value.
    EXPECT_TRUE(a.ReadAttribute(L"source", buf, 7));
    EXPECT_STREQ(buf, L"abcdef");
    wmemset(buf, L'#', 8);
    // A missing attribute returns false and leaves the buffer as it was, so a caller can put a
    // default there beforehand.
    EXPECT_FALSE(a.ReadAttribute(L"missing", buf, 8));
    EXPECT_EQ(buf[0], L'#');
}

TEST(SkinXml, Utf8WithAndWithoutByteOrderMarkAndUtf16ParseTheSame) {
    // The six escaped bytes are two characters of three bytes each: E7 BF A0 is U+7FE0 and E5 B2
    // AD is U+5CAD.
    std::string body = "<Window text=\"\xE7\xBF\xA0\xE5\xB2\xAD\" size=\"1,2\"><Label/></Window>";
    std::string bom = "\xEF\xBB\xBF" + body;
    CSkinXml plain, marked;
    ASSERT_TRUE(LoadUtf8(plain, body));
    ASSERT_TRUE(LoadUtf8(marked, bom));
    EXPECT_STREQ(plain.GetRoot().GetAttributeValue(L"text"), L"\u7FE0\u5CAD");
    EXPECT_STREQ(marked.GetRoot().GetAttributeValue(L"text"), L"\u7FE0\u5CAD");
    EXPECT_STREQ(marked.GetRoot().FirstChild().GetTagName(), L"Label");

    std::wstring wide = L"<Window text=\"\u7FE0\u5CAD\"/>";
    // Both strings start with U+FEFF in their own byte order, FF FE for little-endian and FE FF
    // for big-endian.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Splits each unit by hand, so the result does not depend on the machine: U+7FE0 is appended
    // as E0 7F to le and as 7F E0 to be.
    for (wchar_t c : wide) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    for (const std::string& bytes : {le, be}) {
        CSkinXml xml;
        ASSERT_TRUE(xml.LoadFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                      kSkinXmlUtf16));
        EXPECT_STREQ(xml.GetRoot().GetAttributeValue(L"text"), L"\u7FE0\u5CAD");
    }
    CSkinXml noMark;
    // Dropping the two mark bytes leaves sound little-endian text. The load must still fail, as
    // the mark is what tells the byte order.
    std::string raw = le.substr(2);
    EXPECT_FALSE(noMark.LoadFromBytes(reinterpret_cast<const BYTE*>(raw.data()), static_cast<DWORD>(raw.size()),
                                      kSkinXmlUtf16));
    EXPECT_STRNE(noMark.GetLastErrorMessage(), L"");
}

TEST(SkinXml, FilesFromTheSkinFolderAreLimitedTo4MiB) {
    SkinSourceReset reset;
    TempFolder dir;
    CSkinManager::SetSkinFolder(dir.Path().c_str());
    // Only spaces follow this complete element of 20 characters, and trailing spaces are legal, so
    // the size alone decides the outcome.
    std::string head = "<Window size=\"1,1\"/>";
    // The file comes to exactly 0x400000 = 4,194,304 bytes, the largest size accepted. The next
    // one is a single byte longer and must be refused.
    dir.Write(L"max.xml", head + std::string(0x400000 - head.size(), ' '));
    dir.Write(L"over.xml", head + std::string(0x400001 - head.size(), ' '));
    dir.Write(L"empty.xml", "");
    struct Case {
        const wchar_t* name;
        bool ok;
        const wchar_t* error;
    } cases[] = {
        {L"max.xml", true, L""},
        {L"over.xml", false, L"File too large"},
        {L"empty.xml", false, L"File is empty"},
        {L"missing.xml", false, L"Error opening file"},
    };
    for (const Case& c : cases) {
        CSkinXml xml;
        EXPECT_EQ(xml.LoadFromFile(c.name), c.ok) << c.name;
        EXPECT_STREQ(xml.GetLastErrorMessage(), c.error) << c.name;
    }
}

TEST(SkinXml, LayoutsLoadFromTheSkinArchive) {
    SkinSourceReset reset;
    TempFolder dir;
    ZipFixture f;
    // The entry begins with a UTF-8 byte order mark, which must be skipped for archive entries as
    // well.
    f.Add("skin/login.xml", "\xEF\xBB\xBF<Window size=\"400,300\"><Button/></Window>");
    f.Add("skin/empty.xml", "");
    // One byte over the limit, so this shows that entries of an archive obey the same limit as
    // loose files.
    f.Add("skin/big.xml", std::string(0x400001, ' '));
    f.Add("skin/broken.xml", "<Window/>");
    // The markup itself is sound; only the checksum is wrong. The load must therefore fail in
    // extraction, before parsing.
    f.entries.back().corruptCrc = true;
    std::string archive = f.Build();
    dir.Write(L"skin.zip", archive);
    CSkinManager::SetSkinFolder(dir.Path().c_str());

    struct Case {
        const wchar_t* name;
        const wchar_t* error;
    } cases[] = {
        {L"SKIN\\LOGIN.XML", L""},
        {L"skin/missing.xml", L"Could not find ziped file"},
        {L"skin/empty.xml", L"File is empty"},
        {L"skin/big.xml", L"File too large"},
        {L"skin/broken.xml", L"Could not unzip file"},
    };
    // The same table runs with the cached flag on and off, as the flag must not change any result
    // or message.
    for (bool cached : {true, false}) {
        CSkinManager::UseSkinZipFile(L"skin.zip", cached);
        for (const Case& c : cases) {
            CSkinXml xml;
            // A row expects success exactly when its error text is empty, so the table needs no
            // separate flag.
            EXPECT_EQ(xml.LoadFromFile(c.name), *c.error == 0) << c.name;
            EXPECT_STREQ(xml.GetLastErrorMessage(), c.error) << c.name;
        }
        // Loads once more after the failing rows: a missing, oversized or broken entry must not
        // spoil the archive for later loads.
        CSkinXml xml;
        ASSERT_TRUE(xml.LoadFromFile(L"skin/login.xml"));
        EXPECT_STREQ(xml.GetRoot().FirstChild().GetTagName(), L"Button");
    }
    CSkinManager::UseSkinZipFile(L"absent.zip", false);
    CSkinXml xml;
    EXPECT_FALSE(xml.LoadFromFile(L"skin/login.xml"));
    EXPECT_STREQ(xml.GetLastErrorMessage(), L"Error opening zip file");

    // Lets go of the archive file before the source is switched to the bytes in memory.
    CSkinManager::ReleaseSharedResources();
    CSkinManager::UseSkinZipInMemory(archive.data(), static_cast<unsigned int>(archive.size()));
    CSkinXml fromMemory;
    EXPECT_TRUE(fromMemory.LoadFromFile(L"skin/login.xml"));
}

TEST(SkinXml, WellFormedLayoutsAgreeWithTinyxml2) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The size argument grows with the seed, from 45 for seed 1 to 1,020 for seed 40, so a
        // failure at a low seed is the easier one to study.
        std::string text = GenerateLayout(seed, 20 + static_cast<int>(seed) * 25);
        tinyxml2::XMLDocument theirs(true, tinyxml2::PRESERVE_WHITESPACE);
        // tinyxml2 has to accept the text first. This shows that the generated layout is
        // well-formed, so a later failure points to our parser.
        ASSERT_EQ(theirs.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << seed;
        CSkinXml ours;
        ASSERT_TRUE(LoadUtf8(ours, text)) << seed << ": " << std::string(ours.GetLastErrorMessage(), ours.GetLastErrorMessage() + 0);
        ExpectSameTree(ours.GetRoot(), theirs.RootElement(), "seed " + std::to_string(seed));
    }
}

// Truncations and random damage of a real-looking layout: a result and, on
// failure, a message; never a crash.
TEST(SkinXml, DamagedLayoutsNeverCrash) {
    std::string good = GenerateLayout(99, 60);
    // Starts with the empty string and cuts at every third byte, so cuts fall inside names, values
    // and tags alike.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        CSkinXml xml;
        if (!LoadUtf8(xml, good.substr(0, cut))) EXPECT_STRNE(xml.GetLastErrorMessage(), L"");
    }
    // Mostly characters with a meaning in markup, as they upset the parser more than letters do.
    // The last one, E7, opens a three-byte UTF-8 sequence and is invalid unless two continuation
    // bytes follow.
    const char junk[] = "<>/=\"&;! ?-\xE7";
    uint32_t x = 4242;
    for (int round = 0; round < 2000; ++round) {
        std::string bad = good;
        for (int k = 0; k < 1 + round % 5; ++k) {
            // A linear congruential generator with a fixed start, so a failing round can be
            // repeated. The shift by 8 drops the low bits, which repeat after short periods with a
            // modulus of 2^32.
            x = x * 1103515245u + 12345u;
            size_t at = (x >> 8) % bad.size();
            x = x * 1103515245u + 12345u;
            // The "- 1" keeps the literal's terminating null out of the choice.
            bad[at] = junk[(x >> 8) % (sizeof(junk) - 1)];
        }
        CSkinXml xml;
        // Damage may leave valid markup, so success is allowed here; the tree must then hold up
        // when walked.
        if (xml.LoadFromBytes(reinterpret_cast<const BYTE*>(bad.data()), static_cast<DWORD>(bad.size()))) {
            // Walk whatever was read.
            std::vector<CSkinXmlNode> stack{xml.GetRoot()};
            // An explicit stack replaces recursion. The inner loop follows the siblings and pushes
            // every first child, even an invalid one, which ends that loop at once when popped.
            while (!stack.empty()) {
                CSkinXmlNode n = stack.back();
                stack.pop_back();
                for (; n.IsValid(); n = n.NextSibling()) {
                    for (int i = 0; i < n.GetAttributeCount(); ++i) (void)n.GetAttributeValueAt(i);
                    stack.push_back(n.FirstChild());
                }
            }
        } else {
            EXPECT_STRNE(xml.GetLastErrorMessage(), L"");
        }
    }
}

TEST(SkinXml, DeepNestingFailsInsteadOfExhaustingTheStack) {
    std::wstring deep;
    // None of the 200,000 elements is closed, so the message shows that the depth limit stopped
    // the parser before it could complain about a missing end tag.
    for (int i = 0; i < 200000; ++i) deep += L"<a>";
    CSkinXml xml;
    EXPECT_FALSE(xml.LoadFromText(deep.c_str()));
    EXPECT_STREQ(xml.GetLastErrorMessage(), L"Elements nested too deeply");

    std::wstring fine;
    for (int i = 0; i < 100; ++i) fine += L"<a>";
    for (int i = 0; i < 100; ++i) fine += L"</a>";
    // Reuses the parser that has just failed: a new load must start from a fresh state, and 100
    // levels must be within the limit.
    EXPECT_TRUE(xml.LoadFromText(fine.c_str()));
}
