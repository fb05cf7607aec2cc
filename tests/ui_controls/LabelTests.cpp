// Labels: the size they ask of their layout, their attributes and accessors,
// and the text they paint, plain and through the GDI+ effects.
#include <gtest/gtest.h>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CLabelUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A label hung in a root container of `host`, laid out once.
CLabelUI* Stage(UiHost& host, const wchar_t* attributes)
{
    CControlUI* root = host.Build(WindowMarkup(std::wstring(L"<VerticalLayout><Label name=\"l\" ") + attributes +
                                               L"/></VerticalLayout>")
                                      .c_str());
    if (!root)
        return nullptr;
    host.Settle();
    return host.FindAs<CLabelUI>(L"l");
}

}  // namespace

TEST(LabelSize, FixedSizesAreAnsweredWithoutMeasuring)
{
    UiHost host;
    CLabelUI* label = Stage(host, L"text=\"Hello\" width=\"70\" height=\"33\"");
    ASSERT_NE(nullptr, label);
    const SIZE size = label->MeasureSize(SIZE{400, 300});
    EXPECT_EQ(70, size.cx);
    EXPECT_EQ(33, size.cy);
}
