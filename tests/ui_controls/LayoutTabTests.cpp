// The tab layout: one page shown at a time, "selectedid", "tabselect" with
// the new and the previous page, the current page kept right while pages
// are added, inserted and removed, and the page's placement.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_controls/LayoutTestSupport.h"
#include "ui_framework/controls/CTabLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A 200 x 100 window whose root is a tab layout of three pages p0 .. p2.
CTabLayoutUI* BuildTabs(UiHost& host, const std::wstring& attributes = L"")
{
    const std::wstring body = L"<TabLayout name=\"tabs\" " + attributes +
                              L"><Control name=\"p0\"/><Control name=\"p1\"/><Control name=\"p2\"/></TabLayout>";
    if (!BuildBody(host, body, 200, 100))
        return nullptr;
    return host.FindAs<CTabLayoutUI>(L"tabs");
}

// "vhh": which pages are visible, in order.
std::string Shown(CTabLayoutUI* tabs)
{
    std::string out;
    for (int i = 0; i < tabs->GetChildCount(); ++i)
        out += tabs->GetChildAt(i)->IsVisible() ? 'v' : 'h';
    return out;
}

}  // namespace

TEST(TabLayout, ShowsTheFirstPageOrTheSelectedOne)
{
    struct Case {
        const wchar_t* attributes;
        int current;
        const char* shown;
    };
    // "selectedid" beyond the pages changes nothing.
    const Case cases[] = {{L"", 0, "vhh"}, {L"selectedid=\"1\"", 1, "hvh"}, {L"selectedid=\"5\"", 0, "vhh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.attributes));
        UiHost host(200, 100);
        CTabLayoutUI* tabs = BuildTabs(host, c.attributes);
        ASSERT_NE(nullptr, tabs);
        EXPECT_EQ(c.current, tabs->GetCurrentPage());
        EXPECT_EQ(c.shown, Shown(tabs));
        EXPECT_EQ("0,0,200,100", RectText(tabs->GetChildAt(c.current)->GetBounds()));
        EXPECT_FALSE(tabs->SelectPage(-1));
        EXPECT_FALSE(tabs->SelectPage(3));
        EXPECT_EQ(c.current, tabs->GetCurrentPage());
    }
}

TEST(TabLayout, SelectingAPageSendsTabSelectWithTheNewAndThePreviousPage)
{
    UiHost host(200, 100);
    CTabLayoutUI* tabs = BuildTabs(host);
    ASSERT_NE(nullptr, tabs);
    host.Recorder().Clear();

    EXPECT_TRUE(tabs->SelectPage(2));
    ASSERT_EQ(1, host.Recorder().Count(L"tabselect", tabs));
    const Notification* n = host.Recorder().Last(L"tabselect");
    EXPECT_EQ(2u, n->wParam);
    EXPECT_EQ(0, n->lParam);
    EXPECT_EQ("hhv", Shown(tabs));
    host.Settle();
    EXPECT_EQ("0,0,200,100", BoundsOf(host, L"p2"));

    // The current page again: true, and nothing is sent.
    EXPECT_TRUE(tabs->SelectPage(2));
    EXPECT_EQ(1, host.Recorder().Count(L"tabselect"));
    // Without notification.
    EXPECT_TRUE(tabs->SelectPage(host.Find(L"p1"), false));
    EXPECT_EQ(1, host.Recorder().Count(L"tabselect"));
    EXPECT_EQ("hvh", Shown(tabs));
}

TEST(TabLayout, TheFocusMovesIntoTheSelectedPage)
{
    UiHost host(200, 100);
    ASSERT_TRUE(BuildBody(host, L"<TabLayout name=\"tabs\">"
                                L"<VerticalLayout><Button name=\"first\" text=\"First\" height=\"30\"/></VerticalLayout>"
                                L"<VerticalLayout><Button name=\"second\" text=\"Second\" height=\"30\"/></VerticalLayout>"
                                L"</TabLayout>", 200, 100));
    auto* tabs = host.FindAs<CTabLayoutUI>(L"tabs");
    ASSERT_NE(nullptr, tabs);
    ASSERT_TRUE(tabs->SelectPage(1));
    host.Settle();
    EXPECT_EQ(host.Find(L"second"), host.Manager().GetFocusControl());
}

TEST(TabLayout, TheCurrentPageStaysRightWhenPagesComeAndGo)
{
    UiHost host(200, 100);
    CTabLayoutUI* tabs = BuildTabs(host, L"selectedid=\"2\"");
    ASSERT_NE(nullptr, tabs);
    CControlUI* p2 = host.Find(L"p2");

    // Removing a page before the current one moves the index down.
    ASSERT_TRUE(tabs->RemoveChildAt(0));
    EXPECT_EQ(1, tabs->GetCurrentPage());
    EXPECT_EQ(p2, tabs->GetChildAt(tabs->GetCurrentPage()));

    // Inserting before it moves it up; the new page waits hidden.
    auto* inserted = new CControlUI;
    ASSERT_TRUE(tabs->InsertChild(inserted, 0));
    EXPECT_EQ(2, tabs->GetCurrentPage());
    EXPECT_FALSE(inserted->IsVisible());
    auto* appended = new CControlUI;
    ASSERT_TRUE(tabs->AddChild(appended));
    EXPECT_FALSE(appended->IsVisible());
    EXPECT_EQ("hhvh", Shown(tabs));

    // Removing the current page makes page 0 current and shows it.
    host.Recorder().Clear();
    ASSERT_TRUE(tabs->RemoveChild(p2));
    EXPECT_EQ(0, tabs->GetCurrentPage());
    EXPECT_EQ("vhh", Shown(tabs));
    host.Settle();
    EXPECT_EQ("0,0,200,100", RectText(inserted->GetBounds()));

    tabs->RemoveAllChildren();
    EXPECT_EQ(-1, tabs->GetCurrentPage());
    // The next visible page added becomes current.
    auto* fresh = new CControlUI;
    ASSERT_TRUE(tabs->AddChild(fresh));
    EXPECT_EQ(0, tabs->GetCurrentPage());
    EXPECT_TRUE(fresh->IsVisible());
}

TEST(TabLayout, PagesAddedToAHiddenTabLayoutStillGetACurrentPage)
{
    UiHost host(200, 100);
    CTabLayoutUI* tabs = BuildTabs(host);
    ASSERT_NE(nullptr, tabs);
    tabs->RemoveAllChildren();
    tabs->SetVisible(false);
    auto* page = new CControlUI;
    ASSERT_TRUE(tabs->AddChild(page));
    EXPECT_EQ(0, tabs->GetCurrentPage());
    tabs->SetVisible(true);
    EXPECT_TRUE(page->IsVisible());
}

TEST(TabLayout, ThePageFillsTheAreaInsideInsetAndPaddingUnlessItHasASize)
{
    UiHost host(200, 100);
    ASSERT_TRUE(BuildBody(host, L"<TabLayout name=\"tabs\" inset=\"10,5,10,5\">"
                                L"<Control name=\"full\" padding=\"2,3,4,5\"/>"
                                L"<Control name=\"sized\" width=\"50\" height=\"20\" padding=\"2,3,0,0\"/>"
                                L"<Control name=\"min\" width=\"50\" minwidth=\"70\"/>"
                                L"</TabLayout>", 200, 100));
    auto* tabs = host.FindAs<CTabLayoutUI>(L"tabs");
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ("12,8,186,90", BoundsOf(host, L"full"));
    tabs->SelectPage(1);
    host.Settle();
    EXPECT_EQ("12,8,62,28", BoundsOf(host, L"sized"));
    tabs->SelectPage(2);
    host.Settle();
    EXPECT_EQ("10,5,80,95", BoundsOf(host, L"min"));
    EXPECT_EQ(tabs, tabs->QueryInterfaceByName(L"TabLayout"));
}
