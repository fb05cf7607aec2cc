// A program that links the controls library and names nothing of it (no header of
// the library, no harness that might): the library's start-up registration must be
// in it all the same, or a skin's tag words would build nothing.
#include <gtest/gtest.h>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinBuilder.h"

using namespace SkinUI;

TEST(ControlRegistration, AProgramThatNamesNothingOfTheControlsLibraryStillBuildsItsTagWords)
{
    CSkinBuilder builder;
    CControlUI* button = builder.Build(L"<Window><Button/></Window>");
    ASSERT_NE(nullptr, button) << "the controls library's factory was not registered";
    EXPECT_STREQ(L"Button", button->GetClassTag());
    button->Destroy();
}
