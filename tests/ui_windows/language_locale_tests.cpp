// The language table as a window sees it, run twice by CTest: once under
// LC_ALL=zh_CN.UTF-8 and once under LC_ALL=en_US.UTF-8. The locale picks the language, the shipped files beside the
// program give the texts, placeholders are replaced, and the texts also reach
// the skin's own "%{N}" tokens when the loader mirrors them into the skin table.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CUiString.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

using SkinUI::CSkinManager;

namespace {

// The number the shipped "txt_id.json" gives a key.
int NumberOf(const char* key)
{
    nlohmann::json ids = Utility::loadJsonFile(Utility::getLanguageDir() + "txt_id.json");
    return ids.value(key, -1);
}

bool ExpectChinese()
{
    const char* value = std::getenv("LC_ALL");
    return value && std::string(value).find("zh_CN") != std::string::npos;
}

class LocaleLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Utility::clearLanguageTable();
        chinese = Utility::isChineseLocale();
        ASSERT_TRUE(Utility::loadLanguageTable(chinese ? 0 : 1, [](int number, const std::wstring& text) {
            CSkinManager::AddLanguageText(number, text.c_str());
        }));
    }
    bool chinese = false;
};

}  // namespace

TEST_F(LocaleLanguage, TheProcessLocaleChoosesTheLanguage)
{
    EXPECT_EQ(chinese, ExpectChinese()) << Utility::getLocaleName();
    EXPECT_EQ(Utility::translate(L"%[cancel]"), chinese ? L"\u53d6\u6d88" : L"Cancel");
}

TEST_F(LocaleLanguage, PlaceholdersAndMissingKeys)
{
    std::wstring info = Utility::translate(L"%[info]");
    EXPECT_NE(info, L"%[info]");
    EXPECT_EQ(Utility::translate(L"%[info] more"), info);       // the placeholder's text alone
    EXPECT_EQ(Utility::translate(L"abc %[info]"), L"abc %[info]");  // not at the start
    EXPECT_EQ(Utility::translate(L"%[no such key]"), L"%[no such key]");
    EXPECT_EQ(Utility::translate(L"%[info"), L"%[info");
    std::wstring byNumber = L"%{" + std::to_wstring(NumberOf("info")) + L"}";
    EXPECT_EQ(Utility::translate(byNumber), info);
    EXPECT_EQ(Utility::translate(L"%{99999}"), L"%{99999}");
    EXPECT_EQ(Utility::translateKey(L"%[cancel]"), chinese ? "\xE5\x8F\x96\xE6\xB6\x88" : "Cancel");
}

TEST_F(LocaleLanguage, SkinTokensReadTheSameTexts)
{
    std::wstring token = L"%{" + std::to_wstring(NumberOf("cancel")) + L"}";
    CUiString tip((token + L" / " + token + L" / %{x}").c_str());
    CSkinManager::ExpandLanguageTokens(tip);
    std::wstring cancel = Utility::translate(L"%[cancel]");
    EXPECT_EQ(std::wstring(tip.GetData()), cancel + L" / " + cancel + L" / %{x}");
}
