// Helper process of the skinned-window tests: opens a window whose layout is
// not in the skin archive. The skin window base then shows its failure box and
// ends the process with exit code 1; the test closes the box.
#include <windows.h>

#include "tests/ui_harness/SkinWindow.h"

int main()
{
    UiTest::SkinWindow window(L"skin/no-such-layout.xml", SkinUI::SkinSourceKind::ZipResource);
    window.Create();
    return 0;  // not reached when the layout is missing
}
