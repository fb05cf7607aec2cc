// The login window's update prompts: the start-up check's offers by update type, the
// user's own check, the system questions (found by their class "#32770" and answered
// here), the download window's life, the end of a download, and the installer that
// runs only when it passes the trust check (the fake installer leaves a marker).
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/update_window/UpdateFixture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "tests/ui_harness/RowName.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/MeetingCompanion.h"
#include "windows/UpdateUI.h"

using namespace UpdateTest;
using UiTest::SystemBoxSeen;

namespace {

std::wstring Tr(const wchar_t* key)
{
    return Utility::translate(key);
}

// What the window asked, answered with `button` (IDOK, IDCANCEL) for a system box;
// a skinned box is answered with its one button.
struct Answers {
    explicit Answers(int button)
        : system(UiTest::AnswerSystemBox(button, &seen, 10000)),
          skinned(UiTest::ClickWhenShown(
              L"btn_ok_0",
              [this](SkinUI::CSkinManager& m) {
                  skinnedTitle = LoginTest::TextOf(m.FindControlByName(L"lab_title_0"));
                  skinnedText = LoginTest::TextOf(m.FindControlByName(L"lab_content_0"));
              },
              10000))
    {
    }
    bool SystemAsked() const { return system->Ran(); }
    bool SkinnedShown() const { return skinned->Ran(); }

    SystemBoxSeen seen;
    std::wstring skinnedTitle;
    std::wstring skinnedText;
    std::unique_ptr<UiTest::ScriptedStep> system;
    std::unique_ptr<UiTest::ScriptedStep> skinned;
};

class UpdatePromptsTest : public UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        ASSERT_NE(nullptr, Open());
        login->SetUpdateButtonHandler([this](bool enabled) { buttonStates.push_back(enabled); });
    }
    bool LoginShown() const { return ::IsWindowVisible(hwnd) != FALSE; }
    // Waits until the update windows that went are freed.
    bool NoRetiredWindows()
    {
        return Pump([&] { return login->GetRetiredUpdateWindowCount() == 0; }, 10000);
    }

    std::vector<bool> buttonStates;
};

}  // namespace

// What each update type offers at start-up, one row per type and answer (a login window
// of its own).
namespace {

enum class OfferBox { None, Plain, System };
struct UpdateOffer {
    const char* row;  // the row's name
    const char* name;
    int updatetype;
    bool autoupdate;
    const char* announcedBefore;
    bool skipped;
    int answer;
    OfferBox box;
    bool downloads;
    bool windowShown;
    bool loginShown;
};

void PrintTo(const UpdateOffer& c, std::ostream* out)
{
    *out << c.name;
}

class EachUpdateType : public UpdatePromptsTest, public testing::WithParamInterface<UpdateOffer> {};

}  // namespace

TEST_P(EachUpdateType, OffersAsItShouldAtStartUp)
{
    const UpdateOffer& c = GetParam();
    Close();
    Utility::setValue<std::string>("newversion", c.announcedBefore);
    Utility::setValue<bool>("skipversion", c.skipped);
    Utility::setValue<bool>("downloading", false);
    version->downloads.clear();
    ASSERT_NE(nullptr, Open());
    buttonStates.clear();
    login->SetUpdateButtonHandler([this](bool enabled) { buttonStates.push_back(enabled); });

    const VersionInfo offer = Offer(c.updatetype, c.autoupdate);
    {
        Answers answers(c.answer);
        Announce(&offer);
        EXPECT_FALSE(answers.SkinnedShown());
        EXPECT_EQ(c.box != OfferBox::None, answers.SystemAsked());
        if (c.box != OfferBox::None) {
            EXPECT_EQ(hwnd, answers.seen.owner);
            EXPECT_EQ(Tr(L"%[info]"), answers.seen.caption);
            EXPECT_EQ(Tr(L"%[find new version, download it now]"), answers.seen.text);
        }
        if (c.box == OfferBox::System) {
            EXPECT_EQ(Tr(L"%[update now]"), answers.seen.okText);
            EXPECT_EQ(Tr(L"%[install later]"), answers.seen.cancelText);
        }
    }
    EXPECT_TRUE(login->IsVersionCheckDone());
    EXPECT_EQ(kVersion, Utility::getValue<std::string>("newversion", ""));
    if (c.updatetype == 1) {
        EXPECT_TRUE(Utility::getValue<bool>("skipversion", false));
    }
    EXPECT_EQ(c.downloads ? 1u : 0u, version->downloads.size());
    EXPECT_EQ(c.downloads, Utility::getValue<bool>("downloading", false));
    UpdateUI* window = login->GetUpdateWindow();
    EXPECT_EQ(c.downloads, window != nullptr);
    if (window) {
        EXPECT_EQ(c.windowShown, ::IsWindowVisible(window->GetWindowHandle()) != FALSE);
        EXPECT_EQ(!c.windowShown, window->IsBackgroundDownload());
        // Disabled for the download; enabled again when it runs in the background.
        ASSERT_FALSE(buttonStates.empty());
        EXPECT_EQ(!c.windowShown, buttonStates.back());
    }
    EXPECT_EQ(c.loginShown, LoginShown());
}

INSTANTIATE_TEST_SUITE_P(
    UpdatePromptsTest, EachUpdateType,
    testing::Values(UpdateOffer{"Type0StaysSilent", "type 0 stays silent", 0, false, "1.22.11071", false, IDOK,
                                OfferBox::None, false, false, true},
                    UpdateOffer{"Type1OffersANewVersion", "type 1 offers a new version", 1, false, "1.22.11071", false,
                                IDOK, OfferBox::Plain, true, true, true},
                    UpdateOffer{"Type1OffersAVersionOnce", "type 1 offers a version once", 1, false, kVersion, true,
                                IDOK, OfferBox::None, false, false, true},
                    UpdateOffer{"Type1AsksAgainUntilDeclined", "type 1 asks again until declined", 1, false, kVersion,
                                false, IDCANCEL, OfferBox::Plain, false, false, true},
                    UpdateOffer{"Type2AlwaysOffers", "type 2 always offers", 2, false, kVersion, true, IDOK,
                                OfferBox::Plain, true, true, true},
                    UpdateOffer{"Type3DownloadsAtOnceWithTheLoginWindowHidden",
                                "type 3 downloads at once with the login window hidden", 3, false, kVersion, true, IDOK,
                                OfferBox::None, true, true, false},
                    UpdateOffer{"AnotherTypeDownloadsWithoutAsking", "another type downloads without asking", 7, false,
                                kVersion, true, IDOK, OfferBox::None, true, true, true},
                    UpdateOffer{"AutoupdateAccepted", "autoupdate accepted", 2, true, "1.22.11071", false, IDOK,
                                OfferBox::System, true, true, true},
                    UpdateOffer{"AutoupdateDeclinedDownloadsInTheBackground",
                                "autoupdate declined downloads in the background", 2, true, "1.22.11071", false,
                                IDCANCEL, OfferBox::System, true, false, true}),
    UiTest::RowName());

TEST_F(UpdatePromptsTest, AnEmptyVersionAndTheUsersOwnCheck)
{
    VersionInfo none;
    {
        Answers answers(IDOK);
        Announce(&none);  // the start-up check: nothing to say
        EXPECT_FALSE(answers.SkinnedShown());
        EXPECT_FALSE(answers.SystemAsked());
    }
    EXPECT_TRUE(login->IsVersionCheckDone());
    {
        Answers answers(IDOK);
        none.manual = true;
        Announce(&none);  // the user's own check is told
        EXPECT_TRUE(answers.SkinnedShown());
        EXPECT_EQ(Tr(L"%[is last version]"), answers.skinnedText);
        EXPECT_EQ(Tr(L"%[info]"), answers.skinnedTitle);
    }
    {
        // An answer without anything to download: the user is told, the packages go.
        ASSERT_TRUE(::CopyFileW(InstallerFixture(L"signed.exe").c_str(), PackagePath().c_str(), FALSE));
        VersionInfo nothing = Offer(2, false);
        nothing.downloadUrl.clear();
        nothing.manual = true;
        Answers answers(IDOK);
        Announce(&nothing);
        EXPECT_TRUE(answers.SkinnedShown());
        EXPECT_EQ(Tr(L"%[is last version]"), answers.skinnedText);
        EXPECT_FALSE(FileExists(PackagePath()));
    }
    {
        // Type 0 is silent at start-up only: the user's check asks.
        VersionInfo offer = Offer(0, false);
        offer.manual = true;
        Answers answers(IDOK);
        Announce(&offer);
        EXPECT_TRUE(answers.SystemAsked());
        EXPECT_EQ(Tr(L"%[find new version, download it now]"), answers.seen.text);
    }
    EXPECT_EQ(1u, version->downloads.size());
    ASSERT_GE(buttonStates.size(), 2u);
    EXPECT_FALSE(buttonStates.back());  // a download runs
}

TEST_F(UpdatePromptsTest, AFailedCheckIsToldAndTheButtonComesBack)
{
    Answers answers(IDOK);
    Announce(nullptr);
    EXPECT_TRUE(answers.SkinnedShown());
    EXPECT_EQ(Tr(L"%[warning]"), answers.skinnedTitle);
    EXPECT_EQ(Tr(L"%[check update failed]"), answers.skinnedText);
    EXPECT_EQ(std::vector<bool>{true}, buttonStates);
    EXPECT_TRUE(version->downloads.empty());
}

TEST_F(UpdatePromptsTest, AFinishedDownloadAsksAndAFailedOneDoesNot)
{
    const VersionInfo offer = Offer(2, false);
    {
        Answers answers(IDOK);
        Announce(&offer);
    }
    UpdateUI* window = login->GetUpdateWindow();
    ASSERT_NE(nullptr, window);
    const HWND windowHandle = window->GetWindowHandle();
    std::string path = WideToAnsi(PackagePath());
    {
        Answers answers(IDCANCEL);
        version->downloadFinishedEvent.Fire(&path);
        EXPECT_TRUE(answers.SystemAsked());
        EXPECT_EQ(Tr(L"%[download compeleted, is it install now?]"), answers.seen.text);
        EXPECT_EQ(Tr(L"%[intall now]"), answers.seen.okText);
        EXPECT_EQ(Tr(L"%[install later]"), answers.seen.cancelText);
    }
    EXPECT_TRUE(Pump([&] { return !::IsWindow(windowHandle) && login->GetUpdateWindow() == nullptr; }));
    EXPECT_TRUE(NoRetiredWindows());
    EXPECT_FALSE(Utility::getValue<bool>("downloading", true));
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(buttonStates.back());

    // A forced download hides the login window; its failure brings it back, unasked.
    const VersionInfo forced = Offer(3, false);
    {
        Answers answers(IDOK);
        Announce(&forced);
        EXPECT_FALSE(answers.SystemAsked());
    }
    EXPECT_FALSE(LoginShown());
    ASSERT_NE(nullptr, login->GetUpdateWindow());
    {
        Answers answers(IDOK);
        version->downloadFailedEvent.Fire(nullptr);
        EXPECT_TRUE(Pump([&] { return login->GetUpdateWindow() == nullptr && LoginShown(); }));
        EXPECT_FALSE(answers.SystemAsked());
        EXPECT_FALSE(answers.SkinnedShown());
    }
    EXPECT_FALSE(Utility::getValue<bool>("downloading", true));
    EXPECT_TRUE(NoRetiredWindows());

    // A background download's end asks nothing: the package waits for the next start.
    const VersionInfo background = Offer(2, true);
    {
        Answers answers(IDCANCEL);
        Announce(&background);
        EXPECT_TRUE(answers.SystemAsked());
    }
    ASSERT_NE(nullptr, login->GetUpdateWindow());
    {
        Answers answers(IDOK);
        version->downloadFinishedEvent.Fire(&path);
        EXPECT_TRUE(Pump([&] { return login->GetUpdateWindow() == nullptr; }));
        EXPECT_FALSE(answers.SystemAsked());
    }
    EXPECT_FALSE(Utility::getValue<bool>("downloading", true));
}

TEST_F(UpdatePromptsTest, ASecondDownloadReplacesTheFirstWindowWhichStillCloses)
{
    const VersionInfo offer = Offer(2, false);
    {
        Answers answers(IDOK);
        Announce(&offer);
    }
    UpdateUI* first = login->GetUpdateWindow();
    ASSERT_NE(nullptr, first);
    const HWND firstHandle = first->GetWindowHandle();
    {
        Answers answers(IDOK);
        Announce(&offer);  // the user's check, accepted again
        EXPECT_TRUE(answers.SystemAsked());
    }
    UpdateUI* second = login->GetUpdateWindow();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(firstHandle); }));
    EXPECT_TRUE(NoRetiredWindows());
    EXPECT_EQ(second, login->GetUpdateWindow());
    EXPECT_TRUE(::IsWindowVisible(second->GetWindowHandle()));
    EXPECT_EQ(1, version->downloadProgressEvent.GetCount());

    // Forgotten by the download's end, then replaced before it has closed (a forced
    // update asks nothing, so no box lets its close through first): its end leaves
    // the newer window alone.
    const HWND secondHandle = second->GetWindowHandle();
    ::SendMessageW(hwnd, LoginUI::WM_CLOSE_UPDATE_WINDOW, 0, 0);
    EXPECT_EQ(nullptr, login->GetUpdateWindow());
    EXPECT_TRUE(::IsWindow(secondHandle));
    const VersionInfo forced = Offer(3, false);
    {
        Answers answers(IDOK);
        Announce(&forced);
        EXPECT_FALSE(answers.SystemAsked());
    }
    UpdateUI* third = login->GetUpdateWindow();
    ASSERT_NE(nullptr, third);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(secondHandle); }));
    EXPECT_TRUE(NoRetiredWindows());
    EXPECT_EQ(third, login->GetUpdateWindow());
    EXPECT_TRUE(::IsWindowVisible(third->GetWindowHandle()));
    EXPECT_FALSE(buttonStates.back());

    // The user closes it: the login window and the button come back.
    const HWND thirdHandle = third->GetWindowHandle();
    third->GetManager().SendNotification(third->GetManager().FindControlByName(L"btn_close"), L"click");
    EXPECT_TRUE(Pump([&] { return !::IsWindow(thirdHandle) && login->GetUpdateWindow() == nullptr; }));
    EXPECT_TRUE(NoRetiredWindows());
    EXPECT_TRUE(buttonStates.back());
    EXPECT_TRUE(LoginShown());
    EXPECT_EQ(0, version->downloadProgressEvent.GetCount());
}

TEST_F(UpdatePromptsTest, AFoundPackageIsInstalledAndTheClientClosesOnlyOnceItRuns)
{
    // A leftover of an unfinished download is not offered: it goes.
    PlacePackage(L"signed.exe");
    Utility::setValue<bool>("downloading", true);
    const VersionInfo offer = Offer(2, false);
    {
        Answers answers(IDCANCEL);
        Announce(&offer);
        EXPECT_EQ(Tr(L"%[find new version, download it now]"), answers.seen.text);
    }
    EXPECT_FALSE(FileExists(PackagePath()));
    EXPECT_FALSE(Utility::getValue<bool>("downloading", true));

    // A complete one of this version is offered for installing.
    const std::wstring package = PlacePackage(L"signed.exe");
    Utility::setValue<std::string>("UpdateSigner", FixtureText(L"thumbprint.txt"));
    {
        Answers answers(IDOK);
        Announce(&offer);
        EXPECT_TRUE(answers.SystemAsked());
        EXPECT_EQ(Tr(L"%[find new package, install it now]"), answers.seen.text);
        EXPECT_EQ(Tr(L"%[intall now]"), answers.seen.okText);
        EXPECT_FALSE(answers.SkinnedShown());
    }
    std::wstring commandLine;
    ASSERT_TRUE(WaitForMarker(package, &commandLine));
    EXPECT_EQ(L"\"" + package + L"\"", commandLine);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(hwnd); }));
    TakeQuit();  // the end of the window posts it (the pump may have taken it)
    hwnd = nullptr;
    login = nullptr;
}

TEST_F(UpdatePromptsTest, RefusedPackagesAreDeletedToldAndTheClientStays)
{
    const struct {
        const char* name;
        const wchar_t* fixture;
        const char* pin;
    } cases[] = {
        {"unsigned", L"unsigned.exe", ""},
        {"tampered", L"tampered.exe", ""},
        {"signed by another than the pinned signer", L"other.exe", "Velmora Test Signer"},
    };
    version->getVersionInfo() = Offer(2, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring package = PlacePackage(c.fixture);
        Utility::setValue<std::string>("UpdateSigner", c.pin);
        Answers answers(IDOK);
        EXPECT_FALSE(login->DoUpdaterPackage());
        EXPECT_TRUE(answers.SkinnedShown());
        EXPECT_EQ(Tr(L"%[update package refused]"), answers.skinnedText);
        EXPECT_FALSE(FileExists(package));
        EXPECT_FALSE(FileExists(package + L".ran"));
        EXPECT_TRUE(::IsWindow(hwnd));
    }
    // No package at all: told the same way.
    Answers answers(IDOK);
    EXPECT_FALSE(login->DoUpdaterPackage());
    EXPECT_EQ(Tr(L"%[update package refused]"), answers.skinnedText);
    EXPECT_TRUE(::IsWindow(hwnd));
}

namespace {

// The in-meeting window as far as the login window needs one.
class FakeCompanion : public MeetingCompanion {
public:
    explicit FakeCompanion(LoginUI* owner) : login(owner) {}
    LPCWSTR GetWndClassName() const override { return L"UpdateTestCompanion"; }
    void InitWindow() override {}
    void ForgetLoginWindow() override { login = nullptr; }
    void OnFinalMessage(HWND) override
    {
        if (login)
            login->DoLeave();
        delete this;
    }
    static MeetingCompanion* Make(HWND, LoginUI* login, bool, const std::string&)
    {
        auto* companion = new FakeCompanion(login);
        if (!companion->CreateNativeWindow(nullptr, L"companion", WS_POPUP, 0, 0, 0, 20, 20)) {
            delete companion;
            return nullptr;
        }
        return companion;
    }

private:
    LoginUI* login;
};

}  // namespace

// "Install now?" of a download that ends while the login window is hidden (a forced
// update's download, a meeting) is asked once the login window is back, over it: after
// the update window has closed, or after the meeting's end and its box. Its OK then
// starts the installer at once.
TEST_F(UpdatePromptsTest, ADownloadEndingWhileTheLoginWindowIsHiddenIsAskedAboutOnceItIsBack)
{
    MeetingCompanion::SetMaker(&FakeCompanion::Make);
    std::string path = WideToAnsi(PackagePath());
    UiTest::SystemBoxSeen shown;
    struct {
        bool loginShown = false;
        bool inMeeting = true;
    } atQuestion;
    // Answers the question with `button` when it comes, noting what stood around it.
    auto answerWhenAsked = [&](int button) {
        shown = {};
        atQuestion = {};
        return UiTest::AnswerSystemBox(button, &shown, 60000,
                                       [&] { atQuestion = {LoginShown(), login->IsMeetingRunning()}; });
    };
    const std::wstring question = Tr(L"%[download compeleted, is it install now?]");

    // A forced update: downloaded with the login window hidden, asked once it is back.
    const VersionInfo forced = Offer(3, false);
    Announce(&forced);
    ASSERT_FALSE(LoginShown());
    ASSERT_NE(nullptr, login->GetUpdateWindow());
    {
        auto answer = answerWhenAsked(IDCANCEL);
        version->downloadFinishedEvent.Fire(&path);
        EXPECT_TRUE(Pump([&] { return answer->Ran() && !UiTest::FindSystemBox(); }, 60000));
    }
    EXPECT_EQ(question, shown.text);
    EXPECT_EQ(hwnd, shown.owner);
    EXPECT_TRUE(atQuestion.loginShown) << "asked while the login window was hidden";
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(NoRetiredWindows());

    // Accepted before a meeting, finished in it: asked once the meeting has ended.
    const VersionInfo offer = Offer(2, false);
    {
        Answers answers(IDOK);
        Announce(&offer);
        EXPECT_TRUE(answers.SystemAsked());
    }
    LoginUI::MeetingViews views;
    login->OnInMeeting(&views);
    ASSERT_TRUE(login->IsMeetingRunning());
    login->VisibleLoginPage(false);
    const std::wstring package = PlacePackage(L"signed.exe");
    auto answer = answerWhenAsked(IDOK);
    version->downloadFinishedEvent.Fire(&path);
    EXPECT_FALSE(answer->Ran()) << "asked during the meeting";
    EXPECT_TRUE(login->IsInstallQuestionHeld());
    {
        auto endBox = UiTest::ClickWhenShown(L"btn_ok_0", 60000);
        int reason = 2;
        login->OnMeetingEnded(&reason);
        EXPECT_TRUE(endBox->Ran());
    }
    EXPECT_TRUE(Pump([&] { return answer->Ran(); }, 60000)) << "never asked after the meeting";
    EXPECT_EQ(question, shown.text);
    EXPECT_EQ(hwnd, shown.owner);
    EXPECT_TRUE(atQuestion.loginShown);
    EXPECT_FALSE(atQuestion.inMeeting);
    std::wstring commandLine;
    ASSERT_TRUE(WaitForMarker(package, &commandLine));
    EXPECT_EQ(L"\"" + package + L"\"", commandLine);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(hwnd); }));
    TakeQuit();  // the end of the window posts it (the pump may have taken it)
    hwnd = nullptr;
    login = nullptr;
    MeetingCompanion::SetMaker(nullptr);
}

// Pictures of the update's question, its window mid-download and the question at the
// download's end, in both languages at 1.0 and 1.5: the buttons' captions fit the
// system boxes, the window's texts fit their controls, and everything is on the screen.
TEST_F(UpdatePromptsTest, TheQuestionsAndTheDownloadLookRightInChineseAndEnglish)
{
    const struct {
        int language;
        float scale;
        const wchar_t* suffix;
    } looks[] = {{0, 1.0f, L"zh_100"}, {1, 1.0f, L"en_100"}, {0, 1.5f, L"zh_150"}, {1, 1.5f, L"en_150"}};
    const std::wstring folder = WindowsBaseTest::PictureFolder();
    // Pictures the next system box, checks its buttons and answers it with `button`.
    auto pictureBox = [](const std::wstring& path, int button) {
        return std::make_unique<UiTest::ScriptedStep>(
            [] { return UiTest::FindSystemBox() != nullptr; },
            [path, button] {
                HWND box = UiTest::FindSystemBox();
                EXPECT_TRUE(UiTest::WithinWorkArea(box));
                for (int id : {IDOK, IDCANCEL})
                    EXPECT_TRUE(UiTest::NativeCaptionFits(::GetDlgItem(box, id))) << id;
                const UiTest::Pixels shot = UiTest::CaptureWindow(box);
                EXPECT_FALSE(shot.Empty());
                EXPECT_TRUE(shot.SavePng(path));
                ::SendMessageW(box, WM_COMMAND, button, 0);
            },
            10000);
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.suffix);
        Close();
        ASSERT_TRUE(WindowsBaseTest::LoadLanguage(look.language));
        BaseWindow::SetScreenScaleForTesting(look.scale);
        Utility::setValue<std::string>("newversion", "1.22.11071");
        Utility::setValue<bool>("skipversion", false);
        Utility::setValue<bool>("downloading", false);
        version->downloads.clear();
        ASSERT_NE(nullptr, Open());
        login->setLoadStatus(false);

        const VersionInfo offer = Offer(2, true);
        {
            auto asked = pictureBox(folder + L"update_question_" + look.suffix + L".png", IDOK);
            Announce(&offer);
            EXPECT_TRUE(asked->Ran());
        }
        UpdateUI* window = login->GetUpdateWindow();
        ASSERT_NE(nullptr, window);
        const HWND windowHandle = window->GetWindowHandle();
        ASSERT_TRUE(Pump([&] {
            return ::IsWindowVisible(windowHandle) && window->GetManager().GetOffscreenBitmap() != nullptr &&
                   !window->GetManager().IsInPaint();
        }, 10000));
        float half = 0.5f;
        version->downloadProgressEvent.Fire(&half);
        ::InvalidateRect(windowHandle, nullptr, TRUE);
        ::UpdateWindow(windowHandle);
        EXPECT_TRUE(UiTest::WithinWorkArea(windowHandle));
        EXPECT_GE(UiTest::ExpectShownTextsFit(window->GetManager(), [](const std::wstring& t) { return Tr(t.c_str()); }),
                  2);
        EXPECT_NEAR(window->GetTrack()->GetFixedWidth(), 437 * window->GetScale(), 1.0);
        const UiTest::Pixels shot = UiTest::CaptureWindow(windowHandle);
        ASSERT_FALSE(shot.Empty());
        EXPECT_TRUE(shot.SavePng(folder + L"update_" + look.suffix + L".png"));
        // Half the track is drawn in the brand blue.
        const RECT bar = window->GetBar()->GetBounds();
        EXPECT_GT(shot.CountNear(bar, 0x4787FF, 24), (bar.right - bar.left) * (bar.bottom - bar.top) / 2);

        std::string path = WideToAnsi(PackagePath());
        {
            auto asked = pictureBox(folder + L"update_install_question_" + look.suffix + L".png", IDCANCEL);
            version->downloadFinishedEvent.Fire(&path);
            EXPECT_TRUE(asked->Ran());
        }
        EXPECT_TRUE(Pump([&] { return !::IsWindow(windowHandle) && login->GetUpdateWindow() == nullptr; }));
        EXPECT_TRUE(NoRetiredWindows());
    }
}
