// How the framework core reaches the controls without knowing them: tag words
// through the control factories, the rich edit's Tab through its interface.
#include <gtest/gtest.h>

#include <cwchar>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/controls/StandardControls.h"
#include "ui_framework/core/CSkinBuilder.h"
#include "ui_framework/core/IRichEditUI.h"

using namespace SkinUI;
using namespace UiTest;

// That a program gets the factory without naming anything of the library is the
// business of LinkedRegistrationTests.cpp: this file names the library's objects.
TEST(ControlRegistration, RegisteringTheFactoryAgainAddsNothing)
{
    CUiPtrArray* factories = CSkinManager::GetControlFactories();
    EXPECT_GE(factories->Find(reinterpret_cast<void*>(&CreateStandardControl)), 0);
    int count = factories->GetSize();
    RegisterStandardControls();
    EXPECT_EQ(count, factories->GetSize());
}

TEST(ControlRegistration, EveryTagWordOfTheLibraryBuildsItsControl)
{
    struct Case {
        const wchar_t* tag;
        const wchar_t* classTag;
    };
    const Case cases[] = {
        {L"VerticalLayout", L"VerticalLayout"}, {L"vbox", L"VerticalLayout"},
        {L"HorizontalLayout", L"HorizontalLayout"}, {L"HBox", L"HorizontalLayout"},
        {L"label", L"Label"}, {L"Button", L"Button"}, {L"ScrollBar", L"ScrollBar"},
        {L"Control", L"Control"}, {L"container", L"Container"},
    };
    for (const Case& c : cases) {
        CControlUI* control = CSkinBuilder::CreateControlForTag(c.tag);
        ASSERT_NE(nullptr, control) << c.tag;
        EXPECT_STREQ(c.classTag, control->GetClassTag()) << c.tag;
        control->Destroy();
    }
    EXPECT_EQ(nullptr, CSkinBuilder::CreateControlForTag(L"NoSuchControl"));
}

namespace {

// A control that is a rich edit only through its "RichEdit" interface: its
// class word says nothing of it.
class TabTaker : public CControlUI, public IRichEditUI {
public:
    explicit TabTaker(bool wantsTab) : m_wantsTab(wantsTab) {}
    LPCWSTR GetClassTag() const override { return L"Memo"; }
    UINT GetBehaviourFlags() const override { return BehaviourTabStop; }
    LPVOID QueryInterfaceByName(LPCWSTR name) override
    {
        if (name && std::wcscmp(name, L"RichEdit") == 0)
            return static_cast<IRichEditUI*>(this);
        return CControlUI::QueryInterfaceByName(name);
    }
    bool WantsTab() const override { return m_wantsTab; }

private:
    bool m_wantsTab;
};

// Claims the rich edit's class word but has no rich edit interface.
class NamedLikeARichEdit : public CControlUI {
public:
    LPCWSTR GetClassTag() const override { return L"RichEdit"; }
    UINT GetBehaviourFlags() const override { return BehaviourTabStop; }
};

class TabStop : public CControlUI {
public:
    UINT GetBehaviourFlags() const override { return BehaviourTabStop; }
};

}  // namespace

TEST(ControlRegistration, TabStaysWithAControlOnlyWhenItsRichEditInterfaceWantsTab)
{
    struct Case {
        const char* what;
        CControlUI* first;
        bool tabStays;
    };
    const Case cases[] = {
        {"rich edit that wants Tab", new TabTaker(true), true},
        {"rich edit that does not want Tab", new TabTaker(false), false},
        {"control named like a rich edit", new NamedLikeARichEdit, false},
    };
    for (const Case& c : cases) {
        UiHost host(200, 100);
        auto* root = new CVerticalLayoutUI;
        auto* next = new TabStop;
        root->AddChild(c.first);
        root->AddChild(next);
        host.Attach(root);
        host.Settle();
        host.Manager().SetFocusControl(c.first, false);
        ASSERT_EQ(c.first, host.Manager().GetFocusControl()) << c.what;
        bool consumed = host.Dispatch(WM_KEYDOWN, VK_TAB, 0);
        EXPECT_EQ(!c.tabStays, consumed) << c.what;
        EXPECT_EQ(c.tabStays ? c.first : next, host.Manager().GetFocusControl()) << c.what;
    }
}
