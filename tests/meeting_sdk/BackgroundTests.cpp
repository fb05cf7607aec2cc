// Virtual backgrounds: the SDK's list ("", "Blur", then images), adding, selecting,
// saving and removing entries, blur, and the participant's own choice under "my_vbg".
// Entries match a path by its bare file name (or by the same file path), and paths stay
// UTF-8 up to the SDK, which gets them wide.
#include "tests/meeting_sdk/MeetingSdkTestEnv.h"
#include "utils/Utility.h"

namespace meeting_sdk_tests {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

class MeetingSdkBackgroundTest : public MeetingSdkTest {
protected:
    void SetUp() override
    {
        MeetingSdkTest::SetUp();
        EnterMeeting();
        folder = MakeFolder("VirtualBg");
        WriteBytes(folder + "room1.jpg", "jpeg");
        StandIn_ClearCallLog();
    }

    // Names of the stand-in's list, read through the SDK interface itself.
    static Strings Names()
    {
        ZOOMSDK::ISettingService* settings = nullptr;
        ZOOMSDK::CreateSettingService(&settings);
        ZOOMSDK::IVirtualBGImageList* list = settings->GetVirtualBGSettings()->GetBGImageList();
        Strings names;
        for (int i = 0; i < list->GetCount(); ++i)
            names.push_back(Utf8(list->GetItem(i)->GetImageName()));
        return names;
    }

    static std::string MyBg() { return Utility::getValue<std::string>("my_vbg", "<unset>"); }

    std::string folder;
};

TEST_F(MeetingSdkBackgroundTest, ListStartsWithNoBackgroundAndBlurThenImages)
{
    EXPECT_THAT(Names(), ElementsAre("", "Blur"));
    EXPECT_TRUE(app->AddBgImg(folder + "room1.jpg"));
    EXPECT_THAT(Names(), ElementsAre("", "Blur", "room1"));
    EXPECT_THAT(CallsOf({"vb.7"}), ElementsAre("vb.7(\"" + folder + "room1.jpg\")"));
}

TEST_F(MeetingSdkBackgroundTest, AddBgImgAddsOnlyWhatIsNotThere)
{
    EXPECT_TRUE(app->AddBgImg(""));
    EXPECT_TRUE(app->AddBgImg("Blur"));
    EXPECT_TRUE(CallsOf({"vb.7"}).empty());
    EXPECT_TRUE(app->AddBgImg(folder + "room1.jpg"));
    EXPECT_TRUE(app->AddBgImg(folder + "room1.jpg"));      // same name
    EXPECT_TRUE(app->AddBgImg("D:/elsewhere/room1.png"));  // same bare name
    EXPECT_EQ(CallsOf({"vb.7"}).size(), 1u);
    // The SDK refuses a file that is not there.
    EXPECT_FALSE(app->AddBgImg(folder + "missing.jpg"));
    EXPECT_THAT(Names(), ElementsAre("", "Blur", "room1"));
}

TEST_F(MeetingSdkBackgroundTest, AnImageWhoseNameIsPartOfThePathIsNotTakenForIt)
{
    // The user's own image "1" must not count as ".../VirtualBg/room1.jpg".
    StandIn_AddBackground(L"1", L"C:/Users/me/1.jpg", true);
    EXPECT_TRUE(app->AddBgImg(folder + "room1.jpg"));
    EXPECT_THAT(Names(), ElementsAre("", "Blur", "1", "room1"));
    // Selecting the meeting's image is not refused as "already selected", and the
    // user's image is remembered as their own choice.
    EXPECT_TRUE(app->SetBGImg(folder + "room1.jpg", true));
    EXPECT_EQ(StandIn_SelectedBackground(), 3);
    EXPECT_EQ(MyBg(), "C:/Users/me/1.jpg");
    // Removing the meeting's image at the end keeps the user's.
    EXPECT_TRUE(app->RemoveBgImg(folder + "room1.jpg"));
    EXPECT_THAT(Names(), ElementsAre("", "Blur", "1"));
    EXPECT_EQ(StandIn_SelectedBackground(), 2);
}

TEST_F(MeetingSdkBackgroundTest, SetBgImgSelectsNoneOrBlurByPosition)
{
    EXPECT_TRUE(app->SetBGImg("Blur", true));
    EXPECT_EQ(StandIn_SelectedBackground(), 1);
    EXPECT_TRUE(app->SetBGImg("", true));
    EXPECT_EQ(StandIn_SelectedBackground(), 0);
    EXPECT_THAT(CallsOf({"vb.10"}), ElementsAre("vb.10(\"Blur\")", "vb.10(\"\")"));
    EXPECT_EQ(MyBg(), "<unset>");  // decided before any entry was looked at
}

TEST_F(MeetingSdkBackgroundTest, SetBgImgRemembersThePreviousChoiceWhenAsked)
{
    StandIn_AddBackground(L"mine", L"C:/Users/me/mine.png", false);
    struct Case {
        int selectedBefore;
        bool saveCurrent;
        std::string stored;
    } cases[] = {
        {0, true, ""},
        {1, true, "Blur"},
        {2, true, "C:/Users/me/mine.png"},
        {2, false, "<unset>"},
    };
    for (const Case& c : cases) {
        Utility::setValue<std::string>("my_vbg", "<unset>");
        StandIn_SelectBackground(c.selectedBefore);
        EXPECT_TRUE(app->SetBGImg(folder + "room1.jpg", c.saveCurrent));
        EXPECT_EQ(Names().back(), "room1");
        EXPECT_EQ(StandIn_SelectedBackground(), 3);
        EXPECT_EQ(MyBg(), c.stored) << c.selectedBefore << " " << c.saveCurrent;
    }
    EXPECT_EQ(CallsOf({"vb.7"}).size(), 1u);  // added once, then found
}

TEST_F(MeetingSdkBackgroundTest, SetBgImgRefusesTheImageThatIsAlreadySelected)
{
    ASSERT_TRUE(app->SetBGImg(folder + "room1.jpg", false));
    StandIn_ClearCallLog();
    EXPECT_FALSE(app->SetBGImg(folder + "room1.jpg", true));
    EXPECT_TRUE(CallsOf({"vb.10"}).empty());
    EXPECT_EQ(MyBg(), "<unset>");
}

TEST_F(MeetingSdkBackgroundTest, SetBgImgFailsWhenTheSdkCannotAddTheImage)
{
    EXPECT_FALSE(app->SetBGImg(folder + "missing.jpg", false));
    EXPECT_TRUE(CallsOf({"vb.10"}).empty());
    EXPECT_EQ(StandIn_SelectedBackground(), 0);
    // Added, but the SDK refuses to use it.
    StandIn_Set("UseBGImage", 2);
    EXPECT_FALSE(app->SetBGImg(folder + "room1.jpg", false));
}

TEST_F(MeetingSdkBackgroundTest, RemoveBgImgRestoresTheOwnChoiceAndRemovesShiftingNeighbours)
{
    WriteBytes(folder + "other.jpg", "jpeg");
    StandIn_AddBackground(L"room1", Utf8ToWide(folder + "room1.jpg").c_str(), false);
    StandIn_AddBackground(L"room1", L"C:/copy/room1.jpg", true);
    StandIn_AddBackground(L"other", Utf8ToWide(folder + "other.jpg").c_str(), false);
    Utility::setValue<std::string>("my_vbg", "Blur");
    EXPECT_TRUE(app->RemoveBgImg(folder + "room1.jpg"));
    EXPECT_THAT(Names(), ElementsAre("", "Blur", "other"));
    EXPECT_EQ(StandIn_SelectedBackground(), 1);
    EXPECT_THAT(CallsOf({"vb.8"}), ElementsAre("vb.8(\"room1\")", "vb.8(\"room1\")"));
    // The empty path and "Blur" remove nothing.
    StandIn_ClearCallLog();
    EXPECT_TRUE(app->RemoveBgImg(""));
    EXPECT_TRUE(app->RemoveBgImg("Blur"));
    EXPECT_TRUE(CallsOf({"vb.8"}).empty());
}

TEST_F(MeetingSdkBackgroundTest, SaveCurrentBgStoresAChoiceOtherThanTheMeetingImage)
{
    StandIn_AddBackground(L"mine", L"C:/Users/me/mine.png", false);
    StandIn_AddBackground(L"room1", Utf8ToWide(folder + "room1.jpg").c_str(), false);
    struct Case {
        int selected;
        std::string path;
        std::string stored;
    } cases[] = {
        {1, folder + "room1.jpg", "Blur"},
        {2, folder + "room1.jpg", "C:/Users/me/mine.png"},
        {3, folder + "room1.jpg", "<unset>"},             // the meeting's own image
        {0, folder + "room1.jpg", ""},                    // no background: its (empty) path
        {3, "room1.jpg", folder + "room1.jpg"},           // no slash: compared with ""
        {-1, folder + "room1.jpg", "<unset>"},            // nothing selected
    };
    for (const Case& c : cases) {
        Utility::setValue<std::string>("my_vbg", "<unset>");
        StandIn_SelectBackground(c.selected);
        EXPECT_TRUE(app->SaveCurrentBg(c.path));
        EXPECT_EQ(MyBg(), c.stored) << c.selected << " " << c.path;
    }
}

TEST_F(MeetingSdkBackgroundTest, ApplyBlurBgMustAlwaysSelectsBlurAndBetterOnlyOverNothing)
{
    StandIn_AddBackground(L"mine", L"C:/Users/me/mine.png", false);
    struct Case {
        int before;
        std::string mode;
        int after;
        size_t uses;
    } cases[] = {
        {0, "better", 1, 1}, {-1, "better", 1, 1}, {1, "better", 1, 0}, {2, "better", 2, 0},
        {2, "must", 1, 1},   {0, "must", 1, 1},    {0, "maybe", 0, 0},
    };
    for (const Case& c : cases) {
        StandIn_SelectBackground(c.before);
        StandIn_ClearCallLog();
        EXPECT_TRUE(app->ApplyBlurBg(c.mode));
        EXPECT_EQ(StandIn_SelectedBackground(), c.after) << c.before << " " << c.mode;
        EXPECT_EQ(CallsOf({"vb.10"}).size(), c.uses) << c.before << " " << c.mode;
    }
}

TEST_F(MeetingSdkBackgroundTest, NonAsciiFolderStillRestoresTheUsersBackground)
{
    const std::string own = MakeFolder("数据 背景") + "我的图片.png";
    WriteBytes(own, "png");
    // The user's own image from an earlier run is not in the list any more.
    Utility::setValue<std::string>("my_vbg", own);
    ASSERT_TRUE(app->SetBGImg(folder + "room1.jpg", false));
    EXPECT_TRUE(app->RemoveBgImg(folder + "room1.jpg"));
    EXPECT_THAT(Names(), ElementsAre("", "Blur", "我的图片"));
    EXPECT_EQ(StandIn_SelectedBackground(), 2);
    EXPECT_THAT(CallsOf({"vb.7"}), ElementsAre("vb.7(\"" + folder + "room1.jpg\")", "vb.7(\"" + own + "\")"));
    // Found again by its path, so not added twice.
    EXPECT_TRUE(app->AddBgImg(own));
    EXPECT_EQ(CallsOf({"vb.7"}).size(), 2u);
    // A new image from the same folder reaches the SDK under its real name.
    const std::string another = MakeFolder("数据 背景 2") + "会议图.jpg";
    WriteBytes(another, "jpeg");
    EXPECT_TRUE(app->AddBgImg(another));
    EXPECT_EQ(Names().back(), "会议图");
}

TEST_F(MeetingSdkBackgroundTest, AnEmptyListHasNeitherNoBackgroundNorBlurToSelect)
{
    StandIn_ClearBackgrounds();
    // "" and "Blur" are looked for inside the walk: with no entry they are added as
    // images, which the SDK refuses.
    EXPECT_FALSE(app->SetBGImg("", true));
    EXPECT_FALSE(app->SetBGImg("Blur", true));
    EXPECT_FALSE(app->AddBgImg(""));
    EXPECT_THAT(CallsOf({"vb.7"}), ElementsAre("vb.7(\"\")", "vb.7(\"Blur\")", "vb.7(\"\")"));
    EXPECT_FALSE(app->ApplyBlurBg("must"));  // no blur entry
    // The first image added to an empty list is taken to be entry 0.
    EXPECT_TRUE(app->SetBGImg(folder + "room1.jpg", false));
    EXPECT_THAT(Names(), ElementsAre("room1"));
    EXPECT_EQ(StandIn_SelectedBackground(), 0);
}

TEST_F(MeetingSdkTest, BackgroundOperationsWithoutTheContextDoNothing)
{
    InitSdk();  // no join: no setting service, so no background context
    Utility::setValue<std::string>("my_vbg", "<unset>");
    EXPECT_FALSE(app->AddBgImg("C:/x/room1.jpg"));
    EXPECT_FALSE(app->SetBGImg("Blur", true));
    EXPECT_FALSE(app->RemoveBgImg("C:/x/room1.jpg"));
    EXPECT_FALSE(app->SaveCurrentBg("C:/x/room1.jpg"));
    EXPECT_FALSE(app->ApplyBlurBg("must"));
    EXPECT_TRUE(CallsOf({"vb."}).empty());
    EXPECT_EQ(Utility::getValue<std::string>("my_vbg", ""), "<unset>");
}

TEST(MeetingSdkBareFileName, IsThePartAfterTheLastSeparatorWithoutExtension)
{
    EXPECT_EQ(MeetingAppEventWin::BareFileName("C:/a.b/VirtualBg/room1.jpg"), "room1");
    EXPECT_EQ(MeetingAppEventWin::BareFileName("C:\\bg\\room.1.png"), "room.1");
    EXPECT_EQ(MeetingAppEventWin::BareFileName("C:/bg/noext"), "noext");
    EXPECT_EQ(MeetingAppEventWin::BareFileName("room1.jpg"), "");
    EXPECT_EQ(MeetingAppEventWin::BareFileName(""), "");
}

}  // namespace meeting_sdk_tests
