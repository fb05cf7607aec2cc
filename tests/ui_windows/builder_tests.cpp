// The dialog builder: tag words, class defaults, covers, includes (from the skin
// folder and from "xml" resources), custom controls and window attributes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinBuilder.h"
#include "ui_framework/core/CSkinManager.h"

using namespace SkinUI;

namespace {

// Changes nothing but the class tag, by which the tests recognise controls that came from the
// callback.
class CustomControl : public CControlUI {
public:
    LPCWSTR GetClassTag() const override { return L"Custom"; }
};

class RecordingCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateCustomControl(LPCWSTR tag) override
    {
        asked.push_back(tag);
        // The comparison is exact in case. For any other tag the callback declines with null,
        // which makes the builder drop the element.
        if (std::wstring(tag) == L"gifanim" || std::wstring(tag) == L"Custom")
            return new CustomControl();
        return nullptr;
    }
    std::vector<std::wstring> asked;
};

// A window for the manager, so that "Window" attributes apply.
struct HostWindow {
    HostWindow()
    {
        // Each instance registers the same class again. Later attempts fail because the class
        // exists, and the window is then created from the first registration.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiTestBuilderHost";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        manager.BindWindow(hwnd);
    }
    // The destructor's body runs before the members are destroyed, so the manager is still alive
    // while its window goes away.
    ~HostWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
    CSkinManager manager;
};

IContainerUI* AsContainer(CControlUI* control)
{
    // The interface comes back by name as an untyped pointer, so the name and the cast have to
    // agree. The result is null for a null control and for one that is not a container.
    return control ? static_cast<IContainerUI*>(control->QueryInterfaceByName(L"IContainer")) : nullptr;
}

}  // namespace

TEST(SkinBuilder, TagWordsMakeTheirControlsWithoutRegardToCaseButGifAnim)
{
    RecordingCallback callback;
    CSkinBuilder builder;
    CControlUI* root = builder.Build(
        L"<Window><VerticalLayout><button name=\"b\"/><VBOX name=\"v\"/><gifanim name=\"g\"/>"
        L"<Nonsense><Button name=\"lost\"/></Nonsense><Custom name=\"c\"/></VerticalLayout></Window>",
        nullptr, &callback);
    ASSERT_NE(root, nullptr);
    IContainerUI* list = AsContainer(root);
    ASSERT_NE(list, nullptr);
    // Five elements stand in the layout but only four arrive: the callback declined "Nonsense",
    // which was dropped together with the button inside it.
    ASSERT_EQ(list->GetChildCount(), 4);
    EXPECT_STREQ(list->GetChildAt(0)->GetClassTag(), L"Button");
    EXPECT_STREQ(list->GetChildAt(1)->GetClassTag(), L"VerticalLayout");
    EXPECT_STREQ(list->GetChildAt(2)->GetClassTag(), L"Custom");  // "gifanim" is not a known tag
    EXPECT_STREQ(list->GetChildAt(3)->GetClassTag(), L"Custom");
    // The callback hears only of tags the builder does not know, in document order. "button" and
    // "VBOX" are resolved without it, whatever their case.
    EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"gifanim", L"Nonsense", L"Custom"}));
    // The tree was not attached to a manager, so the test has to destroy it.
    root->Destroy();
}

TEST(SkinBuilder, ClassDefaultsApplyToEveryElementOfTheTagAndOwnAttributesWin)
{
    HostWindow host;
    CSkinBuilder builder;
    // The default's value is itself a list of attributes, which is why its quotes are escaped.
    // Button "b" replaces the width of 77 with 33 but keeps the default height of 11.
    CControlUI* root = builder.Build(
        L"<Window><Default name=\"Button\" value=\"width=&quot;77&quot; height=&quot;11&quot;\"/>"
        L"<VerticalLayout><Button name=\"a\"/><Button name=\"b\" width=\"33\"/></VerticalLayout></Window>",
        nullptr, nullptr, &host.manager);
    ASSERT_NE(root, nullptr);
    IContainerUI* list = AsContainer(root);
    ASSERT_EQ(list->GetChildCount(), 2);
    EXPECT_EQ(list->GetChildAt(0)->GetFixedWidth(), 77);
    EXPECT_EQ(list->GetChildAt(0)->GetFixedHeight(), 11);
    EXPECT_EQ(list->GetChildAt(1)->GetFixedWidth(), 33);
    EXPECT_EQ(list->GetChildAt(1)->GetFixedHeight(), 11);
    // Built detached: the window attaches the tree when it makes it its root.
    EXPECT_EQ(list->GetChildAt(0)->GetManager(), nullptr);
    // From here the manager holds the tree, so unlike in the other tests no Destroy follows.
    host.manager.AttachRoot(root);
    EXPECT_EQ(host.manager.FindControlByName(L"b"), list->GetChildAt(1));
}

TEST(SkinBuilder, AControlMarkedCoverBecomesItsParentsCoverNotAChild)
{
    CSkinBuilder builder;
    CControlUI* root = builder.Build(
        L"<Window><HorizontalLayout><Label name=\"lab\"><Button name=\"cov\" cover=\"true\"/></Label>"
        L"</HorizontalLayout></Window>");
    ASSERT_NE(root, nullptr);
    IContainerUI* row = AsContainer(root);
    // Only the label counts as a child of the row. The button is reached through the label's
    // GetCover.
    ASSERT_EQ(row->GetChildCount(), 1);
    CControlUI* label = row->GetChildAt(0);
    ASSERT_NE(label->GetCover(), nullptr);
    EXPECT_EQ(label->GetCover()->GetName(), L"cov");
    root->Destroy();
}

TEST(SkinBuilder, AnIncludeWithCountThreeAddsThreeCopiesToTheCurrentParent)
{
    // The folder is static and applies to every builder, so a test that reads skin files sets it
    // itself and does not rely on the order in which tests run.
    CSkinManager::SetSkinFolder((UiTest::ModuleFolder() + L"testskin").c_str());
    CSkinBuilder builder;
    CControlUI* root = builder.Build(
        L"<Window><VerticalLayout><Label name=\"first\"/><Include source=\"skin/row.xml\" count=\"3\"/>"
        L"<Label name=\"last\"/></VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    IContainerUI* list = AsContainer(root);
    // One label, three copies and another label make 5. The copies take the include's own place,
    // at positions 1 to 3, with nothing left for the include itself.
    ASSERT_EQ(list->GetChildCount(), 5);
    EXPECT_EQ(list->GetChildAt(0)->GetName(), L"first");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_STREQ(list->GetChildAt(i)->GetClassTag(), L"HorizontalLayout");
        EXPECT_EQ(AsContainer(list->GetChildAt(i))->GetChildCount(), 4);
    }
    EXPECT_EQ(list->GetChildAt(4)->GetName(), L"last");
    root->Destroy();
}

TEST(SkinBuilder, AResourceLayoutIncludesOtherResourcesByNumber)
{
    HostWindow host;
    CSkinBuilder builder;
    // The number travels inside the pointer argument, so it must not be read as a string. The
    // second argument names the resource type.
    CControlUI* root = builder.Build(MAKEINTRESOURCEW(201), L"xml", nullptr, &host.manager);
    ASSERT_NE(root, nullptr);
    IContainerUI* list = AsContainer(root);
    ASSERT_EQ(list->GetChildCount(), 2);
    EXPECT_EQ(list->GetChildAt(0)->GetName(), L"resitem");
    EXPECT_EQ(list->GetChildAt(1)->GetName(), L"resitem");
    // The size comes from the resource's own window element, and it arrives because this manager
    // has a window.
    EXPECT_EQ(host.manager.GetInitialSize().cx, 200);
    root->Destroy();

    CSkinBuilder missing;
    EXPECT_EQ(missing.Build(MAKEINTRESOURCEW(299), L"xml"), nullptr);
}

TEST(SkinBuilder, WindowAttributesApplyOnlyFromAWindowRootOfAManagerWithAWindow)
{
    struct Case {
        const wchar_t* markup;
        bool withWindow;
        // Zero stands for a size that was never applied, which is what the last two rows expect.
        LONG expectedWidth;
    } cases[] = {
        {L"<Window size=\"300,200\" caption=\"0,0,0,30\"><Control/></Window>", true, 300},
        {L"<window size=\"300,200\"><Control/></window>", true, 300},
        {L"<Panel size=\"300,200\"><Control/></Panel>", true, 0},
        {L"<Window size=\"300,200\"><Control/></Window>", false, 0},
    };
    for (const Case& c : cases) {
        HostWindow host;
        // Never bound to a window, so window attributes have nothing to act on.
        CSkinManager windowless;
        CSkinManager* manager = c.withWindow ? &host.manager : &windowless;
        CSkinBuilder builder;
        CControlUI* root = builder.Build(c.markup, nullptr, nullptr, manager);
        // The controls are built in every case. A different root or a manager without a window
        // costs only the window attributes.
        ASSERT_NE(root, nullptr) << c.markup;
        EXPECT_EQ(manager->GetInitialSize().cx, c.expectedWidth) << c.markup;
        root->Destroy();
    }
}

TEST(SkinBuilder, ALayoutThatCannotBeParsedOrFoundGivesNoControl)
{
    CSkinManager::SetSkinFolder((UiTest::ModuleFolder() + L"testskin").c_str());
    CSkinBuilder broken;
    // The button is still open when the window is closed, so the parser rejects the whole text and
    // no partial tree is returned.
    EXPECT_EQ(broken.Build(L"<Window><Button></Window>"), nullptr);
    EXPECT_STREQ(broken.GetLastErrorMessage(), L"Unmatched closing tag");
    CSkinBuilder absent;
    // Text that is not markup is taken as a file name under the skin folder, so a missing layout
    // is reported as a file that cannot be opened.
    EXPECT_EQ(absent.Build(L"skin/no-such-layout.xml"), nullptr);
    EXPECT_STREQ(absent.GetLastErrorMessage(), L"Error opening file");
}
