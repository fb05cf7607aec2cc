// Shared pieces of the window tests (see WindowsBaseFixture.h). Test thread only.
#include "tests/windows_base/WindowsBaseFixture.h"

#include <gtest/gtest.h>

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/StandardControls.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/ScreenScaleForTesting.h"
#include "utils/Utility.h"
#include "windows/CWndShadow.h"

namespace WindowsBaseTest {

namespace {

// The control tags and the shadow class, before any test.
class Environment : public ::testing::Environment {
public:
    // Registering the tags here lets the probe windows build their controls from markup tags, and
    // calling EnsureShadowClass covers probes opened with a shadow.
    void SetUp() override
    {
        SkinUI::RegisterStandardControls();
        EnsureShadowClass();
    }
};

// The initialiser runs before main, so the environment is known when the tests start; googletest
// takes ownership of the object and deletes it.
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

bool LoadLanguage(int language)
{
    // Cleared first, so a number that the new language lacks does not keep its text from the
    // language before.
    Utility::clearLanguageTable();
    return Utility::loadLanguageTable(language, [](int number, const std::wstring& text) {
        SkinUI::CSkinManager::AddLanguageText(number, text.c_str());
    });
}

void EnsureShadowClass()
{
    // The plain flag is enough because calls come from the test thread alone; later calls return
    // without registering again.
    static bool done = false;
    if (!done) {
        CWndShadow::RegisterWindowClass(::GetModuleHandleW(nullptr));
        done = true;
    }
}

bool ProbeWindow::Open(int x, int y, int width, int height)
{
    if (!Create(x, y, width, height))
        return false;
    // False means that creation failed or that the wait ended before both conditions held.
    return UiTest::PumpUntil([this] { return windowInits >= 1 && Painted(); });
}

RECT WindowRect(HWND hwnd)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

std::wstring PictureFolder()
{
    std::wstring folder = UiTest::ModuleFolder() + L"pictures\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring PictureLook::Suffix() const
{
    // Adding 0.5 before the cut rounds to the nearest percent, so a product just under a whole
    // number is not cut to the one below.
    return std::wstring(language == 0 ? L"zh_" : L"en_") + std::to_wstring(static_cast<int>(scale * 100.0f + 0.5f));
}

const std::vector<PictureLook>& PictureLooks()
{
    static const std::vector<PictureLook> looks = {{0, 1.0f}, {1, 1.0f}, {0, 1.5f}, {1, 1.5f}};
    return looks;
}

ScopedPictureLook::ScopedPictureLook(const PictureLook& look)
{
    m_loaded = LoadLanguage(look.language);
    m_locale = ::GetThreadLocale();
    ::SetThreadLocale(MAKELCID(look.language == 0 ? MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)
                                                   : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                               SORT_DEFAULT));
    BaseWindow::SetScreenScaleForTesting(look.scale);
    SetScreenWidthScaleForTesting(look.scale);
    // Must be read before the next call replaces it. The ratio times 873 gives back the height in
    // pixels; for a look of 1.5 the new one is 1309.5 + 0.5, so 1310.
    m_reference = static_cast<int>(GetScaleToReference() * 873.0f + 0.5f);
    SetScaleReference(static_cast<int>(873.0f * look.scale + 0.5f));
}

ScopedPictureLook::~ScopedPictureLook()
{
    BaseWindow::SetScreenScaleForTesting(0.0f);
    SetScreenWidthScaleForTesting(0.0f);
    SetScaleReference(m_reference);
    ::SetThreadLocale(m_locale);
    // The language before the look is not remembered, and the pins above are dropped, not put
    // back, so looks must not be nested.
    LoadLanguage(0);
}

}  // namespace WindowsBaseTest
