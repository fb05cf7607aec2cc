// The web page's commands, sent through the stand-in engine's bridge as a page sends
// them: one table of (command, arguments) and what each must do, with the defaults,
// "minutes": 0, letter case, values of the wrong type and numbers out of range.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "meeting/MeetingDialogUI.h"
#include "meeting/MeetingHintUI.h"
#include "meeting/MeetingWarp.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

// Drives the companion through the page bridge with a table of rows, each pairing a command and
// its JSON arguments with a check on the state left behind. The rows run in order against one
// running companion, so speaker time, background selection and open windows carry over from row to
// row, while the recorded messages, scripts and SDK calls are cleared before each. After the table
// come the downloads, which finish later and are polled for on disk or in the companion's state.
struct CommandCase {
    const char* name;
    const char* arguments;
    // Checked after the command ran; `sentBefore` is the number of overlay messages before.
    std::function<void(CompanionFixture&, MeetingWarp&)> check;
};

}  // namespace

class CompanionCommandTest : public CompanionFixture {
protected:
    // Backgrounds requested by pages land in the background folder under safe names.
    bool BackgroundStored(const std::string& url)
    {
        // The expected name comes from the same RoomBackgroundFile call that the setBGImg check
        // below uses, so this proves where the file lands, not what a safe name looks like.
        const std::wstring path = Utf8ToWide(Utility::getVirtualBgDirUtf8() + MeetingWarp::RoomBackgroundFile(url));
        // Polls because the command returns before the download is on disk. Only the file's
        // existence is tested, not its bytes.
        return Pump([&] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; });
    }
};

TEST_F(CompanionCommandTest, EachCommandDoesWhatItSaysWithDefaultsAndSaneNumbers)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ASSERT_NE(View(), nullptr);
    // Has to be in place before addBgImg and setBGImg run; the pattern covers both image addresses
    // below.
    backend->SetScenario("images/*", fake_backend::Scenario::Raw("JPEGDATA", 200, "image/jpeg"));
    const std::string image = backend->BackendBase() + "images/page-bg.jpg";
    const std::string applied = backend->BackendBase() + "images/applied-bg.jpg";
    // The image "setBGVirtual" asks for, in the (non-ASCII) background folder.
    const std::string testImage = Utility::getVirtualBgDirUtf8() + "test.jpg";
    {
        // An empty file is enough here, since the checks look only at the path passed on and the
        // resulting selection. CREATE_ALWAYS replaces a leftover from an earlier run, and share
        // mode 0 keeps others out until the handle is closed.
        HANDLE f = ::CreateFileW(Utf8ToWide(testImage).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ::CloseHandle(f);
    }
    // The closeVirtualBg row falls back to this stored value, so it must be empty for that row to
    // expect entry 0.
    Utility::setValue<std::string>("my_vbg", "");

    // The returned check holds its own copy of seconds, because it runs long after this call has
    // ended. Minutes become seconds, so 20 gives 1200; -5 ends at 0, and 2147483647, whose product
    // would not fit in 32 bits, ends at kMaxSeconds.
    auto speaker = [](int seconds) {
        return [seconds](CompanionFixture&, MeetingWarp& w) { EXPECT_EQ(w.GetSpeakerTime(), seconds); };
    };
    // Compares the last overlay message. Unlike setSpeakerTime, a 0 here counts: 0 x 60 + 1 gives
    // "1". The -1 row expects "900" because the setSpeakerTime row before this group left 15
    // minutes.
    auto reset = [](const char* message) {
        return [message](CompanionFixture& f, MeetingWarp&) {
            ASSERT_FALSE(f.sent.empty());
            EXPECT_EQ(f.sent.back(), message);
        };
    };
    // Holds only because the loop empties the messages before each command and waits for its work
    // to finish.
    auto nothingSent = [](CompanionFixture& f, MeetingWarp&) { EXPECT_TRUE(f.sent.empty()); };
    // The entry of the SDK's background list that is selected now (0 none, 1 blur).
    auto selects = [](int index) {
        return [index](CompanionFixture&, MeetingWarp&) { EXPECT_EQ(StandIn_SelectedBackground(), index); };
    };
    // The call log is cleared for each row, so count is what this one command caused.
    auto sdkCall = [](const char* prefix, size_t count) {
        return [prefix, count](CompanionFixture&, MeetingWarp&) { EXPECT_EQ(CallsOf(prefix).size(), count) << prefix; };
    };

    // Keep the order when adding rows. The second row expects 1200 only because the first set it,
    // and the second closeDialog covers closing when no dialog is open.
    const CommandCase cases[] = {
        {"setSpeakerTime", "{\"minutes\":20}", speaker(1200)},
        {"setSpeakerTime", "{\"minutes\":0}", speaker(1200)},           // 0 changes nothing
        {"setSpeakerTime", "{}", speaker(900)},                         // default 15 minutes
        {"setSpeakerTime", "{\"minutes\":\"30\"}", speaker(900)},       // a text is not a number: default
        {"setSpeakerTime", "{\"minutes\":2147483647}", speaker(CountdownState::kMaxSeconds)},
        {"setSpeakerTime", "{\"minutes\":-5}", speaker(0)},
        {"setSpeakerTime", "{\"minutes\":15}", speaker(900)},
        {"resetCountDown", "{}", reset("901")},                         // 15 x 60 + 1
        {"resetCountDown", "{\"minutes\":0}", reset("1")},
        {"resetCountDown", "{\"minutes\":2}", reset("121")},
        {"resetCountDown", "{\"minutes\":[1]}", reset("901")},
        {"resetCountDown", "{\"minutes\":-1}", reset("900")},        // negative: the speaker time
        {"resetcountdown", "{\"minutes\":2}", nothingSent},             // letter case counts
        {"ResetCountDown", "{\"minutes\":2}", nothingSent},
        {"unknownCommand", "{\"minutes\":2}", nothingSent},
        {"addBB", "{}", nothingSent},
        {"saveLog", "{}", nothingSent},
        {"sendPeriodInfo", "{\"content\":5}", nothingSent},
        {"getCountDown", "{}",
         [](CompanionFixture& f, MeetingWarp&) {
             const auto calls = f.ScriptsCalling("updateCountDown");
             // Fatal, since calls[0] is read next; it also rejects a repeated update.
             ASSERT_EQ(calls.size(), 1u);
             EXPECT_NE(calls[0].find("{\"seconds\":0}"), std::string::npos) << calls[0];
         }},
        {"openHardwareEncode", "{}", sdkCall("context11.7(1)", 1)},
        {"closeHardwareEncode", "{}", sdkCall("context11.7(0)", 1)},
        {"setBGVirtual", "{\"method\":7}",
         [testImage](CompanionFixture&, MeetingWarp&) {
             // Comparing the whole list rules out a second add as well as a wrong path.
             EXPECT_EQ(CallsOf("vb.7("), std::vector<std::string>{"vb.7(\"" + testImage + "\")"});
             EXPECT_EQ(StandIn_SelectedBackground(), StandIn_BackgroundCount() - 1);  // the image added last
         }},
        {"openVirtualBg", "{}", selects(1)},     // "Blur" without a stored image
        {"closeVirtualBg", "{}", selects(0)},    // back to the stored "my_vbg": none
        {"openHint", "{\"title\":\"提示\",\"content\":\"请准备发言\",\"position\":\"RB\"}",
         [](CompanionFixture&, MeetingWarp& w) {
             ASSERT_NE(w.GetHintWindow(), nullptr);
             EXPECT_TRUE(::IsWindowVisible(w.GetHintWindow()->GetWindowHandle()));
         }},
        {"openHint", "{\"title\":5,\"seconds\":\"x\"}",
         [](CompanionFixture&, MeetingWarp& w) { EXPECT_NE(w.GetHintWindow(), nullptr); }},
        {"openDialog", "{\"appUrl\":\"about:blank\",\"width\":300,\"height\":200,\"position\":\"center\"}",
         [](CompanionFixture&, MeetingWarp& w) {
             auto* dialog = static_cast<MeetingDialogUI*>(w.GetDialogWindow());
             // The cast leaves a null pointer null, so testing after it still guards the call
             // below.
             ASSERT_NE(dialog, nullptr);
             EXPECT_EQ(dialog->GetPosition(), "C");
         }},
        {"openDialog", "{\"appUrl\":\"about:blank\",\"width\":300,\"height\":200,\"position\":\"right\"}",
         [](CompanionFixture&, MeetingWarp& w) {
             auto* dialog = static_cast<MeetingDialogUI*>(w.GetDialogWindow());
             ASSERT_NE(dialog, nullptr);
             EXPECT_EQ(dialog->GetPosition(), "RB");
         }},
        {"openDialog", "{\"appUrl\":\"about:blank\",\"width\":1e12,\"height\":-4,\"position\":\"left\"}",
         [](CompanionFixture&, MeetingWarp& w) {
             auto* dialog = static_cast<MeetingDialogUI*>(w.GetDialogWindow());
             ASSERT_NE(dialog, nullptr);
             // "left" is kept as given, whereas "center" became "C" and "right" became "RB". The
             // extreme width and height are only required to leave a dialog open; its size is not
             // checked.
             EXPECT_EQ(dialog->GetPosition(), "left");
         }},
        {"openDialog", "{\"appUrl\":\"about:blank\"}",
         [](CompanionFixture&, MeetingWarp& w) {
             auto* dialog = static_cast<MeetingDialogUI*>(w.GetDialogWindow());
             ASSERT_NE(dialog, nullptr);
             // Without a position the dialog gets "RB", the same as for "right".
             EXPECT_EQ(dialog->GetPosition(), "RB");
         }},
        {"closeDialog", "{}", [](CompanionFixture&, MeetingWarp& w) { EXPECT_EQ(w.GetDialogWindow(), nullptr); }},
        {"closeDialog", "{}", [](CompanionFixture&, MeetingWarp& w) { EXPECT_EQ(w.GetDialogWindow(), nullptr); }},
        {"openDialog", "[1,2,3]", [](CompanionFixture&, MeetingWarp& w) { EXPECT_NE(w.GetDialogWindow(), nullptr); }},
        {"openHint", "not json at all", [](CompanionFixture&, MeetingWarp& w) { EXPECT_NE(w.GetHintWindow(), nullptr); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        sent.clear();
        ClearScripts();
        ClearCalls();
        // Unknown commands and malformed arguments are expected to return 0 too, so the result
        // says nothing about the effect; the row's check does.
        EXPECT_EQ(PageCommand(c.name, c.arguments), 0);
        // Without this wait, rows expecting no message could pass before the work had run.
        ASSERT_TRUE(Settle()) << "the command's work was never delivered";
        // A failed ASSERT inside a check leaves only that lambda, so the loop goes on to the next
        // row.
        c.check(*this, *warp);
        ASSERT_TRUE(CompanionAlive());
    }

    // Downloads named by pages: stored in the background folder under a safe name.
    EXPECT_EQ(PageCommand("addBgImg", "{\"url\":\"" + image + "\",\"imgID\":3}"), 0);
    EXPECT_TRUE(BackgroundStored(image));
    EXPECT_EQ(PageCommand("setBGImg", "{\"url\":\"" + applied + "\",\"method\":\"must\"}"), 0);
    // Waits for a name that only this second image has, so the earlier addBgImg download cannot
    // satisfy it.
    ASSERT_TRUE(Pump([&] { return warp->GetVbgPath().find("applied-bg") != std::string::npos; }));
    EXPECT_EQ(warp->GetVbgPath(), Utility::getVirtualBgDirUtf8() + MeetingWarp::RoomBackgroundFile(applied));
    // A number in place of the address must still be answered with 0 and leave the companion
    // running.
    EXPECT_EQ(PageCommand("addBgImg", "{\"url\":42}"), 0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(CompanionAlive());
}
