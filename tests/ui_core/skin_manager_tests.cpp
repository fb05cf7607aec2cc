// Skin manager: construction, skin source statics, resource tables and the
// window settings of a skin's "Window" element.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/ui_harness/PngFixture.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/ZipFixture.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/SkinZip.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A hidden top-level window for the manager to bind to.
class HostWindow {
public:
    // A window class name can be registered only once per process, so the static flag lets each
    // test create its own host. The window procedure is plain DefWindowProcW: messages do not
    // reach the manager through it.
    HostWindow() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"UiCoreTestHost";
            RegisterClassW(&wc);
            registered = true;
        }
        // WS_POPUP without a border makes the client area the full 200 x 100, and without
        // WS_VISIBLE the window stays hidden until a test shows it.
        m_hwnd = CreateWindowExW(0, L"UiCoreTestHost", L"host", WS_POPUP, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Tests declare the host before the manager, so the manager is destroyed first, while its
    // window still exists.
    ~HostWindow() { DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// Creates what the first bound manager of a process leaves for the process
// (the shared default font and outline pen, the window DC cache), so that a
// GDI count taken after it sees only what a test's own managers leave.
void WarmUpGdi() {
    // The local manager and window are gone on return; only what the process keeps remains. Call
    // this before taking the GDI count, or those lasting objects would look like leaks of the
    // test.
    HostWindow host;
    CSkinManager m;
    m.BindWindow(host.Get());
    m.GetDefaultFontEntry();
    CSkinManager::GetOutlinePen();
}

// Declared first in a test, so its destructor runs last, after the test's managers are gone. Being
// a destructor, it also runs when a failed ASSERT leaves the test early, which keeps shared state
// from reaching the next test.
struct SharedReset {
    ~SharedReset() {
        CSkinManager::ReleaseSharedResources();
        CSkinManager::SetSkinFolder(L"");
    }
};

}  // namespace

// The manager is never bound here, so the colours, default font and pen must exist from
// construction alone. The colours are shared between managers, so this test relies on others
// putting back what they change.
TEST(SkinManager, FirstManagerSetsTheSharedDefaults) {
    CSkinManager m;
    EXPECT_EQ(m.GetDisabledTextColor(), 0xFFA7A6AAu);
    EXPECT_EQ(m.GetBaseTextColor(), 0xFF000000u);
    EXPECT_EQ(m.GetLinkColor(), 0xFF0000FFu);
    EXPECT_EQ(m.GetLinkHoverColor(), 0xFFD3215Fu);
    EXPECT_EQ(m.GetSelectedBkColor(), 0xFFBAE4FFu);
    TUiFont* font = m.GetDefaultFontEntry();
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->hFont, nullptr);
    EXPECT_FALSE(font->faceName.IsEmpty());
    EXPECT_GT(font->tm.tmHeight, 0);
    EXPECT_NE(CSkinManager::GetOutlinePen(), nullptr);
    EXPECT_EQ(m.GetLastMousePos().x, -1);
    EXPECT_EQ(m.GetHostWindow(), nullptr);
}

// Counts are compared with the size at the start rather than with fixed numbers, so managers
// already in the list do not matter.
TEST(SkinManager, BindingJoinsTheManagerListAndDestructionLeavesIt) {
    HostWindow host;
    int before = CSkinManager::GetManagers().GetSize();
    {
        CSkinManager m;
        m.BindWindow(host.Get(), L"login");
        EXPECT_EQ(CSkinManager::GetManagers().GetSize(), before + 1);
        EXPECT_EQ(m.GetHostWindow(), host.Get());
        EXPECT_NE(m.GetHostDC(), nullptr);
        EXPECT_STREQ(m.GetName(), L"login");
        // Binding again still takes over the name: null turns "login" into an empty string.
        m.BindWindow(host.Get(), nullptr);  // same window: not listed twice
        EXPECT_EQ(CSkinManager::GetManagers().GetSize(), before + 1);
        EXPECT_STREQ(m.GetName(), L"");
    }
    EXPECT_EQ(CSkinManager::GetManagers().GetSize(), before);
}

// A backslash is added only when the text is not empty and does not already end in either kind of
// slash. An empty folder must stay empty, because SharedReset uses that to clear the setting.
TEST(SkinManager, SkinFolderGetsOneTrailingBackslash) {
    SharedReset reset;
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"skin", L"skin\\"}, {L"skin/", L"skin/"}, {L"skin\\", L"skin\\"}, {L"", L""}};
    for (const Case& c : cases) {
        CSkinManager::SetSkinFolder(c.in);
        EXPECT_STREQ(CSkinManager::GetSkinFolder().GetData(), c.out) << c.in;
    }
}

TEST(SkinManager, ModuleFolderNeedsAnInstance) {
    EXPECT_TRUE(CSkinManager::GetModuleFolder().IsEmpty());
    CSkinManager::SetModuleInstance(GetModuleHandleW(nullptr));
    CUiString folder = CSkinManager::GetModuleFolder();
    // The instance is cleared before the first ASSERT, so a failure there cannot leave it set for
    // later tests.
    CSkinManager::SetModuleInstance(nullptr);
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(folder.GetAt(folder.GetLength() - 1), L'\\');
    EXPECT_EQ(CSkinManager::GetResourceModule(), nullptr);
}

// Naming the same buffer and size twice must keep the open handle. Comparing the two handles
// proves it, since the archive is not asked for by a file name here.
TEST(SkinManager, SkinArchiveInMemoryIsOpenedOnce) {
    SharedReset reset;
    std::string archive = ZipFixture().Add("skin/a.xml", "<Window/>").Build();
    CSkinManager::UseSkinZipInMemory(archive.data(), static_cast<unsigned int>(archive.size()));
    SkinZipHandle* first = CSkinManager::GetSkinZipHandle();
    ASSERT_NE(first, nullptr);
    CSkinManager::UseSkinZipInMemory(archive.data(), static_cast<unsigned int>(archive.size()));
    EXPECT_EQ(CSkinManager::GetSkinZipHandle(), first);
    EXPECT_STREQ(CSkinManager::GetSkinZipName().GetData(), L"membuffer");
    EXPECT_TRUE(CSkinManager::IsSkinZipCached());
}

// The name is relative to the skin folder, so the folder has to be set first. The flag decides
// whether the handle is kept: the repeated call with true returns the same one, and changing only
// the flag to false drops it.
TEST(SkinManager, SkinArchiveFileIsReopenedOnlyWhenNameOrFlagChange) {
    SharedReset reset;
    TempFolder dir;
    dir.Write(L"skin.zip", ZipFixture().Add("skin/a.xml", "<Window/>").Build());
    CSkinManager::SetSkinFolder(dir.Path().c_str());
    CSkinManager::UseSkinZipFile(L"skin.zip", true);
    SkinZipHandle* first = CSkinManager::GetSkinZipHandle();
    ASSERT_NE(first, nullptr);
    CSkinManager::UseSkinZipFile(L"skin.zip", true);
    EXPECT_EQ(CSkinManager::GetSkinZipHandle(), first);
    CSkinManager::UseSkinZipFile(L"skin.zip", false);
    EXPECT_EQ(CSkinManager::GetSkinZipHandle(), nullptr);
    EXPECT_FALSE(CSkinManager::IsSkinZipCached());
}

// A token is a percent sign followed by a number in braces. Anything else stays as it is: an id
// without text, letters in the braces, a missing percent sign or a missing closing brace. In
// L"%%{12}%" the first percent sign is plain text and the second opens the token.
TEST(SkinManager, LanguageTokensAreExpanded) {
    SharedReset reset;
    CSkinManager m;
    CSkinManager::AddLanguageText(12, L"\u767B\u5F55");
    CSkinManager::AddLanguageText(12, L"Sign in");  // replaces (and frees) the first
    // Inserted text must not be scanned again, or this entry would expand without end. L"a%{13}b"
    // therefore becomes L"ax%{13}yb" after one replacement.
    CSkinManager::AddLanguageText(13, L"x%{13}y");  // names itself
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"%{12} or %{12}", L"Sign in or Sign in"},
        {L"%{ab} and %{12}", L"%{ab} and Sign in"},
        {L"%{99} stays", L"%{99} stays"},
        {L"100% {12} %{12", L"100% {12} %{12"},
        {L"%%{12}%", L"%Sign in%"},
        {L"a%{13}b", L"ax%{13}yb"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        CUiString s(c.in);
        CSkinManager::ExpandLanguageTokens(s);
        EXPECT_STREQ(s.GetData(), c.out) << c.in;
    }
    EXPECT_STREQ(CSkinManager::GetLanguageText(12), L"Sign in");
    // An id without text gives null, which callers can tell apart from an empty text.
    EXPECT_EQ(CSkinManager::GetLanguageText(14), nullptr);
}

// Setting a colour without the shared flag detaches that window from the shared value. The later
// shared change reaches `follows`, which had no colour of its own, but not `own`; a manager
// constructed afterwards starts with the new shared value.
TEST(SkinManager, SharedColourReachesOnlyWindowsThatFollowedIt) {
    CSkinManager follows, own;
    own.SetBaseTextColor(0xFF112233);
    DWORD old = follows.GetBaseTextColor();
    follows.SetBaseTextColor(0xFF445566, true);
    EXPECT_EQ(follows.GetBaseTextColor(), 0xFF445566u);
    EXPECT_EQ(own.GetBaseTextColor(), 0xFF112233u);
    CSkinManager later;
    EXPECT_EQ(later.GetBaseTextColor(), 0xFF445566u);
    later.SetBaseTextColor(old, true);  // put the shared value back for other tests
}

// The table is applied from top to bottom to one manager, so repeated names show which entry
// counts. Known names match in any case (SIZE), and number lists fill missing places with 0, as
// with maxinfo "900".
TEST(SkinManager, WindowAttributesFollowTheTable) {
    HostWindow host;
    CSkinManager m;
    m.BindWindow(host.Get());
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"SIZE", L"320,240"},           {L"sizebox", L"4,5,6,7"},         {L"caption", L"0,0,0,32"},
        {L"roundcorner", L"5,6"},        {L"mininfo", L"300,200"},         {L"maxinfo", L"900"},
        {L"showdirty", L"TRUE"},         {L"NOACTIVATE", L"true"},         {L"noactivate", L"True"},
        {L"defaultfontcolor", L"#FF102030"}, {L"linkfontcolor", L"FF102030"}, {L"selectedcolor", L"#80FFFFFF"},
        {L"myattr", L"first"},           {L"myattr", L"second"},           {L"empty", L""},
    };
    for (const Case& c : cases) m.ApplyWindowAttribute(c.name, c.value);
    EXPECT_EQ(m.GetInitialSize().cx, 320);
    EXPECT_EQ(m.GetInitialSize().cy, 240);
    RECT rc;
    GetWindowRect(host.Get(), &rc);
    // The frameless popup makes the outer rectangle equal to the requested size.
    EXPECT_EQ(rc.right - rc.left, 320);  // no root yet: resized at once
    EXPECT_EQ(rc.bottom - rc.top, 240);
    EXPECT_EQ(m.GetSizeBorder().right, 6);
    EXPECT_EQ(m.GetCaptionArea().bottom, 32);
    EXPECT_EQ(m.GetCornerSize().cy, 6);
    EXPECT_EQ(m.GetMinTrackSize().cx, 300);
    EXPECT_EQ(m.GetMaxTrackSize().cx, 900);
    EXPECT_EQ(m.GetMaxTrackSize().cy, 0);
    EXPECT_TRUE(m.IsShowDirty());
    EXPECT_TRUE(m.IsNoActivate());
    // The value first stored under this name is still there: the later lower-case entry with
    // L"True" has not replaced it.
    EXPECT_STREQ(m.GetExtraWindowAttribute(L"NOACTIVATE"), L"true");
    EXPECT_EQ(m.GetBaseTextColor(), 0xFF102030u);
    // Both entries name FF102030, one with a leading # and one without, so equality shows that the
    // # is optional.
    EXPECT_EQ(m.GetLinkColor(), m.GetBaseTextColor());
    EXPECT_EQ(m.GetSelectedBkColor(), 0x80FFFFFFu);
    // For names the manager does not know, the first value stays and later ones are dropped.
    EXPECT_STREQ(m.GetExtraWindowAttribute(L"myattr"), L"first");
    // An empty value is not stored at all, so the lookup gives null rather than an empty string.
    EXPECT_EQ(m.GetExtraWindowAttribute(L"empty"), nullptr);
}

// Window opacity and layered mode are separate states sharing one style bit: opacity 200 sets
// WS_EX_LAYERED while IsLayered() stays false. Code that needs to know the mode must ask the
// manager, not the window style.
TEST(SkinManager, OpacityAndLayeredModeChangeTheWindowStyle) {
    HostWindow host;
    CSkinManager m;
    m.BindWindow(host.Get());
    m.ApplyWindowAttribute(L"opacity", L"200");
    EXPECT_EQ(m.GetWindowOpacity(), 200);
    EXPECT_TRUE(GetWindowLongPtrW(host.Get(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(m.IsLayered());
    // Values above the byte range are clamped, so 999 becomes 255 instead of wrapping to 231.
    m.ApplyWindowAttribute(L"layeredopacity", L"999");
    EXPECT_EQ(m.GetLayeredOpacity(), 255);
    m.SetLayered(true);
    EXPECT_TRUE(m.IsLayered());
    m.SetLayered(false);
    EXPECT_FALSE(m.IsLayered());
    // Leaving layered mode removes the style bit, although the opacity attribute had set it before
    // the mode was entered.
    EXPECT_FALSE(GetWindowLongPtrW(host.Get(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

// The inner block ends before the final count, so both managers and the window have released their
// objects by then. The list taken beside the count serves only to describe new objects when the
// check fails.
TEST(SkinManager, FontsAreStoredByIdAndFreedWithTheirSet) {
    SharedReset reset;
    WarmUpGdi();
    const int gdiBefore = GdiObjectCount();
    const std::vector<HGDIOBJ> objectsBefore = GdiObjectsInUse();
    {
        HostWindow host;
        CSkinManager m;
        m.BindWindow(host.Get());
        HFONT f1 = m.CreateFontEntry(1, L"Arial", 14, true, false, false);
        ASSERT_NE(f1, nullptr);
        EXPECT_EQ(m.GetFontHandle(1), f1);
        EXPECT_GT(m.GetFontEntry(1)->tm.tmHeight, 0);
        // The old font of this id goes away with its description: searching for Arial 14 bold
        // below finds nothing, while the new description returns the new handle.
        HFONT f1b = m.CreateFontEntry(1, L"Arial", 16, false, true, false);  // replaces id 1
        EXPECT_EQ(m.GetFontHandle(1), f1b);
        EXPECT_EQ(m.FindFontHandle(L"Arial", 16, false, true, false), f1b);
        EXPECT_EQ(m.FindFontHandle(L"Arial", 14, true, false, false), nullptr);
        // Both a negative id and an unknown one fall back to the default font, so callers get a
        // usable handle.
        EXPECT_EQ(m.GetFontHandle(-1), m.GetDefaultFontEntry()->hFont);
        EXPECT_EQ(m.GetFontHandle(77), m.GetDefaultFontEntry()->hFont);
        // The last argument puts the font into the shared set, which is why `other`, created
        // afterwards and never given a font, finds it under id 2.
        HFONT shared = m.CreateFontEntry(2, L"SimSun", 12, false, false, true, true);
        CSkinManager other;
        EXPECT_EQ(other.GetFontHandle(2), shared);
        EXPECT_EQ(other.GetFontEntryByHandle(shared)->italic, true);
        // This changes the default of one manager only; `other` must keep the default it had.
        m.ReplaceDefaultFont(L"Arial", 20, false, false, false);
        EXPECT_EQ(m.GetDefaultFontEntry()->size, 20);
        EXPECT_NE(other.GetDefaultFontEntry()->size, 20);
        // The face name field of LOGFONTW holds 32 characters including the terminator. A name of
        // 40 must neither overrun it nor make the creation fail.
        std::wstring longFace(40, L'F');
        EXPECT_NE(m.CreateFontEntry(3, longFace.c_str(), 12, false, false, false), nullptr);
        // Adds 190 ids in only five sizes, 10 to 14, so many entries have the same description and
        // each still needs its own release.
        for (int id = 10; id < 200; ++id) m.CreateFontEntry(id, L"Arial", 10 + id % 5, false, false, false);
        m.ClearFonts(true);
    }
    EXPECT_LE(GdiObjectCount(), gdiBefore + 2) << DescribeNewGdiObjects(objectsBefore);  // the window's DC may stay cached
}

TEST(SkinManager, ImagesLoadFromTheSkinFolderAndAreFreedExactlyOnce) {
    SharedReset reset;
    TempFolder dir;
    CSkinManager::SetSkinFolder(dir.Path().c_str());
    // Each picture gets its own low byte, the alpha, from 0x80 up to 0xF7 for i = 119, so the sum
    // never carries into the blue byte.
    for (int i = 0; i < 120; ++i) dir.Write(L"img" + std::to_wstring(i) + L".png", SolidPng(3, 2, 0xFF000080u + i));
    dir.Write(L"bad.png", "not a png at all");
    WarmUpGdi();
    const int gdiBefore = GdiObjectCount();
    const std::vector<HGDIOBJ> objectsBefore = GdiObjectsInUse();
    {
        CSkinManager m;
        for (int i = 0; i < 120; ++i) {
            std::wstring name = L"img" + std::to_wstring(i) + L".png";
            // Odd numbers ask for a saved copy of the bits and multiples of three go into the
            // shared set. The checks below rely on this: img3 is shared, while img4 and img5
            // belong to this manager.
            TUiImage* image = m.LoadImageEntry(name.c_str(), nullptr, 0, i % 2 == 1, i % 3 == 0);
            ASSERT_NE(image, nullptr) << i;
            EXPECT_EQ(image->width, 3);
            EXPECT_EQ(image->height, 2);
            EXPECT_EQ(image->savedBits != nullptr, i % 2 == 1);
            // Looking images up while loading others must not disturb the maps.
            EXPECT_EQ(m.FindImageEntry(L"img0.png") != nullptr, true);
        }
        // A failed load returns null and leaves no entry behind, as the lookup of bad.png
        // confirms.
        EXPECT_EQ(m.LoadImageEntry(L"bad.png"), nullptr);
        EXPECT_EQ(m.LoadImageEntry(L"missing.png"), nullptr);
        EXPECT_EQ(m.LoadImageEntry(L""), nullptr);
        EXPECT_EQ(m.FindImageEntry(L"bad.png"), nullptr);
        // The image is already loaded, so this returns the existing entry instead of reading the
        // file again.
        TUiImage* again = m.GetOrLoadImage(L"img5.png");
        EXPECT_EQ(again, m.FindImageEntry(L"img5.png"));
        // An explicit load replaces the entry of that name, so `again` must not be used from here
        // on.
        TUiImage* replaced = m.LoadImageEntry(L"img5.png");
        EXPECT_EQ(m.FindImageEntry(L"img5.png"), replaced);
        CSkinManager other;
        EXPECT_NE(other.FindImageEntry(L"img3.png"), nullptr);  // shared
        EXPECT_EQ(other.FindImageEntry(L"img4.png"), nullptr);  // the first window's own
        // With true the shared images go too, which `other` notices: img3, found a moment ago, is
        // missing. Pointers other managers hold to shared images do not survive this call.
        m.ClearImages(true);
        EXPECT_EQ(other.FindImageEntry(L"img3.png"), nullptr);
    }
    // The count must match exactly: no window is bound inside the block, so no cached window DC
    // needs an allowance.
    EXPECT_EQ(GdiObjectCount(), gdiBefore) << DescribeNewGdiObjects(objectsBefore);
}

// A lookup tries the manager's own set first and then the shared one. Setting a class again
// replaces its text, and class names are case-sensitive, so L"button" finds nothing.
TEST(SkinManager, ClassDefaultsPreferTheWindowSet) {
    SharedReset reset;
    CSkinManager m, other;
    m.SetClassDefaults(L"Button", L"textcolor=\"#FF000000\"", true);
    EXPECT_STREQ(other.GetClassDefaults(L"Button"), L"textcolor=\"#FF000000\"");
    m.SetClassDefaults(L"Button", L"width=\"10\"");
    m.SetClassDefaults(L"Button", L"width=\"20\"");
    EXPECT_STREQ(m.GetClassDefaults(L"Button"), L"width=\"20\"");
    EXPECT_EQ(m.GetClassDefaults(L"button"), nullptr);
    // Only the manager's own entry is removed, so the shared text it was hiding shows again.
    m.ClearClassDefaults();
    EXPECT_STREQ(m.GetClassDefaults(L"Button"), L"textcolor=\"#FF000000\"");
    // From here on, entries set without the shared flag go to the shared set as well, which is how
    // `other` sees L"Label".
    m.ShareAllResources(true);
    m.SetClassDefaults(L"Label", L"x");
    EXPECT_STREQ(other.GetClassDefaults(L"Label"), L"x");
}

TEST(SkinManager, OptionGroupsKeepEachControlOnce) {
    CSkinManager m;
    // These are made-up addresses, usable only because joining and leaving a group compare and
    // store the pointers. Touching the control in those methods would crash this test.
    auto* a = reinterpret_cast<CControlUI*>(0x1000);
    auto* b = reinterpret_cast<CControlUI*>(0x2000);
    EXPECT_TRUE(m.JoinOptionGroup(L"g", a));
    EXPECT_FALSE(m.JoinOptionGroup(L"g", a));
    EXPECT_TRUE(m.JoinOptionGroup(L"g", b));
    EXPECT_FALSE(m.JoinOptionGroup(nullptr, a));
    EXPECT_FALSE(m.JoinOptionGroup(L"g", nullptr));
    ASSERT_NE(m.GetOptionGroupMembers(L"g"), nullptr);
    EXPECT_EQ(m.GetOptionGroupMembers(L"g")->GetSize(), 2);
    m.LeaveOptionGroup(L"g", a);
    // The group disappears with its last member, so the lookup gives null rather than an empty
    // list.
    m.LeaveOptionGroup(L"g", b);
    EXPECT_EQ(m.GetOptionGroupMembers(L"g"), nullptr);
    m.JoinOptionGroup(L"h", a);
    m.ClearOptionGroups();
    EXPECT_EQ(m.GetOptionGroupMembers(L"h"), nullptr);
}

TEST(SkinManager, MarkDirtyClampsTheRectangle) {
    HostWindow host;
    CSkinManager m;
    m.BindWindow(host.Get());
    ShowWindow(host.Get(), SW_SHOWNA);  // hidden windows keep no update region
    // Showing the window marks it for painting; clearing that first leaves only what MarkDirty
    // adds.
    ValidateRect(host.Get(), nullptr);
    // Negative edges move to 0 while the far edges stay, giving 0, 0, 5, 5.
    m.MarkDirty(RECT{-10, -10, 5, 5});
    RECT update;
    ASSERT_TRUE(GetUpdateRect(host.Get(), &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 5);
    ValidateRect(host.Get(), nullptr);
    m.MarkDirty(RECT{20, 20, 10, 10});  // inverted: collapses to nothing
    EXPECT_FALSE(GetUpdateRect(host.Get(), &update, FALSE));
}

TEST(SkinManager, ImagesFromTheSkinArchiveFailCleanlyWhenDamagedOrTooLarge) {
    SharedReset reset;
    std::string good = SolidPng(4, 4, 0xFF000080u);  // red, alpha 128
    // A valid picture at first; only its header is altered below. A PNG has an 8-byte signature,
    // then a 4-byte length and a 4-byte type, so the width starts at byte 16 and the height at
    // byte 20, both with the high byte first. 00 01 86 A0 is 100000, and four bytes per pixel
    // would need 40 GB.
    std::string huge = SolidPng(2, 2, 0xFF00FF00u);
    // Claim 100000 x 100000 pixels in the header (the CRC of IHDR is not checked by the decoder's size test).
    huge[16] = 0x00; huge[17] = 0x01; huge[18] = static_cast<char>(0x86); huge[19] = static_cast<char>(0xA0);
    huge[20] = 0x00; huge[21] = 0x01; huge[22] = static_cast<char>(0x86); huge[23] = static_cast<char>(0xA0);
    ZipFixture f;
    f.Add("res/good.png", good);
    f.Add("res/truncated.png", good.substr(0, good.size() / 2));
    f.Add("res/huge.png", huge);
    f.Add("res/crc.png", good);
    // back() is the entry added last, so this line must directly follow the one that adds crc.png.
    f.entries.back().corruptCrc = true;
    std::string archive = f.Build();
    CSkinManager::UseSkinZipInMemory(archive.data(), static_cast<unsigned int>(archive.size()));
    WarmUpGdi();
    const int gdiBefore = GdiObjectCount();
    const std::vector<HGDIOBJ> objectsBefore = GdiObjectsInUse();
    {
        HostWindow host;
        CSkinManager m;
        m.BindWindow(host.Get());
        // Names in the archive are matched without regard to case or to the kind of slash: this
        // finds res/good.png.
        TUiImage* image = m.LoadImageEntry(L"RES\\GOOD.PNG");
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->hasAlpha);
        // Pixels are stored blue, green, red, alpha, so index 2 is the red of the first pixel: 255
        // * 128 / 255 = 128.
        EXPECT_EQ(image->bits[2], 0x80);  // red 255 at alpha 128 is stored premultiplied
        EXPECT_EQ(m.LoadImageEntry(L"res/truncated.png"), nullptr);
        EXPECT_EQ(m.LoadImageEntry(L"res/huge.png"), nullptr);
        EXPECT_EQ(m.LoadImageEntry(L"res/crc.png"), nullptr);

        // The attribute loads its image and also switches the window to layered mode. The image
        // comes from the same table as other images, so a lookup by name returns the very same
        // entry.
        m.ApplyWindowAttribute(L"layeredimage", L"file='res/good.png' corner='1,1,1,1'");
        EXPECT_TRUE(m.IsLayered());
        EXPECT_EQ(m.GetLayeredImage().image, m.FindImageEntry(L"res/good.png"));
    }
    // One extra object is tolerated here, unlike in the folder test, because a window was bound
    // and its DC may remain cached.
    EXPECT_LE(GdiObjectCount(), gdiBefore + 1) << DescribeNewGdiObjects(objectsBefore);
}
