/*
 * Runs the test harness from end to end on small windows, so that a failure here points at the
 * harness or the basic framework and not at one control. Trees come from code, from an archive
 * made in memory or from markup text. Each is attached or built first and then settled, and only
 * after that are positions, captured pixels or clicks checked.
 */
#include <gtest/gtest.h>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

TEST(UiHarness, HiddenHostPaintsItsTree)
{
    UiHost host(200, 100);
    auto* root = new CVerticalLayoutUI;
    // Control colours carry alpha in the top byte, while the pixel checks below give only red,
    // green and blue.
    root->SetBkColor(0xFFFF0000);
    auto* button = new CButtonUI;
    button->SetName(L"b");
    button->SetFixedHeight(30);
    button->SetBkColor(0xFF00FF00);
    root->AddChild(button);
    host.Attach(root);
    host.Settle();
    EXPECT_EQ(1, host.Recorder().Count(L"windowinit"));
    EXPECT_EQ(30, button->GetHeight());
    Pixels px = host.Capture();
    ASSERT_FALSE(px.Empty());
    // The button covers the top 30 rows, so y = 10 shows its green and y = 60 the red of the root.
    EXPECT_TRUE(px.IsNear(10, 10, 0x00FF00));
    EXPECT_TRUE(px.IsNear(10, 60, 0xFF0000));
    host.Click(10, 10);
    EXPECT_EQ(1, host.Recorder().Count(L"click"));
}


TEST(UiHarness, BuildsATreeFromAGeneratedArchive)
{
    UiHost host(120, 80);
    TestArchive archive;
    archive.Add("red.bmp", MakeBmp(4, 4, {}, 0xFFFF0000));
    archive.AddText("layout.xml", WindowMarkup(L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
                                               L"<Control name=\"swatch\" height=\"40\" bkimage=\"red.bmp\"/>"
                                               L"<Button name=\"go\" text=\"Go\"/>"
                                               L"</VerticalLayout>",
                                               120, 80));
    // The archive has to be in place before Build, which finds layout.xml in it by name.
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(L"layout.xml"));
    host.Settle();
    ASSERT_NE(nullptr, host.Find(L"swatch"));
    CButtonUI* go = host.FindAs<CButtonUI>(L"go");
    ASSERT_NE(nullptr, go);
    EXPECT_EQ(40, go->GetY());
    ASSERT_NE(nullptr, host.Manager().GetOrLoadImage(L"red.bmp"));
    const Pixels px = host.Capture();
    // The image is only 4 by 4, so red at (60, 20) also shows that it is stretched over the
    // swatch.
    EXPECT_TRUE(px.IsNear(60, 20, 0xFF0000)) << std::hex << px.At(60, 20);
    EXPECT_TRUE(px.IsNear(2, 78, 0xFFFFFF));
    host.Click(60, 60);
    EXPECT_EQ(1, host.Recorder().Count(L"click", go));
}

TEST(UiHarness, BuildsATreeFromMarkupText)
{
    UiHost host(100, 100);
    ASSERT_NE(nullptr, host.Build(WindowMarkup(L"<HorizontalLayout><Label name=\"a\" text=\"A\"/>"
                                               L"<Label name=\"b\" width=\"30\"/></HorizontalLayout>",
                                               100, 100)
                                      .c_str()));
    host.Settle();
    ASSERT_NE(nullptr, host.Find(L"b"));
    // The fixed 30 comes off the width of 100 first, and the label without a width gets the
    // remaining 70.
    EXPECT_EQ(70, host.Find(L"b")->GetX());
    EXPECT_EQ(70, host.Find(L"a")->GetWidth());
}
