// Shared pieces of the window tests (see WindowsBaseFixture.h). Test thread only.
#include "tests/windows_base/WindowsBaseFixture.h"

#include <gtest/gtest.h>

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/StandardControls.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Utility.h"
#include "windows/CWndShadow.h"

namespace WindowsBaseTest {

namespace {

// The control tags and the shadow class, before any test.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        SkinUI::RegisterStandardControls();
        EnsureShadowClass();
    }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

bool LoadLanguage(int language)
{
    Utility::clearLanguageTable();
    return Utility::loadLanguageTable(language, [](int number, const std::wstring& text) {
        SkinUI::CSkinManager::AddLanguageText(number, text.c_str());
    });
}

void EnsureShadowClass()
{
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

}  // namespace WindowsBaseTest
