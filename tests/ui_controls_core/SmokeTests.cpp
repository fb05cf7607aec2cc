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
    EXPECT_TRUE(px.IsNear(10, 10, 0x00FF00));
    EXPECT_TRUE(px.IsNear(10, 60, 0xFF0000));
    host.Click(10, 10);
    EXPECT_EQ(1, host.Recorder().Count(L"click"));
}

