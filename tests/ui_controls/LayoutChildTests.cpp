// The child layout: its content comes from a layout file of the skin, built
// into the window when the child layout is initialised; a missing or
// self-including file leaves it empty.
#include <gtest/gtest.h>

#include "tests/ui_controls/LayoutTestSupport.h"
#include "ui_framework/controls/CChildLayoutUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

const wchar_t kMain[] = L"<VerticalLayout><Control height=\"20\"/>"
                        L"<ChildLayout name=\"child\" xmlfile=\"part.xml\" inset=\"5,5,5,5\"/></VerticalLayout>";

}  // namespace

TEST(ChildLayout, BuildsItsLayoutFileIntoTheWindow)
{
    UiHost host(200, 100);
    TestArchive archive;
    archive.AddText("part.xml", L"<Window><VerticalLayout name=\"part\"><Control name=\"inner\" height=\"30\"/>"
                                L"</VerticalLayout></Window>");
    archive.AddText("main.xml", WindowMarkup(kMain, 200, 100));
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(L"main.xml"));
    host.Settle();

    auto* child = host.FindAs<CChildLayoutUI>(L"child");
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(1, child->GetChildCount());
    EXPECT_EQ(host.Find(L"part"), child->GetChildAt(0));
    EXPECT_EQ("5,25,195,95", BoundsOf(host, L"part"));
    EXPECT_EQ("5,25,195,55", BoundsOf(host, L"inner"));

    // Not a container by name; its own word answers.
    EXPECT_EQ(nullptr, child->QueryInterfaceByName(L"IContainer"));
    EXPECT_EQ(nullptr, child->QueryInterfaceByName(L"Container"));
    EXPECT_EQ(child, child->QueryInterfaceByName(L"ChildLayout"));
    EXPECT_EQ(child, child->QueryInterfaceByName(L"Control"));

    // Initialised again (as a move to another parent does): still one copy.
    child->Init();
    EXPECT_EQ(1, child->GetChildCount());
}

TEST(ChildLayout, AMissingOrSelfIncludingFileLeavesItEmpty)
{
    UiHost host(200, 100);
    TestArchive archive;
    // part.xml holds a child layout of itself, loop.xml one of other.xml,
    // which comes back to loop.xml.
    archive.AddText("part.xml", L"<Window><VerticalLayout name=\"part\"><ChildLayout name=\"again\" "
                                L"xmlfile=\"PART.xml\"/></VerticalLayout></Window>");
    archive.AddText("loop.xml", L"<Window><ChildLayout name=\"other\" xmlfile=\"other.xml\"/></Window>");
    archive.AddText("other.xml", L"<Window><ChildLayout name=\"back\" xmlfile=\"loop.xml\"/></Window>");
    archive.AddText("main.xml",
                    WindowMarkup(L"<VerticalLayout><ChildLayout name=\"missing\" xmlfile=\"nowhere.xml\"/>"
                                 L"<ChildLayout name=\"self\" xmlfile=\"part.xml\"/>"
                                 L"<ChildLayout name=\"loop\" xmlfile=\"loop.xml\"/></VerticalLayout>",
                                 200, 100));
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(L"main.xml"));
    host.Settle();

    auto* missing = host.FindAs<CChildLayoutUI>(L"missing");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->GetChildCount());

    auto* again = host.FindAs<CChildLayoutUI>(L"again");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, again->GetChildCount());
    EXPECT_EQ(1, host.FindAs<CChildLayoutUI>(L"self")->GetChildCount());

    auto* back = host.FindAs<CChildLayoutUI>(L"back");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, back->GetChildCount());
}
