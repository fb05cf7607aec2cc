#pragma once
// Shared pieces of the window tests: a window base built from markup, a pinned
// screen factor, the language table of one language, and the shadow class.
#include <windows.h>

#include <string>
#include <vector>

#include "windows/BaseWindow.h"

namespace WindowsBaseTest {

// A BaseWindow whose layout is markup text ("<Window ...>") given by the test; it
// scales itself on "windowinit" like every window of the program.
class ProbeWindow : public BaseWindow {
public:
    explicit ProbeWindow(std::wstring markup, float windowScale = 0.0f, bool withShadow = false)
        : m_markup(std::move(markup))
    {
        scale = windowScale;
        SetShadow(withShadow, true);
    }
    LPCWSTR GetWndClassName() const override { return L"WindowsBaseProbe"; }
    CUiString GetLayoutFileName() override { return CUiString(m_markup.c_str()); }
    SkinUI::SkinSourceKind GetSkinSourceKind() override { return SkinUI::SkinSourceKind::Folder; }
    void Notify(SkinUI::tagTNotifyUI& msg) override
    {
        if (msg.sType == L"windowinit") {
            ++windowInits;
            ScaleControls();
        }
        WindowImplBase::Notify(msg);
    }
    // A visible pop-up at (x, y) of the given size.
    HWND Create(int x, int y, int width, int height, HWND owner = nullptr)
    {
        return CreateNativeWindow(owner, L"probe", WS_POPUP | WS_VISIBLE, 0, x, y, width, height);
    }
    bool Painted() { return m_manager.GetOffscreenBitmap() != nullptr && !m_manager.IsInPaint(); }
    // Creates the window and pumps until it is scaled and painted.
    bool Open(int x, int y, int width, int height);
    SkinUI::CControlUI* Find(const wchar_t* name) { return m_manager.FindControlByName(name); }

    int windowInits = 0;

private:
    std::wstring m_markup;
};

// Pins the factor that windows without a scale of their own take from the screen.
class ScopedScreenScale {
public:
    explicit ScopedScreenScale(float factor) { BaseWindow::SetScreenScaleForTesting(factor); }
    ~ScopedScreenScale() { BaseWindow::SetScreenScaleForTesting(0.0f); }
    ScopedScreenScale(const ScopedScreenScale&) = delete;
    ScopedScreenScale& operator=(const ScopedScreenScale&) = delete;
};

// Fills the program's and the framework's text tables with one language (0 Chinese,
// 1 English) from the language folder beside the test executable.
bool LoadLanguage(int language);

// Registers the shadow window class once for the process.
void EnsureShadowClass();

// Window rectangle of `hwnd`.
RECT WindowRect(HWND hwnd);

// Folder for pictures the tests leave behind to be looked at (created).
std::wstring PictureFolder();

// One of the looks every window is pictured in: a language (0 Chinese, 1 English) and
// the screen factor.
struct PictureLook {
    int language;
    float scale;
    // "zh_100", "en_150": the end of the picture's name.
    std::wstring Suffix() const;
};

// Chinese and English at 1.0 and 1.5.
const std::vector<PictureLook>& PictureLooks();

// Loads the look's language, sets the thread's locale to match (windows that choose by
// the locale, as the program chooses its language) and pins its screen factors while
// it lives (the windows' screen factor, the screen width factor and the meeting's
// reference height); Chinese is loaded again and the locale given back at its end.
class ScopedPictureLook {
public:
    explicit ScopedPictureLook(const PictureLook& look);
    ~ScopedPictureLook();
    ScopedPictureLook(const ScopedPictureLook&) = delete;
    ScopedPictureLook& operator=(const ScopedPictureLook&) = delete;
    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
    int m_reference = 0;
    LCID m_locale = 0;
};

}  // namespace WindowsBaseTest
