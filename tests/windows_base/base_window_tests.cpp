// The window base: image descriptions, rectangles, scaling of the window and its
// controls, Escape, caption dragging and the translation of "%[key]" texts.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/Utility.h"

using namespace SkinUI;
using namespace WindowsBaseTest;

namespace {

// Checks the window base in two ways: its static helpers are called directly with tables of
// inputs, and its window behaviour is tested on real probe windows built from markup. Those tests
// follow one path: construct the probe, open it, which pumps messages until it is scaled and
// painted, then read control values or send window messages, and destroy it. The translation tests
// also swap the process's language folder for a temporary one, so the key file is under their
// control. Sizes are chosen so that halves appear and the direction of rounding shows.
struct DescriptionCase {
    const wchar_t* input;
    float scale;
    const wchar_t* expected;
};

// A control answering any class tag, for the drag-surface rule.
class TaggedControl : public CControlUI {
public:
    // Keeps the pointer and not a copy, so the tag must outlive the control; the string literals
    // of the tests do.
    explicit TaggedControl(const wchar_t* tag) : m_tag(tag) {}
    LPCWSTR GetClassTag() const override { return m_tag; }

private:
    const wchar_t* m_tag;
};

// The button's normal image description (the button offers no reader for it yet).
struct ButtonImageReader : CButtonUI {
    static std::wstring Normal(const CButtonUI& button)
    {
        // The member is named through the derived class, which passes the access check, but the
        // resulting pointer belongs to CButtonUI and so applies to any button, not just to a
        // ButtonImageReader.
        return (button.*(&ButtonImageReader::m_normalImage)).description.GetData();
    }
};

std::wstring Text(CControlUI* control)
{
    // A missing control gives a text that matches no expectation, so the test reports a readable
    // mismatch instead of crashing on a null pointer.
    return control ? std::wstring(control->GetText().GetData()) : std::wstring(L"<missing>");
}

}  // namespace

TEST(BaseWindowImages, DescriptionsAreRewrittenForTheVariantOfTheScale)
{
    // Worked example for 1.6: the cell is 18 * 1.6 = 28.8, rounded to 29, while the @150 image is
    // 27 wide; the spare 2 pixels are split, so the image runs from 1 to 28. At 2.4 the cell is 48
    // and the @200 image 40, which gives 4 to 44. The position in "dest" is dropped: 4,4,22,22
    // counts as an 18 pixel cell at the origin, and 22.5 rounds to 23. The source moves with the
    // variant, so 572 * 1.75 = 1001.
    const DescriptionCase cases[] = {
        // The snapped variant is centred in the scaled cell; other keys are dropped.
        {L"file='res/a.png' dest='0,0,18,18' corner='2,2,2,2'", 1.5f, L"file='res/a@150.png' dest='0,0,27,27'"},
        {L"file='res/Icon/logo.png' dest='4,4,22,22'", 1.25f, L"file='res/Icon/logo@125.png' dest='0,0,23,23'"},
        {L"file='res/Icon/loading.png' source='52,0,104,52' dest='0,0,52,52'", 1.5f,
         L"file='res/Icon/loading@150.png' source='78,0,156,78' dest='0,0,78,78'"},
        {L"file='res/Icon/loading.png' source='572,0,624,52' dest='0,0,52,52'", 1.75f,
         L"file='res/Icon/loading@175.png' source='1001,0,1092,91' dest='0,0,91,91'"},
        // Between two variants: the smaller image sits in the middle of the larger cell.
        {L"file='res/a.png' dest='0,0,18,18'", 1.6f, L"file='res/a@150.png' dest='1,1,28,28'"},
        {L"file='res/a.png' dest='0,0,20,20'", 0.6f, L"file='res/a@50.png' dest='1,1,11,11'"},
        {L"file='res/a.png' dest='0,0,20,20'", 2.4f, L"file='res/a@200.png' dest='4,4,44,44'"},
        {L"file='res/noext' dest='0,0,10,10'", 1.0f, L"file='res/noext@100' dest='0,0,10,10'"},
        // Without "file=" only the rectangles remain.
        {L"dest='0,0,10,10'", 2.0f, L" dest='0,0,20,20'"},
        // Kept as they are: no "dest=", or a rectangle that is not four numbers.
        {L"file='res/Button/btn_button.png' corner='5,5,5,5'", 1.5f, L"file='res/Button/btn_button.png' corner='5,5,5,5'"},
        {L"file='res/a.png' dest='0,0,18'", 1.5f, L"file='res/a.png' dest='0,0,18'"},
        {L"file='res/a.png' source='1,2' dest='0,0,18,18'", 1.5f, L"file='res/a.png' source='1,2' dest='0,0,18,18'"},
        {L"file='res/a.png' dest='0,0,18,18", 1.5f, L"file='res/a.png' dest='0,0,18,18"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseWindow::RescaleImageDescription(c.input, c.scale), c.expected) << c.input << " at " << c.scale;
}

TEST(BaseWindowImages, RectanglesAreScaledTowardZero)
{
    // The products are 4.5, 7.5, 10.5 and -13.5. The negative edge tells cutting toward zero, -13,
    // from rounding down, which would give -14.
    RECT rc = {3, 5, 7, -9};
    BaseWindow::ScaleRect(rc, 1.5f);
    EXPECT_EQ(rc.left, 4);
    EXPECT_EQ(rc.top, 7);
    EXPECT_EQ(rc.right, 10);
    EXPECT_EQ(rc.bottom, -13);
}

TEST(BaseWindowDrag, OnlyPlainLayoutsTextsAndLabelsAreDragSurfaces)
{
    // "LABEL" shows that the case of the tag does not matter. "Container" and "TabLayout" hold
    // children too, yet must not drag, so the rule goes by the listed tags and not by being a
    // container.
    const struct {
        const wchar_t* tag;
        bool drags;
    } cases[] = {
        {L"HorizontalLayout", true}, {L"VerticalLayout", true}, {L"Text", true},     {L"Label", true},
        {L"LABEL", true},            {L"Button", false},        {L"Edit", false},    {L"Option", false},
        {L"Control", false},         {L"Container", false},     {L"TabLayout", false},
    };
    for (const auto& c : cases) {
        TaggedControl control(c.tag);
        EXPECT_EQ(BaseWindow::IsDragSurface(&control), c.drags) << c.tag;
    }
    // A point with no control under it can be passed on as null and counts as no drag surface.
    EXPECT_FALSE(BaseWindow::IsDragSurface(nullptr));
}

// A window laid out at 1.0 and scaled on "windowinit".
static const wchar_t* const kScaledMarkup =
    L"<Window size=\"200,100\" caption=\"0,0,0,40\">"
    L"<Font id=\"181\" name=\"Microsoft YaHei\" size=\"18\" bold=\"true\"/>"
    L"<VerticalLayout name=\"root\" inset=\"4,6,8,10\" childpadding=\"3\">"
    L"<HorizontalLayout name=\"band\" height=\"40\">"
    L"<Label name=\"title\" text=\"Title\" width=\"60\" font=\"181\" textpadding=\"2,3,4,5\" padding=\"10,0,0,0\"/>"
    L"<Button name=\"btn\" text=\"B\" width=\"40\" normalimage=\"file='res/a.png' dest='0,0,18,18' corner='2,2,2,2'\"/>"
    L"<Control name=\"plain\" width=\"30\"/>"
    L"</HorizontalLayout>"
    L"<VerticalLayout name=\"hidden\" visible=\"false\"><Control name=\"empty\"/></VerticalLayout>"
    L"<Control name=\"floating\" float=\"true\" pos=\"10,50,30,70\"/>"
    L"</VerticalLayout></Window>";

TEST(BaseWindowScaling, WindowAndControlsGrowByTheScaleAboutTheWindowCentre)
{
    // The window opens at its unscaled size, 200 by 100, and grows while Open pumps, because the
    // probe scales itself on "windowinit".
    ProbeWindow window(kScaledMarkup, 1.5f);
    ASSERT_TRUE(window.Open(300, 200, 200, 100));

    RECT rc = WindowRect(window.GetWindowHandle());
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(rc.bottom - rc.top, 150);
    // Same centre (400, 250): 300 - 50 and 200 - 25.
    EXPECT_EQ(rc.left, 250);
    EXPECT_EQ(rc.top, 175);
    EXPECT_FLOAT_EQ(window.GetScale(), 1.5f);

    auto* root = dynamic_cast<CContainerUI*>(window.Find(L"root"));
    ASSERT_NE(root, nullptr);
    // Each side is multiplied by 1.5: 4, 6, 8, 10 become 6, 9, 12, 15.
    RECT inset = root->GetInset();
    EXPECT_EQ(inset.left, 6);
    EXPECT_EQ(inset.top, 9);
    EXPECT_EQ(inset.right, 12);
    EXPECT_EQ(inset.bottom, 15);
    // 3 * 1.5 = 4.5 is cut to 4, not rounded up.
    EXPECT_EQ(root->GetChildPadding(), 4);

    auto* title = dynamic_cast<CLabelUI*>(window.Find(L"title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFixedWidth(), 90);
    EXPECT_EQ(title->GetPadding().left, 15);
    // Left 2 and right 4 scale to whole numbers; top 3 gives 4.5 and bottom 5 gives 7.5, which are
    // cut to 4 and 7.
    RECT textPadding = title->GetTextPadding();
    EXPECT_EQ(textPadding.left, 3);
    EXPECT_EQ(textPadding.top, 4);
    EXPECT_EQ(textPadding.right, 6);
    EXPECT_EQ(textPadding.bottom, 7);
    // Font 181 (size 18, bold) becomes 271: size 27, bold copied.
    EXPECT_EQ(title->GetFont(), 271);
    // The markup declares font 181 alone, so entry 271 can exist only if scaling added it to the
    // window's manager; an id without an entry would leave the label without its font.
    TUiFont* font = window.GetManager().GetFontEntry(271);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->size, 27);
    EXPECT_TRUE(font->bold);

    // A control with neither a laid-out nor a fixed width gets width 1.
    CControlUI* empty = window.Find(L"empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetFixedWidth(), 1);
    // The height follows the same rule. The parent layout is hidden, so this control was never
    // given a size.
    EXPECT_EQ(empty->GetFixedHeight(), 1);

    // The button's image is the @150 variant centred in its scaled cell; corners go.
    auto* button = dynamic_cast<CButtonUI*>(window.Find(L"btn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ButtonImageReader::Normal(*button), L"file='res/a@150.png' dest='0,0,27,27'");
    EXPECT_EQ(button->GetFixedWidth(), 60);

    CControlUI* floating = window.Find(L"floating");
    ASSERT_NE(floating, nullptr);
    // The markup gives no width or height here, just the position 10,50,30,70. Its laid-out size
    // of 20 by 20 is scaled and stored as a fixed size of 30 by 30.
    EXPECT_EQ(floating->GetFixedWidth(), 30);
    EXPECT_EQ(floating->GetFixedHeight(), 30);
    ::DestroyWindow(window.GetWindowHandle());
}

TEST(BaseWindowScaling, AWindowWiderThanTheScreenTakesTheScreenWidthAndItsScaleShrinks)
{
    // The window asks for 1500 * 1.5 = 2250 pixels, so the case needs a primary screen narrower
    // than that. On a screen 1920 wide the scale shrinks to 1920 / 1500 = 1.28, the height becomes
    // 256 and the box 128 wide.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    ProbeWindow window(L"<Window size=\"1500,200\"><VerticalLayout>"
                       L"<Control name=\"box\" width=\"100\" height=\"20\"/></VerticalLayout></Window>",
                       1.5f);
    ASSERT_TRUE(window.Open(0, 0, 1500, 200));
    RECT rc = WindowRect(window.GetWindowHandle());
    EXPECT_EQ(rc.right - rc.left, screenWidth);
    const float expected = static_cast<float>(screenWidth) / 1500.0f;
    EXPECT_FLOAT_EQ(window.GetScale(), expected);
    EXPECT_EQ(rc.bottom - rc.top, static_cast<int>(200 * expected));
    // The controls were scaled by the shrunk factor.
    EXPECT_EQ(window.Find(L"box")->GetFixedWidth(), static_cast<int>(100 * expected));
    ::DestroyWindow(window.GetWindowHandle());
}

TEST(BaseWindowScaling, WindowsWithoutAScaleTakeTheScreenFactor)
{
    // Declared before the window, so the pin is in place when the window scales itself and is
    // released after the window object is gone.
    ScopedScreenScale pinned(1.25f);
    // No scale is passed, so the probe's own scale stays 0 and the pinned factor applies: 200 *
    // 1.25 = 250 pixels of width.
    ProbeWindow window(L"<Window size=\"200,100\"><VerticalLayout/></Window>");
    ASSERT_TRUE(window.Open(100, 100, 200, 100));
    EXPECT_FLOAT_EQ(window.GetScale(), 1.25f);
    RECT rc = WindowRect(window.GetWindowHandle());
    EXPECT_EQ(rc.right - rc.left, 250);
    ::DestroyWindow(window.GetWindowHandle());
}

TEST(BaseWindowScaling, UnpinnedWindowsTakeTheMeasuredScreenFactor)
{
    // Relies on earlier tests having released their pins. The expected value is asked for and not
    // written down, because the factor depends on the machine.
    ProbeWindow window(L"<Window size=\"200,100\"><VerticalLayout/></Window>");
    ASSERT_TRUE(window.Open(100, 100, 200, 100));
    // Under Wine at 96 DPI this is the 0.75 floor.
    EXPECT_FLOAT_EQ(window.GetScale(), GetScreenScale());
    ::DestroyWindow(window.GetWindowHandle());
}

TEST(BaseWindowKeys, EscapeLeavesTheWindowOpenWhereThePlainSkinnedWindowCloses)
{
    const std::wstring markup = L"<Window size=\"200,100\"><VerticalLayout/></Window>";
    // The plain window is the control case: its closing proves that the posted Escape really
    // arrives and is acted on, without which an open probe would show nothing.
    UiTest::SkinWindow plain(markup);
    ASSERT_TRUE(plain.Create(200, 100));
    ProbeWindow window(markup, 1.0f);
    ASSERT_TRUE(window.Create(100, 100, 200, 100));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return window.Painted() && plain.Painted(); }));

    // The key handler is asked directly first; the posted messages below then take the full way
    // through the message loop.
    EXPECT_EQ(window.HandleDefaultKey(VK_ESCAPE), 0);
    for (HWND hwnd : {plain.GetWindowHandle(), window.GetWindowHandle()}) {
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0);
    }
    // The plain window closes on its Escape; by then the probe has handled its own.
    EXPECT_TRUE(UiTest::PumpUntil([&] { return plain.GetWindowHandle() == nullptr; }));
    // Drains what is still queued, so a close that the probe's Escape might have set off would
    // take effect before the check.
    UiTest::PumpPending();
    // IsWindow is false for a null handle as well, so a probe that has closed fails here either
    // way.
    EXPECT_TRUE(::IsWindow(window.GetWindowHandle()));
    EXPECT_EQ(window.HandleDefaultKey(VK_RETURN), 0);
    ::DestroyWindow(window.GetWindowHandle());
}

TEST(BaseWindowDrag, PressesOnLabelsAndLayoutsInTheCaptionBandMoveTheWindow)
{
    // At scale 1.0 the caption bottom stays at 40, so the markup's numbers can be used as they
    // are.
    ProbeWindow window(kScaledMarkup, 1.0f);
    ASSERT_TRUE(window.Open(300, 200, 200, 100));
    HWND hwnd = window.GetWindowHandle();
    // Asks the window what lies under the middle of a control. WM_NCHITTEST carries screen
    // coordinates, hence the conversion. A missing control gives -1, which equals neither of the
    // expected answers. ASSERT macros return without a value, so a lambda that returns a result
    // has to use EXPECT.
    auto hitAt = [&](const wchar_t* name, int dy) {
        CControlUI* control = window.Find(name);
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return LRESULT(-1);
        const RECT& b = control->GetBounds();
        POINT pt = {(b.left + b.right) / 2, (b.top + b.bottom) / 2 + dy};
        ::ClientToScreen(hwnd, &pt);
        return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    // The top inset of 6 puts the band at 6 to 46, so the middle of the label, about 26, is above
    // the caption bottom of 40.
    EXPECT_EQ(hitAt(L"title", 0), HTCAPTION);
    // The button and the plain control lie in the same band as the label, so it is their kind and
    // not their place that keeps them from dragging.
    EXPECT_EQ(hitAt(L"btn", 0), HTCLIENT);
    EXPECT_EQ(hitAt(L"plain", 0), HTCLIENT);
    // Below the band (caption bottom 40) the layout is plain client area.
    EXPECT_EQ(hitAt(L"floating", 0), HTCLIENT);
    ::DestroyWindow(hwnd);
}

TEST(BaseWindowDrag, ACaptionBottomOfMinusOneReachesTheClientBottom)
{
    ProbeWindow window(L"<Window size=\"200,100\" caption=\"0,0,0,-1\"><VerticalLayout>"
                       L"<Control height=\"80\"/><Label name=\"low\" text=\"x\"/></VerticalLayout></Window>",
                       1.0f);
    ASSERT_TRUE(window.Open(300, 200, 200, 100));
    // The first control takes the top 80 pixels and the label the remaining 20, so y = 90 hits the
    // label, a drag surface, close to the bottom of the 100 pixel client area.
    POINT pt = {100, 90};
    ::ClientToScreen(window.GetWindowHandle(), &pt);
    EXPECT_EQ(::SendMessageW(window.GetWindowHandle(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCAPTION);
    ::DestroyWindow(window.GetWindowHandle());
}

// Gives each test its own key file in a temporary folder. The file must be written before a window
// is opened, since the window keeps the numbers it has read.
class BaseWindowTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before it is replaced, so that TearDown can give it back.
        m_savedDir = Utility::getLanguageDir();
        Utility::setLanguageDir(WideToNarrow(m_folder.Path()) + "\\");
        // One entry of each kind: numbers, a null, and a number written as a string. Just the true
        // numbers may turn into placeholders.
        WriteIds("{\"alpha\": 12, \"beta\": null, \"gamma\": \"7\", \"ok\": 2}");
    }
    // The folder setting outlives the test, so without this later tests would look for language
    // files in the temporary folder.
    void TearDown() override { Utility::setLanguageDir(m_savedDir); }
    void WriteIds(const std::string& json) { m_folder.Write(L"txt_id.json", json); }
    // Narrows each character by itself, without a code page, so the path must be plain ASCII.
    static std::string WideToNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    UiTest::TempFolder m_folder;
    std::string m_savedDir;
};

// Beside the good keys stand the ones that must stay: "delta" is not in the file, "plain" has no
// brackets, and in "reversed" the closing bracket comes before the opening one, so there is no key
// between them.
static const wchar_t* const kTextsMarkup =
    L"<Window size=\"300,200\"><VerticalLayout>"
    L"<Label name=\"known\" text=\"%[alpha]\"/>"
    L"<Button name=\"button\" text=\"%[ok]\"/>"
    L"<Label name=\"unknown\" text=\"%[delta]\"/>"
    L"<Label name=\"null\" text=\"%[beta]\"/>"
    L"<Label name=\"notnumber\" text=\"%[gamma]\"/>"
    L"<Label name=\"plain\" text=\"alpha\"/>"
    L"<Label name=\"reversed\" text=\"]%[alpha\"/>"
    L"</VerticalLayout></Window>";

TEST_F(BaseWindowTranslation, KeyTextsBecomeNumberedPlaceholdersAndOthersStay)
{
    ProbeWindow window(kTextsMarkup, 1.0f);
    ASSERT_TRUE(window.Open(100, 100, 300, 200));
    ::SendMessageW(window.GetWindowHandle(), WM_NCPAINT, 1, 0);
    // The key is looked up in the file and its number put in braces: "alpha" is 12, so the text
    // becomes "%{12}".
    EXPECT_EQ(Text(window.Find(L"known")), L"%{12}");
    EXPECT_EQ(Text(window.Find(L"button")), L"%{2}");
    // From here on the lookup yields no number, and the text must come through unchanged, not
    // emptied or half replaced.
    EXPECT_EQ(Text(window.Find(L"unknown")), L"%[delta]");
    EXPECT_EQ(Text(window.Find(L"null")), L"%[beta]");
    EXPECT_EQ(Text(window.Find(L"notnumber")), L"%[gamma]");
    EXPECT_EQ(Text(window.Find(L"plain")), L"alpha");
    EXPECT_EQ(Text(window.Find(L"reversed")), L"]%[alpha");
    ::DestroyWindow(window.GetWindowHandle());
}

TEST_F(BaseWindowTranslation, TheKeyFileIsReadOncePerLoadNotOnEveryNonClientPaint)
{
    ProbeWindow window(kTextsMarkup, 1.0f);
    ASSERT_TRUE(window.Open(100, 100, 300, 200));
    ::SendMessageW(window.GetWindowHandle(), WM_NCPAINT, 1, 0);
    ASSERT_EQ(Text(window.Find(L"known")), L"%{12}");

    // The file changes; the open window keeps the numbers it read.
    WriteIds("{\"alpha\": 99}");
    // Puts the key text back, so the next non-client paint has something to translate; the label
    // already read "%{12}" and would have passed untouched.
    window.Find(L"known")->SetText(L"%[alpha]");
    ::SendMessageW(window.GetWindowHandle(), WM_NCPAINT, 1, 0);
    // 12 and not 99 shows that the paint translated again, but from the numbers read earlier.
    EXPECT_EQ(Text(window.Find(L"known")), L"%{12}");
    ::DestroyWindow(window.GetWindowHandle());

    // A window loaded afterwards reads the new file.
    ProbeWindow next(kTextsMarkup, 1.0f);
    // The same markup in a new window gives 99, so the numbers are not kept for the life of the
    // process.
    ASSERT_TRUE(next.Open(100, 100, 300, 200));
    ::SendMessageW(next.GetWindowHandle(), WM_NCPAINT, 1, 0);
    EXPECT_EQ(Text(next.Find(L"known")), L"%{99}");
    ::DestroyWindow(next.GetWindowHandle());
}
