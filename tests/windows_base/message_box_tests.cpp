// The message box: its three kinds, sizes and texts, scaling and centring, the width
// fitting of long texts, every button ending the box with 1, kind 2's login page,
// and the box being modal to the window that opened it.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/BackendHosts.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/Utility.h"
#include "windows/MessageBoxUI.h"

using namespace SkinUI;
using namespace WindowsBaseTest;

namespace {

// Forty characters: wider than every box at font 23.
const wchar_t kLongText[] = L"这是一段很长的提示文字，用来检查消息框会不会按照文字的长度变宽并且保持居中显示。";

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguage(0));
        ASSERT_TRUE(m_owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 560, 240, 800, 600));
        MessageBoxUI::SetUrlOpener([this](const std::wstring& url) { m_opened.push_back(url); });
    }
    void TearDown() override
    {
        MessageBoxUI::SetUrlOpener(nullptr);
        if (::IsWindow(m_owner.GetWindowHandle()))
            ::DestroyWindow(m_owner.GetWindowHandle());
    }
    HWND Owner() const { return m_owner.GetWindowHandle(); }

    // Creates `box` owned by the owner and fills it, as the modal pattern does.
    bool Open(MessageBoxUI& box, const std::wstring& content, int kind)
    {
        if (!box.CreateNativeWindow(Owner(), L"", 0x96C80000, 0x108))
            return false;
        box.ShowMessage(L"提示", content, L"确定", kind);
        box.CenterOnOwner();
        return true;
    }
    // Runs `box` modally; once it is shown and painted, `onShown` looks at it and
    // `button` is clicked. False when the box was never seen shown or the click did
    // not happen; `result` receives RunModal's result.
    static bool RunAndClick(MessageBoxUI& box, const wchar_t* button, const std::function<void()>& onShown,
                            UINT* result)
    {
        std::unique_ptr<UiTest::ScriptedStep> click;
        UiTest::ScriptedStep look([&] { return Shown(box); },
                                  [&] {
                                      if (onShown)
                                          onShown();
                                      click = UiTest::ClickWhenShown(button);
                                  });
        *result = box.RunModal();
        return look.Ran() && click && click->Ran();
    }
    static bool Shown(MessageBoxUI& box)
    {
        return ::IsWindowVisible(box.GetWindowHandle()) && box.GetManager().GetOffscreenBitmap() != nullptr &&
               !box.GetManager().IsInPaint();
    }

    UiTest::SolidWindow m_owner{RGB(240, 240, 240)};
    std::vector<std::wstring> m_opened;
};

RECT Rect(HWND hwnd)
{
    return WindowRect(hwnd);
}

int CentreX(const RECT& rc)
{
    return (rc.left + rc.right) / 2;
}

int CentreY(const RECT& rc)
{
    return (rc.top + rc.bottom) / 2;
}

// The width of `text` on one line in the box's content font.
int TextWidth(MessageBoxUI& box, const std::wstring& text)
{
    HFONT font = box.GetManager().GetFontHandle(box.GetContentLabel()->GetFont());
    return UiTest::TextExtent(font, text).cx;
}

}  // namespace

TEST_F(MessageBoxTest, EachKindShowsItsOwnBoxAtItsSizeAndEveryButtonEndsWithOne)
{
    const struct {
        int kind;
        int width;
        int height;
        const wchar_t* button;
        bool opensLoginPage;
    } cases[] = {
        {0, 345, 185, L"btn_ok_0", false},
        {1, 645, 385, L"btn_ok_1", false},
        {2, 345, 185, L"btn_ok_2", true},
        {2, 345, 185, L"btn_cancel_2", false},
    };
    ScopedScreenScale pinned(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_opened.clear();
        MessageBoxUI box(true);
        ASSERT_TRUE(Open(box, L"短", c.kind));
        HWND hwnd = box.GetWindowHandle();
        RECT rc = Rect(hwnd);
        EXPECT_EQ(rc.right - rc.left, c.width);
        EXPECT_EQ(rc.bottom - rc.top, c.height);
        EXPECT_TRUE(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), Owner());

        for (int other = 0; other < 3; ++other) {
            CControlUI* otherBox = box.GetManager().FindControlByName((L"box_" + std::to_wstring(other)).c_str());
            ASSERT_NE(otherBox, nullptr);
            EXPECT_EQ(otherBox->IsVisible(), other == c.kind) << other;
        }
        ASSERT_NE(box.GetBox(), nullptr);
        ASSERT_NE(box.GetTitleLabel(), nullptr);
        ASSERT_NE(box.GetContentLabel(), nullptr);
        ASSERT_NE(box.GetOkButton(), nullptr);
        EXPECT_EQ(std::wstring(box.GetTitleLabel()->GetText().GetData()), L"提示");
        EXPECT_EQ(std::wstring(box.GetContentLabel()->GetText().GetData()), L"短");
        EXPECT_EQ(std::wstring(box.GetOkButton()->GetText().GetData()), L"确定");
        EXPECT_EQ(box.GetCancelButton() != nullptr, c.kind == 2);
        EXPECT_EQ(box.GetButtonRow() != nullptr, c.kind == 2);

        bool ownerEnabledWhileShown = true;
        RECT shownRect = {};
        UINT result = 0;
        ASSERT_TRUE(RunAndClick(box, c.button, [&] {
            ownerEnabledWhileShown = ::IsWindowEnabled(Owner()) != FALSE;
            shownRect = Rect(hwnd);
        }, &result));
        EXPECT_EQ(result, 1u);
        EXPECT_FALSE(ownerEnabledWhileShown);
        EXPECT_TRUE(::IsWindowEnabled(Owner()));
        // The box's shadow went with it.
        EXPECT_EQ(::FindWindowW(CWndShadow::kClassName, nullptr), nullptr);
        // A short text keeps the layout's size.
        EXPECT_EQ(shownRect.right - shownRect.left, c.width);
        if (c.opensLoginPage) {
            ASSERT_EQ(m_opened.size(), 1u);
            EXPECT_EQ(m_opened[0], MessageBoxUI::LoginPageUrl());
        } else {
            EXPECT_TRUE(m_opened.empty());
        }
    }
}

TEST_F(MessageBoxTest, TheLoginPageIsOnTheWebSitesHostOverHttps)
{
    const std::wstring url = MessageBoxUI::LoginPageUrl();
    EXPECT_EQ(url, L"https://" + std::wstring(L"www.velmora.cn") + L"/v2/login");
    ASSERT_TRUE(Utility::setValue<std::string>(backend_hosts::kWebHostKey, "web.example.test"));
    EXPECT_EQ(MessageBoxUI::LoginPageUrl(), L"https://web.example.test/v2/login");
    Utility::setValue<std::string>(backend_hosts::kWebHostKey, "");
    EXPECT_EQ(MessageBoxUI::LoginPageUrl(), url);
}

TEST_F(MessageBoxTest, AtScaleOnePointFiveTheBoxGrowsAndStaysCentredOnItsOwner)
{
    ScopedScreenScale pinned(1.5f);
    MessageBoxUI box(true);
    ASSERT_TRUE(Open(box, L"短", 0));
    RECT shown = {};
    UINT result = 0;
    ASSERT_TRUE(RunAndClick(box, L"btn_ok_0", [&] { shown = Rect(box.GetWindowHandle()); }, &result));
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(shown.right - shown.left, 517);
    EXPECT_EQ(shown.bottom - shown.top, 277);
    RECT owner = Rect(Owner());
    EXPECT_NEAR(CentreX(shown), CentreX(owner), 1);
    EXPECT_NEAR(CentreY(shown), CentreY(owner), 1);
}

TEST_F(MessageBoxTest, ALongTextWidensTheBoxSymmetricallyAboutItsCentre)
{
    const struct {
        int kind;
        float scale;
        int inset;
    } cases[] = {{0, 1.0f, 45}, {2, 1.0f, 45}, {0, 1.5f, 67}, {2, 1.5f, 67}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.scale);
        ScopedScreenScale pinned(c.scale);
        MessageBoxUI box(true);
        ASSERT_TRUE(Open(box, kLongText, c.kind));
        RECT shown = {};
        UINT result = 0;
        ASSERT_TRUE(RunAndClick(box, c.kind == 2 ? L"btn_cancel_2" : L"btn_ok_0",
                                [&] { shown = Rect(box.GetWindowHandle()); }, &result));
        EXPECT_EQ(result, 1u);

        // The text's own extent in the label's font, and a pixel of room on each side.
        const int needed = TextWidth(box, kLongText) + 2;
        const int total = needed + 2 * c.inset;
        EXPECT_EQ(shown.right - shown.left, total);
        RECT owner = Rect(Owner());
        EXPECT_NEAR(CentreX(shown), CentreX(owner), 1);
        EXPECT_EQ(box.GetBox()->GetFixedWidth(), total);
        EXPECT_EQ(box.GetContentLabel()->GetFixedWidth(), needed);
        const int okWidth = box.GetOkButton()->GetFixedWidth();
        if (c.kind == 2) {
            const int half = needed / 2;
            const int cancelWidth = box.GetCancelButton()->GetFixedWidth();
            EXPECT_EQ(box.GetButtonRow()->GetFixedWidth(), needed);
            // Cancel in the middle of the left half, OK in the middle of the right.
            EXPECT_EQ(box.GetCancelButton()->GetPadding().left, (half - cancelWidth) / 2);
            EXPECT_EQ(box.GetOkButton()->GetPadding().left, half - okWidth);
            RECT cancel = box.GetCancelButton()->GetBounds();
            RECT ok = box.GetOkButton()->GetBounds();
            const int boxCentre = total / 2;
            EXPECT_NEAR(boxCentre - (cancel.left + cancel.right) / 2, (ok.left + ok.right) / 2 - boxCentre, 2);
        } else {
            EXPECT_EQ(box.GetOkButton()->GetPadding().left, (total - okWidth) / 2 - c.inset);
        }
    }
}

TEST_F(MessageBoxTest, AVeryLongTextWidensTheBoxNoFurtherThanTheScreenAndWrapsTheRest)
{
    ScopedScreenScale pinned(1.5f);
    MessageBoxUI box(true);
    const std::wstring text = std::wstring(kLongText) + kLongText;
    ASSERT_TRUE(Open(box, text, 0));
    RECT shown = {};
    UiTest::Pixels picture;
    UINT result = 0;
    ASSERT_TRUE(RunAndClick(box, L"btn_ok_0", [&] {
        UiTest::PumpPending();
        shown = Rect(box.GetWindowHandle());
        picture = UiTest::CaptureWindow(box.GetWindowHandle());
    }, &result));
    EXPECT_EQ(result, 1u);
    ASSERT_FALSE(picture.Empty());
    picture.SaveBmp(PictureFolder() + L"box0_wrapped_zh_150.bmp");
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.bottom, ::GetSystemMetrics(SM_CYSCREEN));

    // No text is lost past the screen's edge: the label breaks it into lines that
    // its height holds, and the box grew by as much as the label did.
    CLabelUI* label = box.GetContentLabel();
    EXPECT_TRUE(label->IsMultiLine());
    const SIZE line = UiTest::TextExtent(box.GetManager().GetFontHandle(label->GetFont()), text);
    ASSERT_GT(line.cy, 0);
    const int lines = (line.cx + label->GetFixedWidth() - 1) / label->GetFixedWidth();
    EXPECT_GE(lines, 2);
    EXPECT_GE(label->GetFixedHeight(), lines * line.cy);
    const int grownBy = label->GetFixedHeight() - 52;  // the layout's 35 at 1.5
    EXPECT_GT(grownBy, 0);
    EXPECT_EQ(shown.bottom - shown.top, 277 + grownBy);
    EXPECT_EQ(box.GetBox()->GetFixedHeight(), 277 + grownBy);
}

// The back end's message is shown whole, however long: a box that would be taller than
// the work area stops at it, its text scrolls, and its button stays on the work area.
TEST_F(MessageBoxTest, AVeryLongMessageScrollsAndKeepsItsButtonOnTheWorkArea)
{
    ScopedScreenScale pinned(1.0f);
    std::wstring text;
    while (text.size() < 5000)
        text += kLongText;
    text.resize(5000);
    MessageBoxUI box(true);
    ASSERT_TRUE(Open(box, text, 0));
    RECT shown = {};
    RECT ok = {};
    SIZE extent = {};
    UiTest::Pixels picture;
    UINT result = 0;
    ASSERT_TRUE(RunAndClick(box, L"btn_ok_0", [&] {
        UiTest::PumpPending();
        shown = Rect(box.GetWindowHandle());
        ok = box.GetOkButton()->GetBounds();
        ::MapWindowPoints(box.GetWindowHandle(), nullptr, reinterpret_cast<POINT*>(&ok), 2);
        if (box.GetTextBox())
            extent = box.GetTextBox()->GetScrollExtent();
        picture = UiTest::CaptureWindow(box.GetWindowHandle());
    }, &result));
    EXPECT_EQ(result, 1u);
    picture.SaveBmp(PictureFolder() + L"box0_scrolling_zh_100.bmp");
    RECT work = {};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.bottom, work.bottom);
    EXPECT_GE(ok.top, work.top);
    EXPECT_LE(ok.bottom, work.bottom);
    EXPECT_GT(ok.bottom, ok.top);
    // Nothing is cut: the label holds every line and its box scrolls over them.
    CLabelUI* label = box.GetContentLabel();
    EXPECT_EQ(std::wstring(label->GetText().GetData()), text);
    ASSERT_NE(box.GetTextBox(), nullptr);
    EXPECT_GT(label->GetFixedHeight(), box.GetTextBox()->GetFixedHeight());
    EXPECT_GT(extent.cy, 0);
}

// A box widened (and grown) to its text shows its shadow around its final size: the
// box is fitted before it is first shown, so the shadow is rendered for that size.
TEST_F(MessageBoxTest, TheShadowSurroundsABoxWidenedToItsText)
{
    std::wstring veryLong;
    while (veryLong.size() < 4890)
        veryLong += kLongText;
    veryLong.resize(4890);
    const struct {
        const char* name;
        float scale;
        std::wstring text;
    } cases[] = {
        {"widened at 0.75", 0.75f, kLongText},
        {"4,890 characters at 1.0: wrapped and scrolled", 1.0f, veryLong},
        {"a short text at 1.5", 1.5f, L"短"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScreenScale pinned(c.scale);
        MessageBoxUI box(true);
        ASSERT_TRUE(Open(box, c.text, 0));
        HWND hwnd = box.GetWindowHandle();
        RECT shown = {};
        RECT shadow = {};
        bool shadowShown = false;
        UINT result = 0;
        ASSERT_TRUE(RunAndClick(box, L"btn_ok_0", [&] {
            UiTest::PumpPending();
            shown = Rect(hwnd);
            // The shadow window is owned by the box.
            for (HWND w = ::FindWindowExW(nullptr, nullptr, CWndShadow::kClassName, nullptr); w;
                 w = ::FindWindowExW(nullptr, w, CWndShadow::kClassName, nullptr)) {
                if (::GetWindow(w, GW_OWNER) == hwnd) {
                    shadow = Rect(w);
                    shadowShown = ::IsWindowVisible(w) != FALSE;
                }
            }
        }, &result));
        EXPECT_TRUE(shadowShown);
        RECT expected = shown;
        ::InflateRect(&expected, 10, 10);  // size 10, no offset
        EXPECT_TRUE(::EqualRect(&shadow, &expected))
            << "box " << shown.left << "," << shown.top << " " << shown.right - shown.left << "x"
            << shown.bottom - shown.top << ", shadow " << shadow.left << "," << shadow.top << " "
            << shadow.right - shadow.left << "x" << shadow.bottom - shadow.top;
    }
}

// An English text is measured as it is drawn: the box holds the whole text and is no
// wider than the text needs (nor narrower than its layout).
TEST_F(MessageBoxTest, AnEnglishBoxFitsItsTextAndIsNoWiderThanItNeeds)
{
    ASSERT_TRUE(LoadLanguage(1));
    const struct {
        int kind;
        int layoutWidth;
        const wchar_t* content;
        const wchar_t* button;
    } kinds[] = {
        {0, 345, L"%[meeting number or name is null]", L"btn_ok_0"},
        {1, 645, L"%[is last version]", L"btn_ok_1"},
        {2, 345, L"%[there are no Velmora period, go to our webite]", L"btn_cancel_2"},
        {0, 345, L"OK", L"btn_ok_0"},
    };
    for (float scale : {1.0f, 1.5f}) {
        ScopedScreenScale pinned(scale);
        for (const auto& k : kinds) {
            const std::wstring text = Utility::translate(k.content);
            SCOPED_TRACE(testing::Message() << "scale " << scale << " kind " << k.kind << " text " << text.size());
            MessageBoxUI box(true);
            ASSERT_TRUE(Open(box, text, k.kind));
            RECT shown = {};
            UINT result = 0;
            ASSERT_TRUE(RunAndClick(box, k.button, [&] { shown = Rect(box.GetWindowHandle()); }, &result));
            const int textWidth = TextWidth(box, text);
            const RECT inset = box.GetBox()->GetInset();
            const int width = shown.right - shown.left;
            EXPECT_GE(box.GetContentLabel()->GetFixedWidth(), textWidth);
            EXPECT_LE(width, std::max(static_cast<int>(k.layoutWidth * scale) + 1,
                                      static_cast<int>(textWidth + inset.left + inset.right + 4)));
            EXPECT_GE(width, static_cast<int>(k.layoutWidth * scale) - 1);
            EXPECT_EQ(box.GetBox()->GetFixedWidth(), width);
            RECT owner = Rect(Owner());
            EXPECT_NEAR(CentreX(shown), CentreX(owner), 1);
        }
    }
    LoadLanguage(0);
}

namespace {
// Box windows made on this thread while the hook is set, and whether each was made visible.
std::vector<bool> g_madeVisible;

LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        wchar_t name[32] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(wParam), name, 32);
        if (std::wstring(name) == L"Velmora")
            g_madeVisible.push_back((create->lpcs->style & WS_VISIBLE) != 0);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST_F(MessageBoxTest, RunOpensTheBoxModalToItsOwner)
{
    ScopedScreenScale pinned(1.0f);
    // The box is never on the screen before it is filled and centred: it is made
    // hidden, and its modal loop shows it.
    g_madeVisible.clear();
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, &WatchCreation, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HWND seenOwner = nullptr;
    bool ownerEnabled = true;
    std::unique_ptr<UiTest::ScriptedStep> click;
    UiTest::ScriptedStep look(
        [&] {
            HWND box = ::FindWindowW(L"Velmora", nullptr);
            return box && ::IsWindowVisible(box) && UiTest::TopSkinManager() != nullptr;
        },
        [&] {
            HWND box = ::FindWindowW(L"Velmora", nullptr);
            seenOwner = ::GetWindow(box, GW_OWNER);
            ownerEnabled = ::IsWindowEnabled(Owner()) != FALSE;
            // The owner refuses to close while its box runs: it is disabled.
            click = UiTest::ClickWhenShown(L"btn_ok_0");
        });
    EXPECT_EQ(MessageBoxUI::Run(Owner(), L"提示", L"内容", L"确定", 0), 1u);
    ::UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_madeVisible, std::vector<bool>{false});
    ASSERT_TRUE(look.Ran());
    EXPECT_EQ(seenOwner, Owner());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(::IsWindowEnabled(Owner()));
}

TEST_F(MessageBoxTest, AKindWithoutABoxShowsNothing)
{
    for (int kind : {-1, 3}) {
        EXPECT_EQ(MessageBoxUI::Run(Owner(), L"提示", L"内容", L"确定", kind), 0u) << kind;
        EXPECT_EQ(::FindWindowW(L"Velmora", nullptr), nullptr);
    }
    // ShowMessage itself leaves every member empty and the window hidden.
    MessageBoxUI box(true);
    ASSERT_TRUE(box.CreateNativeWindow(Owner(), L"", 0x96C80000, 0x108));
    box.ShowMessage(L"提示", L"内容", L"确定", 7);
    EXPECT_EQ(box.GetBox(), nullptr);
    EXPECT_EQ(box.GetOkButton(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(box.GetWindowHandle()));
    ::DestroyWindow(box.GetWindowHandle());
}

// Pictures of each kind at 1.0 and 1.5 in Chinese and English, left in "pictures"
// beside the executable to be looked at; each shows its blue button and its text. One
// row per picture.
namespace {

struct BoxPicture {
    int language;
    float scale;
    int kind;
    const wchar_t* content;
    const wchar_t* button;
};

void PrintTo(const BoxPicture& p, std::ostream* out)
{
    *out << "kind " << p.kind << " in " << (p.language == 0 ? "Chinese" : "English") << " at " << p.scale;
}

std::string BoxPictureName(const testing::TestParamInfo<BoxPicture>& info)
{
    const BoxPicture& p = info.param;
    return "Kind" + std::to_string(p.kind) + (p.language == 0 ? "_Chinese_" : "_English_") +
           std::to_string(static_cast<int>(p.scale * 100));
}

std::vector<BoxPicture> BoxPictures()
{
    const struct {
        int kind;
        const wchar_t* content;
        const wchar_t* button;
    } kinds[] = {
        {0, L"%[meeting number or name is null]", L"btn_ok_0"},
        {1, L"%[is last version]", L"btn_ok_1"},
        {2, L"%[there are no Velmora period, go to our webite]", L"btn_ok_2"},
    };
    std::vector<BoxPicture> pictures;
    for (int language = 0; language < 2; ++language)
        for (float scale : {1.0f, 1.5f})
            for (const auto& k : kinds)
                pictures.push_back({language, scale, k.kind, k.content, k.button});
    return pictures;
}

class PicturesOfEveryKind : public MessageBoxTest, public testing::WithParamInterface<BoxPicture> {};

}  // namespace

TEST_P(PicturesOfEveryKind, AtBothScalesInBothLanguages)
{
    const BoxPicture& k = GetParam();
    const int language = k.language;
    const float scale = k.scale;
    ASSERT_TRUE(LoadLanguage(language));
    ScopedScreenScale pinned(scale);
    MessageBoxUI box(true);
    ASSERT_TRUE(box.CreateNativeWindow(Owner(), L"", 0x96C80000, 0x108));
    box.ShowMessage(Utility::translate(L"%[info]"), Utility::translate(k.content),
                    Utility::translate(L"%[ok]"), k.kind);
    box.CenterOnOwner();
    UiTest::Pixels picture;
    UINT result = 0;
    ASSERT_TRUE(RunAndClick(box, k.button, [&] {
        UiTest::PumpPending();
        picture = UiTest::CaptureWindow(box.GetWindowHandle());
    }, &result));
    EXPECT_EQ(result, 1u);
    ASSERT_FALSE(picture.Empty());
    wchar_t name[64] = {};
    swprintf(name, 64, L"box%d_%ls_%d.bmp", k.kind, language == 0 ? L"zh" : L"en", static_cast<int>(scale * 100));
    picture.SaveBmp(PictureFolder() + name);

    const RECT all = {0, 0, picture.Width(), picture.Height()};
    EXPECT_GT(picture.CountNear(all, 0x4787FF, 12), 100) << "no button";
    // Text: dark grey content, blue title, white button label.
    EXPECT_GT(picture.CountNear(all, 0x333333, 40), 20) << "no content text";
    LoadLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(MessageBoxTest, PicturesOfEveryKind, testing::ValuesIn(BoxPictures()), BoxPictureName);
