// TextFaults: single-line texts measured in their own fonts against their boxes.
#include "tests/ui_harness/TextFit.h"

#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace UiTest {

namespace {

std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr,
                              nullptr);
    return out;
}

// A control counts as shown only if it and each of its ancestors are visible, so a label on a
// hidden page is left out.
bool Shown(const SkinUI::CControlUI* control)
{
    for (const SkinUI::CControlUI* c = control; c; c = c->GetParent()) {
        if (!c->IsVisible())
            return false;
    }
    return true;
}

// Names the label in a fault message; an unnamed one is identified by its text in quotes.
std::string Describe(SkinUI::CLabelUI* label)
{
    const std::wstring name = label->GetName().GetData();
    return name.empty() ? "\"" + Narrow(label->GetText().GetData()) + "\"" : Narrow(name);
}

}  // namespace

// Reports at most one fault per label, checked in this order: untranslated text, a box outside the
// client area, text wider than its box. The slack is the number of pixels tolerated in the last
// two. Without a root control there are no faults.
std::vector<std::string> TextFaults(SkinUI::CSkinManager& manager, HWND hwnd, int slack)
{
    std::vector<std::string> faults;
    if (!manager.GetRootControl())
        return faults;
    // A paint now lays out what changed since the last one (a window resized after its
    // scaling, texts set since).
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    std::vector<SkinUI::CLabelUI*> labels;
    CUiPtrArray* all = manager.CollectControlsOfClass(manager.GetRootControl(), L"*");
    for (int i = 0; all && i < all->GetSize(); ++i) {
        if (auto* label = dynamic_cast<SkinUI::CLabelUI*>(static_cast<SkinUI::CControlUI*>(all->GetAt(i))))
            labels.push_back(label);
    }
    // One window DC serves all measurements; the loop has no early return, so it reaches the
    // release below.
    HDC dc = ::GetDC(hwnd);
    for (SkinUI::CLabelUI* label : labels) {
        // Language tokens ("%{42}") as the painter expands them.
        CUiString expanded = label->GetText();
        SkinUI::CSkinManager::ExpandLanguageTokens(expanded);
        const std::wstring text = expanded.GetData();
        if (text.empty() || !Shown(label))
            continue;
        // Looked for after the expansion, so this finds markers that are still in the text to be
        // drawn.
        if (text.find(L"%[") != std::wstring::npos) {
            faults.push_back(Describe(label) + ": untranslated \"" + Narrow(text) + "\"");
            continue;
        }
        const RECT rc = label->GetBounds();
        if (rc.right <= rc.left || rc.bottom <= rc.top)
            continue;  // laid out to nothing: nothing of it is drawn
        // With a client width of 400 and a slack of 2, a right edge of 402 passes and 403 is
        // reported.
        if (rc.left < client.left - slack || rc.top < client.top - slack || rc.right > client.right + slack ||
            rc.bottom > client.bottom + slack) {
            faults.push_back(Describe(label) + ": box " + std::to_string(rc.left) + "," + std::to_string(rc.top) +
                             "-" + std::to_string(rc.right) + "," + std::to_string(rc.bottom) +
                             " outside the window's " + std::to_string(client.right) + "x" +
                             std::to_string(client.bottom));
            continue;
        }
        // The extent below is that of one unbroken line, which says nothing about text spread over
        // several.
        if (label->IsMultiLine())
            continue;
        // The extent depends on the selected font, so the label's own goes in first and the
        // previous one is put back.
        HGDIOBJ old = ::SelectObject(dc, manager.GetFontHandle(label->GetFont()));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        const RECT padding = label->GetTextPadding();
        // A box from 10 to 110 with padding 4 on both sides leaves 92 pixels; with a slack of 2,
        // text of 94 passes and 95 is a fault.
        const int room = (rc.right - rc.left) - padding.left - padding.right;
        if (size.cx > room + slack)
            faults.push_back(Describe(label) + ": " + std::to_string(size.cx) + " px of text in " +
                             std::to_string(room) + " px");
    }
    ::ReleaseDC(hwnd, dc);
    return faults;
}

// The last line ends in a newline too, and no lines give an empty string.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

}  // namespace UiTest
