#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

#include "tests/utils/TestSupport.h"
#include "utils/Utility.h"

using nlohmann::json;

namespace {

// The program folder's "lang" copy made by the build beside this test program.
class ShippedLanguage : public ::testing::Test {
protected:
    void SetUp() override { Utility::clearLanguageTable(); }
    json load(const std::string& name) { return json::parse(ReadFileBytes(Utility::getLanguageDir() + name)); }
};

TEST_F(ShippedLanguage, DefaultFolderIsLangBesideTheProgram)
{
    std::string dir = Utility::getLanguageDir();
    EXPECT_EQ(dir.substr(dir.size() - 6), "\\lang\\");
    EXPECT_TRUE(FileExists(dir + "language_enum.json"));
}

TEST_F(ShippedLanguage, EveryKeyHasANumberAndATextInBothLanguages)
{
    json names = load("language_enum.json");
    ASSERT_EQ(names, json({"simple_chinese", "english"}));
    json ids = load("txt_id.json");
    json chinese = load("simple_chinese.json");
    json english = load("english.json");
    std::set<int> numbers;
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        ASSERT_TRUE(it.value().is_number_integer()) << it.key();
        EXPECT_TRUE(numbers.insert(it.value().get<int>()).second) << "number used twice: " << it.key();
        EXPECT_TRUE(chinese.contains(it.key()) && chinese[it.key()].is_string()) << it.key();
        EXPECT_TRUE(english.contains(it.key()) && english[it.key()].is_string()) << it.key();
    }
    EXPECT_EQ(chinese.size(), ids.size());
    EXPECT_EQ(english.size(), ids.size());
    for (const char* key : {"info", "process already exists, is resetup", "cancel", "ok", "%d min",
                            "%d month %d day", "mail", "velmora"}) {
        EXPECT_TRUE(ids.contains(key)) << key;
    }
}

TEST_F(ShippedLanguage, ChineseAndEnglishTablesTranslateTheStartUpBox)
{
    std::map<int, std::wstring> mirrored;
    ASSERT_TRUE(Utility::loadLanguageTable(0, [&](int n, const std::wstring& t) { mirrored[n] = t; }));
    EXPECT_EQ(Utility::translate(L"%[cancel]"), L"\u53d6\u6d88");
    EXPECT_EQ(Utility::translate(L"%[info]"), L"\u63d0\u793a");
    std::wstring text;
    int number = load("txt_id.json")["cancel"].get<int>();
    ASSERT_TRUE(Utility::getLanguageText(number, &text));
    EXPECT_EQ(mirrored[number], text);

    ASSERT_TRUE(Utility::loadLanguageTable(1));
    EXPECT_EQ(Utility::translate(L"%[cancel]"), L"Cancel");
    EXPECT_NE(Utility::translate(L"%[process already exists, is resetup]"), L"%[process already exists, is resetup]");
    EXPECT_EQ(Utility::translateKey(L"%[info]"), "Info");
}

TEST(Locale, ChineseWhenTheLocaleNameHoldsZhOrCN)
{
    LCID saved = GetThreadLocale();
    int checked = 0;
    struct Case { LCID lcid; bool chinese; };
    const Case cases[] = {{MAKELCID(0x0804, SORT_DEFAULT), true}, {MAKELCID(0x0409, SORT_DEFAULT), false},
                          {MAKELCID(0x0404, SORT_DEFAULT), true}, {MAKELCID(0x0407, SORT_DEFAULT), false}};
    for (const auto& c : cases) {
        if (!SetThreadLocale(c.lcid)) continue;
        std::string name = Utility::getLocaleName();
        EXPECT_EQ(Utility::isChineseLocale(), c.chinese) << name;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    SetThreadLocale(saved);
}

class Translation : public TempAppData {
protected:
    void SetUp() override
    {
        TempAppData::SetUp();
        dir_ = appData_ + "\\lang\\";
        CreateDirectoryW(AnsiToWide(dir_).c_str(), nullptr);
        Utility::setLanguageDir(dir_);
        Utility::clearLanguageTable();
    }
    void TearDown() override
    {
        Utility::setLanguageDir("");
        TempAppData::TearDown();
    }
    void write(const std::string& name, const json& content) { ASSERT_TRUE(WriteFileBytes(dir_ + name, content.dump())); }
    void writeTables()
    {
        write("language_enum.json", json::array({"first", "second"}));
        write("first.json", json{{"info", "\u63d0\u793a"}, {"a", "text a"}, {"b", "text b"}, {"%[a", "never"}});
        write("txt_id.json", json{{"info", 1}, {"a", 2}, {"b", 3}, {"untranslated", 4}, {"nonumber", nullptr},
                                  {"version", "1.22.11071"}, {"orphan", 50}});
        ASSERT_TRUE(Utility::loadLanguageTable(0));
        Utility::addLanguageText(0, L"zero");
        Utility::addLanguageText(12, L"twelve");
        Utility::addLanguageText(50, L"fifty");
    }
    std::string dir_;
};

TEST_F(Translation, PlaceholdersFollowTheirRules)
{
    writeTables();
    struct Case { const wchar_t* in; const wchar_t* out; };
    const Case cases[] = {
        {L"%[info]", L"\u63d0\u793a"},
        {L"%[info] more", L"\u63d0\u793a"},
        {L"abc %[info]", L"abc %[info]"},
        {L"%{12}", L"twelve"},
        {L"%{x}", L"zero"},
        {L"%{99}", L"%{99}"},
        {L"%{-3}", L"%{-3}"},
        {L"%[ no closing mark", L"%[ no closing mark"},
        {L"%[a]%[b]", L"text a"},
        {L"%[%[a]]", L"%[%[a]]"},
        {L"%[unknown]", L"%[unknown]"},
        {L"%[nonumber]", L"%[nonumber]"},
        {L"%[version]", L"%[version]"},
        {L"%[untranslated]", L"untranslated"},
        {L"plain", L"plain"},
        {L"]%[a", L"]%[a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utility::translate(c.in), c.out) << WideToUtf8(c.in);
    }
    EXPECT_EQ(Utility::translateKey(L"%[info]"), "\xe6\x8f\x90\xe7\xa4\xba");
    EXPECT_EQ(Utility::translateKey(L"%{12}"), "%{12}");
}

TEST_F(Translation, KeyNumbersAreReadOnceNotOnEveryText)
{
    writeTables();
    EXPECT_EQ(Utility::translate(L"%[a]"), L"text a");
    EXPECT_EQ(Utility::translate(L"%[b]"), L"text b");
    // A changed file on disk is not seen by later translations ("a" would read
    // number 3, which holds "text b")...
    write("txt_id.json", json{{"a", 3}});
    EXPECT_EQ(Utility::translate(L"%[a]"), L"text a");
    EXPECT_EQ(Utility::translate(L"%[b]"), L"text b");
    // ...until the language table itself is loaded again.
    ASSERT_TRUE(Utility::loadLanguageTable(0));
    EXPECT_EQ(Utility::translate(L"%[b]"), L"%[b]");
}

TEST_F(Translation, MissingNumberFileIsCreatedAndLeavesTextsUnchanged)
{
    EXPECT_EQ(Utility::translate(L"%[info]"), L"%[info]");
    EXPECT_EQ(ReadFileBytes(dir_ + "txt_id.json"), "{\"version\":\"1.22.11071\"}\r\n");
}

TEST_F(Translation, MalformedOrMissingLanguageFilesFailTheLoadWithoutACrash)
{
    write("language_enum.json", json::array({"first"}));
    EXPECT_FALSE(Utility::loadLanguageTable(3)) << "no such language";
    EXPECT_FALSE(Utility::loadLanguageTable(-1));
    ASSERT_TRUE(WriteFileBytes(dir_ + "first.json", "{\"info\":"));
    write("txt_id.json", json{{"info", 1}});
    EXPECT_FALSE(Utility::loadLanguageTable(0));
    // Nested deeper than any language file: unparsable, and left where it is.
    const std::string deep = "{\"info\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
    ASSERT_TRUE(WriteFileBytes(dir_ + "first.json", deep));
    EXPECT_FALSE(Utility::loadLanguageTable(0));
    EXPECT_EQ(ReadFileBytes(dir_ + "first.json"), deep);
    write("language_enum.json", json::array({"..\\cfg"}));
    EXPECT_FALSE(Utility::loadLanguageTable(0));
    ASSERT_TRUE(WriteFileBytes(dir_ + "txt_id.json", "not json"));
    EXPECT_EQ(Utility::translate(L"%[info]"), L"%[info]");
}

}  // namespace
