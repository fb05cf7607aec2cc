#pragma once
// The layout side of the controls' test skin: a window whose skeleton uses
// every layout (horizontal and vertical boxes with a separator, tiles, tabs,
// a child layout built from a second file, a floating child), filled with
// plain coloured controls and labels where the other controls will stand.
#include <string>

namespace UiTest {

// Name of the file that the skin's child layout loads.
inline const wchar_t* LayoutSkinPartFile() { return L"layout_part.xml"; }

// The window, 480 x 320.
inline std::wstring LayoutSkinMarkup()
{
    std::wstring tiles;
    const wchar_t* colours[] = {L"FFE06060", L"FFE0A040", L"FFE0E060", L"FF60C060", L"FF40C0C0",
                                L"FF6080E0", L"FFA060E0", L"FFE060C0", L"FF808080"};
    for (int i = 0; i < 9; ++i) {
        tiles += L"<Control name=\"tile" + std::to_wstring(i) + L"\" bkcolor=\"#" + colours[i] + L"\"";
        if (i == 5)
            tiles += L" visible=\"false\"";  // keeps its cell empty
        if (i == 6)
            tiles += L" padding=\"10,8,10,8\" bordersize=\"2\" bordercolor=\"#FF000000\"";
        tiles += L"/>";
    }
    return L"<Window size=\"480,320\">"
           L"<VerticalLayout name=\"root\" bkcolor=\"#FFF0F0F0\">"
           L"<HorizontalLayout name=\"header\" height=\"40\" bkcolor=\"#FF203060\" childvalign=\"vcenter\" "
           L"inset=\"8,0,8,0\" childpadding=\"8\">"
           L"<Control name=\"logo\" width=\"24\" height=\"24\" bkcolor=\"#FFFF8000\"/>"
           L"<Label name=\"title\" text=\"Layouts\" textcolor=\"#FFFFFFFF\"/>"
           L"<Control name=\"status\" width=\"60\" height=\"12\" bkcolor=\"#FF40C040\"/>"
           L"</HorizontalLayout>"
           L"<HorizontalLayout name=\"body\">"
           L"<HorizontalLayout name=\"sidebar\" width=\"120\" minwidth=\"80\" maxwidth=\"200\" sepwidth=\"4\" "
           L"bkcolor=\"#FFD8E4F0\" inset=\"0,0,4,0\">"
           L"<VerticalLayout name=\"nav\" inset=\"6,6,6,6\" childpadding=\"4\">"
           L"<Label name=\"nav_tiles\" text=\"Tiles\" height=\"28\" bkcolor=\"#FFFFFFFF\" textpadding=\"6,0,0,0\"/>"
           L"<Label name=\"nav_part\" text=\"Part\" height=\"28\" bkcolor=\"#FFFFFFFF\" textpadding=\"6,0,0,0\"/>"
           L"<Control/>"
           L"</VerticalLayout>"
           L"</HorizontalLayout>"
           L"<TabLayout name=\"pages\" inset=\"8,8,8,8\">"
           L"<TileLayout name=\"tiles\" itemsize=\"80,50\" childvpadding=\"6\" vscrollbar=\"true\">" +
           tiles +
           L"</TileLayout>"
           L"<ChildLayout name=\"part\" xmlfile=\"" +
           LayoutSkinPartFile() +
           L"\"/>"
           L"</TabLayout>"
           L"</HorizontalLayout>"
           L"<HorizontalLayout name=\"footer\" height=\"24\" bkcolor=\"#FFC8C8C8\" childvalign=\"vcenter\" "
           L"inset=\"8,0,8,0\">"
           L"<Control name=\"progress\" width=\"100\" height=\"8\" bkcolor=\"#FF3070D0\"/>"
           L"<Control/>"
           L"<Control name=\"badge\" float=\"true\" pos=\"440,4,456,20\" bkcolor=\"#FFE03030\"/>"
           L"</HorizontalLayout>"
           L"</VerticalLayout>"
           L"</Window>";
}

// The file of the child layout.
inline std::wstring LayoutSkinPartMarkup()
{
    return L"<Window><VerticalLayout name=\"part_root\" bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" "
           L"childpadding=\"6\">"
           L"<Label name=\"part_title\" text=\"Built from its own layout file\" height=\"24\"/>"
           L"<HorizontalLayout name=\"part_row\" height=\"40\" childpadding=\"6\">"
           L"<Control name=\"part_a\" bkcolor=\"#FF3060C0\"/><Control name=\"part_b\" bkcolor=\"#FF30A060\"/>"
           L"<Control name=\"part_c\" width=\"40\" bkcolor=\"#FFC03060\"/>"
           L"</HorizontalLayout></VerticalLayout></Window>";
}

}  // namespace UiTest
