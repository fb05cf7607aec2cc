// The countdown tile, its setting dialog and the reminder band, in real windows: texts,
// the minutes sent to the owner, closing, placement on the screen, and pictures.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kernel/AppMessages.h"
#include "meeting/CountdownRemindUI.h"
#include "meeting/CountdownSettingUI.h"
#include "meeting/TallowickUI.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

// WS_CHILD ties the tile to the owner window: destroying the owner destroys the tile in the same
// call. TearDown and the test of the vanishing parent both depend on this.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// The reminder band is made with this style and a null parent, so no other window takes it down.
// Each band test has to close the band itself.
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

// Binary mode hands the bytes over unchanged. A file that can't be opened gives an empty string,
// on which json::parse throws, so a missing language file fails the test.
std::string ReadLanguageFile(const std::string& name)
{
    std::ifstream in(Utility::getLanguageDir() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CountdownWindows : public CompanionWindows {
protected:
    // Gives null when the window can't be created or isn't painted in time, so callers assert on
    // the result before using it.
    TallowickUI* OpenTile(int minutes)
    {
        auto* tile = new TallowickUI(owner.Hwnd(), minutes);
        if (!tile->CreateNativeWindow(owner.Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE)) {
            // Deleted by hand because no window was created that could free it. Once creation has
            // succeeded the tile frees itself with its window, which is why the failed paint wait
            // below returns null without a delete.
            delete tile;
            return nullptr;
        }
        return WaitPainted(tile) ? tile : nullptr;
    }
    CountdownSettingUI* ClickTile(TallowickUI* tile)
    {
        // A click can open a second dialog while an earlier one is still up. Remembering the
        // earlier pointer lets the wait tell the two apart; waiting for any non-null dialog would
        // return the old one at once.
        CountdownSettingUI* before = tile->GetSettingWindow();
        UiTest::PostClickOn(tile->GetWindowHandle(), tile->GetManager().FindControlByName(L"btn_countdown"));
        if (!UiTest::PumpUntil([&] { return tile->GetSettingWindow() && tile->GetSettingWindow() != before; }, 10000))
            return nullptr;
        CountdownSettingUI* setting = tile->GetSettingWindow();
        return WaitPainted(setting) ? setting : nullptr;
    }

    void TearDown() override
    {
        // The tiles are children of the owner: they go with it.
        ::DestroyWindow(owner.Hwnd());
        CompanionWindows::TearDown();
    }

    // gtest builds a new fixture object for each test, so every test gets its own owner window and
    // its own record of received messages.
    OwnerWindow owner;
};

TEST_F(CountdownWindows, TileShowsTheMinutesAndStandsAtItsPlace)
{
    TallowickUI* tile = OpenTile(20);
    ASSERT_NE(tile, nullptr);
    // the minutes it was made with, not the skin's fixed text
    EXPECT_EQ(std::wstring(tile->GetTimeLabel()->GetText().GetData()), L"20 min");
    // The label is read straight after the call with no messages pumped, so SetMinutes has to
    // change the text before it returns.
    tile->SetMinutes(25);
    EXPECT_EQ(std::wstring(tile->GetTimeLabel()->GetText().GetData()), L"25 min");
    // Language 0 gives the Chinese text and 1 the English. The same 25 is set again after the
    // switch because the label text is built in SetMinutes, which therefore must not skip an
    // unchanged number.
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
    tile->SetMinutes(25);
    EXPECT_EQ(std::wstring(tile->GetTimeLabel()->GetText().GetData()), L"25分钟");
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(1));
    // a translation holding printf marks is shown as it stands, only its "%d" replaced
    const nlohmann::json ids = nlohmann::json::parse(ReadLanguageFile("txt_id.json"));
    // Has to stop the test here: ids is const, and operator[] on a const json object with a
    // missing key is undefined behaviour.
    ASSERT_TRUE(ids.contains("%d min"));
    // Replaces the text stored under the id of "%d min". Given to printf as a format, "%s" would
    // take the 7 for a pointer and "%n" would write to memory; plain replacement of "%d" gives
    // "%s%n 7 %x".
    Utility::addLanguageText(ids["%d min"].get<int>(), L"%s%n %d %x");
    tile->SetMinutes(7);
    EXPECT_EQ(std::wstring(tile->GetTimeLabel()->GetText().GetData()), L"%s%n 7 %x");
    // Loads English once more, so the odd text set above isn't left in place of the real one.
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(1));

    // Measured from the owner's outer rectangle, so the expected offsets hold wherever the owner
    // stands on the screen.
    const RECT rc = WindowRect(tile->GetWindowHandle());
    const RECT parent = WindowRect(owner.Hwnd());
    EXPECT_EQ(rc.left - parent.left, 50);
    EXPECT_EQ(rc.top - parent.top, 10);
    EXPECT_EQ(rc.right - rc.left, 187);
    EXPECT_EQ(rc.bottom - rc.top, 57);
    // The condition is never true, so this just handles messages for 200 ms and lets outstanding
    // painting finish before the picture is taken.
    UiTest::PumpUntil([&] { return false; }, 200);
    SavePicture(L"countdown_tile", owner.Hwnd());
}

TEST_F(CountdownWindows, OkSendsTheTypedMinutesAsSecondsCancelSendsNothing)
{
    // Minutes become seconds: 20 * 60 = 1200. Text without a usable number, a negative one or an
    // empty field still sends the message, with 0; only btn_no sends none.
    const struct {
        const wchar_t* typed;
        const wchar_t* button;
        std::vector<std::pair<UINT, WPARAM>> sent;
    } cases[] = {
        {L"20", L"btn_ok", {{WM_SET_SPEAKER_TIME, 1200}}},
        {L"20", L"btn_no", {}},
        {L"ab", L"btn_ok", {{WM_SET_SPEAKER_TIME, 0}}},
        {L"-5", L"btn_ok", {{WM_SET_SPEAKER_TIME, 0}}},
        {L"", L"btn_ok", {{WM_SET_SPEAKER_TIME, 0}}},
    };
    TallowickUI* tile = OpenTile(15);
    ASSERT_NE(tile, nullptr);
    // One tile serves all rows. Each round expects 15 in the new dialog, even after "20" was
    // confirmed, so the dialog reports to the owner and leaves the tile's own minutes alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.typed) + L" " + c.button);
        CountdownSettingUI* setting = ClickTile(tile);
        ASSERT_NE(setting, nullptr);
        // the dialog starts with the tile's minutes
        EXPECT_EQ(std::wstring(setting->GetEdit()->GetText().GetData()), L"15");
        setting->GetEdit()->SetText(c.typed);
        // Cleared once the dialog is open, so the comparison below covers just what the button
        // causes.
        owner.Clear();
        UiTest::PostClickOn(setting->GetWindowHandle(), setting->GetManager().FindControlByName(c.button));
        // The wait comes before the comparison: an empty list proves that cancelling sends nothing
        // only when the dialog has already finished.
        ASSERT_TRUE(UiTest::PumpUntil([&] { return tile->GetSettingWindow() == nullptr; }, 10000));
        EXPECT_EQ(owner.Received(), c.sent);
    }
    // Leading blanks are skipped and reading stops at the "x": 7 * 60 = 420.
    EXPECT_EQ(CountdownSettingUI::SecondsFromText(L"  7x"), 420);
    // A number too large for an integer is held at 86400 seconds, which is 1440 minutes, instead
    // of wrapping round.
    EXPECT_EQ(CountdownSettingUI::SecondsFromText(L"99999999999999999999"), 86400);
}

TEST_F(CountdownWindows, SettingDialogPicture)
{
    TallowickUI* tile = OpenTile(15);
    ASSERT_NE(tile, nullptr);
    CountdownSettingUI* setting = ClickTile(tile);
    ASSERT_NE(setting, nullptr);
    const RECT rc = WindowRect(setting->GetWindowHandle());
    EXPECT_EQ(rc.right - rc.left, 564);
    EXPECT_EQ(rc.bottom - rc.top, 336);
    UiTest::PumpUntil([&] { return false; }, 200);
    SavePicture(L"countdown_setting", setting->GetWindowHandle());
}

TEST_F(CountdownWindows, TheTileClosesTheNewestDialogAndGoesWithItsParent)
{
    TallowickUI* tile = OpenTile(15);
    ASSERT_NE(tile, nullptr);
    CountdownSettingUI* first = ClickTile(tile);
    ASSERT_NE(first, nullptr);
    // Taken while the pointer is still good. Dialogs free themselves, so later checks ask the ref
    // and don't touch the pointer.
    WindowRef<CountdownSettingUI> firstRef(first);
    CountdownSettingUI* second = ClickTile(tile);
    ASSERT_NE(second, nullptr);
    WindowRef<CountdownSettingUI> secondRef(second);
    tile->CloseSettingWindow();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !secondRef; }, 10000));
    // The tile keeps track of the newest dialog alone: the first stays open, and GetSettingWindow
    // turns null instead of falling back to it.
    EXPECT_TRUE(firstRef);
    EXPECT_EQ(tile->GetSettingWindow(), nullptr);

    // the meeting window goes: the tile goes with it and frees itself
    WindowRef<TallowickUI> tileRef(tile);
    ::DestroyWindow(owner.Hwnd());
    // No pumping is needed, since DestroyWindow destroys the children before it returns.
    EXPECT_FALSE(tileRef);
    // The tile has lost track of this dialog and is gone itself, so the test closes it.
    firstRef.Close();
}

TEST_F(CountdownWindows, ReminderBandSpansTheScreenAt15Percent)
{
    auto* remind = new CountdownRemindUI("");
    ASSERT_TRUE(remind->CreateNativeWindow(nullptr, L"remind", kPopupStyle, WS_EX_WINDOWEDGE));
    WindowRef<CountdownRemindUI> ref(remind);
    remind->ShowNative(true, true);
    ASSERT_TRUE(WaitPainted(remind));
    const RECT rc = WindowRect(remind->GetWindowHandle());
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 162);
    EXPECT_EQ(rc.right, 1920);
    EXPECT_EQ(rc.bottom - rc.top, 66);
    // an empty reminder keeps the skin's own text
    EXPECT_EQ(Utility::translate(remind->GetContentLabel()->GetText().GetData()),
              L"Less than 2 minutes of your lesson remain, please keep to time");
    SavePicture(L"countdown_remind_default", remind->GetWindowHandle());

    // 15 percent of the height: 1080 * 15 / 100 = 162 and 1440 * 15 / 100 = 216.
    EXPECT_EQ(CountdownRemindUI::TopFor(1080), 162);
    EXPECT_EQ(CountdownRemindUI::TopFor(1440), 216);

    // a timer that is not its own leaves it open; its own closes it
    ::SendMessageW(remind->GetWindowHandle(), WM_TIMER, 77, 0);
    // Had the foreign timer posted a close, it would be carried out here, before the check that
    // the band is still open.
    UiTest::PumpPending();
    EXPECT_TRUE(ref);
    ::SendMessageW(remind->GetWindowHandle(), WM_TIMER, CountdownRemindUI::kCloseTimer, 0);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !ref; }, 10000));
}

TEST_F(CountdownWindows, AClickOnTheBandClosesIt)
{
    auto* remind = new CountdownRemindUI("Time is nearly up");
    ASSERT_TRUE(remind->CreateNativeWindow(nullptr, L"remind", kPopupStyle, WS_EX_WINDOWEDGE));
    WindowRef<CountdownRemindUI> ref(remind);
    // ShowNative isn't called in this test: WS_VISIBLE in the style shows the band on creation,
    // which is enough for painting and clicking.
    ASSERT_TRUE(WaitPainted(remind));
    UiTest::PostClickOn(remind->GetWindowHandle(), remind->GetManager().FindControlByName(L"btn_close"));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !ref; }, 10000));
}

}  // namespace
