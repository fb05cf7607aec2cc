/*
 * Builds a random but repeatable XML layout as text: a fixed head with a window, font and default
 * entry, then a tree of random elements. GenerateLayout seeds one Rng and passes it by reference
 * through the recursive Emit and Value, so each draw shifts those after it, and adding, dropping
 * or reordering a draw changes the output for a given seed. A budget shared the same way through
 * the recursion limits the number of elements.
 */
#include "tests/ui_harness/LayoutFixture.h"

#include <vector>

namespace UiTest {

namespace {

struct Rng {
    uint32_t x;
    uint32_t Next() {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so they are dropped; this
        // leaves a 24-bit result.
        return x >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* kTags[] = {"VerticalLayout", "HorizontalLayout", "Button", "Label", "Edit", "Option",
                       "CheckBox", "Control", "Container", "TabLayout", "List", "Text"};
const char* kAttrs[] = {"name", "text", "pos", "padding", "inset", "bordersize", "bkcolor", "textcolor",
                        "normalimage", "hotimage", "float", "width", "height", "tooltip", "font", "align",
                        "visible", "enabled", "group", "selected", "bkimage", "textpadding", "showhtml"};
// The pieces are already escaped: none holds a raw double quote, "<" or bare "&", so joined in any
// order they stay valid inside a double-quoted attribute.
const char* kPieces[] = {"ok", "12", ",", "#FF336699", "file='btn.png' corner='4,4,4,4'", " ", "&amp;",
                         "&lt;b&gt;", "&quot;", "&apos;", "\xE7\xBF\xA0\xE5\xB2\xAD", "true", "%{12}",
                         "a/b", "x=y", ">", "'", "400,300", "-5"};

std::string Value(Rng& rng) {
    std::string v;
    int n = static_cast<int>(rng.Below(5));
    for (int i = 0; i < n; ++i) v += kPieces[rng.Below(sizeof(kPieces) / sizeof(kPieces[0]))];
    return v;
}

void Emit(Rng& rng, std::string& out, int depth, int maxDepth, int& budget, const std::string& indent) {
    const char* tag = kTags[rng.Below(sizeof(kTags) / sizeof(kTags[0]))];
    out += indent + "<" + tag;
    int attrs = static_cast<int>(rng.Below(7));
    std::vector<int> used;
    for (int i = 0; i < attrs; ++i) {
        int a = static_cast<int>(rng.Below(sizeof(kAttrs) / sizeof(kAttrs[0])));
        bool dup = false;
        for (int u : used) dup |= u == a;
        // XML forbids a repeated attribute name, so a repeated draw is skipped and the element
        // gets fewer attributes than drawn.
        if (dup) continue;
        used.push_back(a);
        out += rng.Below(4) == 0 ? "\n" + indent + "    " : " ";
        out += kAttrs[a];
        out += rng.Below(8) == 0 ? " = \"" : "=\"";
        out += Value(rng) + "\"";
    }
    --budget;
    // The budget is tested after this element is paid for, so an element opened as a container has
    // room for at least one child.
    bool container = depth < maxDepth && budget > 0 && rng.Below(3) == 0;
    if (!container) {
        out += rng.Below(2) ? "/>\n" : " />\n";
        return;
    }
    out += ">\n";
    int children = 1 + static_cast<int>(rng.Below(8));
    for (int i = 0; i < children && budget > 0; ++i) {
        if (rng.Below(10) == 0) out += indent + "  <!-- a comment -->\n";
        Emit(rng, out, depth + 1, maxDepth, budget, indent + "  ");
    }
    out += indent + "</" + tag + ">\n";
}

}  // namespace

std::string GenerateLayout(uint32_t seed, int elementCount, int maxDepth) {
    Rng rng{seed * 2654435761u + 7};
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n";
    out += "<!-- generated layout -->\n";
    out += "<Window size=\"400,300\" caption=\"0,0,0,32\" roundcorner=\"4,4\" mininfo=\"300,200\">\n";
    out += "  <Font id=\"0\" name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" size=\"12\" default=\"true\"/>\n";
    out += "  <Default name=\"Button\" value=\"textcolor=&quot;#FF000000&quot;\"/>\n";
    // With elementCount 10 Emit writes exactly 7 elements; with 3 or less it writes none.
    int budget = elementCount - 3;
    out += "  <VerticalLayout bkcolor=\"#FFFFFFFF\">\n";
    while (budget > 0) Emit(rng, out, 2, maxDepth, budget, "    ");
    out += "  </VerticalLayout>\n</Window>\n";
    return out;
}

}  // namespace UiTest
