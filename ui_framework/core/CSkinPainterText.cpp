// CSkinPainter, text half: plain text through DrawTextW and tagged text drawn
// line by line (each line measured first, then drawn with the line's height so
// that runs of different fonts and images share one bottom line). Fonts and
// images come from the window's CSkinManager; the fonts that tags create are
// stored in that manager. UI thread only.
#include "ui_framework/core/CSkinPainter.h"

#include <cwchar>
#include <cwctype>
#include <optional>
#include <vector>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// Turns 0xAARRGGBB into GDI's COLORREF, whose byte order is 0x00BBGGRR; the alpha byte is dropped.
// 0xFF336699 becomes 0x00996633.
COLORREF ToColorRef(DWORD argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

DWORD ParseHexColor(const wchar_t* text)
{
    return CAttributeValue::ReadColor(text);
}

// Ids for fonts that tags create (bold, italic, "f" with a face): one counter
// for the process, far above the ids skins give their fonts.
int g_nextTagFontId = 0x10000;

// Restores the DC's clip region when it ends.
class ClipSaver {
public:
    // GetClipRgn copies into a region that must exist already, hence the empty one made first. It
    // returns 1 when the DC has a clip region; any other result leaves m_saved null, and selecting
    // a null region in the destructor removes clipping altogether.
    explicit ClipSaver(HDC hdc) : m_hdc(hdc), m_saved(::CreateRectRgn(0, 0, 0, 0))
    {
        if (m_saved && ::GetClipRgn(hdc, m_saved) != 1) {
            ::DeleteObject(m_saved);  // no clip region before: none after
            m_saved = nullptr;
        }
    }
    ~ClipSaver()
    {
        ::SelectClipRgn(m_hdc, m_saved);
        // SelectClipRgn works on a copy, so the region still belongs to this object and has to be
        // deleted here.
        if (m_saved)
            ::DeleteObject(m_saved);
    }
    // A copy would delete the same region handle twice.
    ClipSaver(const ClipSaver&) = delete;
    ClipSaver& operator=(const ClipSaver&) = delete;

private:
    HDC m_hdc;
    HRGN m_saved;
};

bool IsLowerLetter(wchar_t c)
{
    return c >= L'a' && c <= L'z';
}

// Either bracket closes either opener, so "<b}" is a tag as well.
bool IsTagEnd(wchar_t c)
{
    return c == L'>' || c == L'}';
}

// A tag: "<" or "{", an optional "/", one lower-case letter, then a space or
// the closing ">"/"}"; the argument runs to the next ">" or "}".
struct Tag {
    // The other fields count only when this is true: ReadTag may already have filled closing,
    // letter or both before it rejects the text.
    bool valid = false;
    bool closing = false;
    wchar_t letter = 0;
    const wchar_t* arg = nullptr;
    int argLength = 0;
    const wchar_t* next = nullptr;  // first character after the tag
};

// Parses without side effects, so RunLine can also use it to look ahead for the end of a text run.
// "<c #FF0000>" gives letter 'c', a 7-character argument "#FF0000" and next just behind the ">".
// "a < b" and "<br>" give an invalid tag and are printed as they stand.
Tag ReadTag(const wchar_t* p)
{
    Tag tag;
    if (*p != L'<' && *p != L'{')
        return tag;
    const wchar_t* q = p + 1;
    if (*q == L'/') {
        tag.closing = true;
        ++q;
    }
    if (!IsLowerLetter(*q))
        return tag;
    tag.letter = *q++;
    // One letter must be the whole tag name; in "<br>" the 'r' after the 'b' ends the attempt.
    if (*q != L' ' && !IsTagEnd(*q))
        return tag;
    // One separating blank is dropped; further blanks stay in the argument, and HandleTag treats
    // an all-blank "i" argument as italic.
    if (*q == L' ')
        ++q;
    const wchar_t* argStart = q;
    while (*q && !IsTagEnd(*q))
        ++q;
    if (!*q)
        return tag;  // never closed: plain text
    tag.arg = argStart;
    tag.argLength = static_cast<int>(q - argStart);
    tag.next = q + 1;
    tag.valid = true;
    return tag;
}

// "<{>" prints "{", "{<}" prints "<" (and the closing counterparts).
bool IsEscape(const wchar_t* p)
{
    // The tests run left to right and stop at the first mismatch, so a text ending right after the
    // bracket is not read past its terminator. IsRawEnd relies on the same.
    if (p[0] == L'<')
        return (p[1] == L'{' || p[1] == L'}') && p[2] == L'>';
    if (p[0] == L'{')
        return (p[1] == L'<' || p[1] == L'>') && p[2] == L'}';
    return false;
}

bool IsRawEnd(const wchar_t* p)
{
    return (p[0] == L'<' && p[1] == L'/' && p[2] == L'r' && p[3] == L'>') ||
           (p[0] == L'{' && p[1] == L'/' && p[2] == L'r' && p[3] == L'}');
}

// Anything but an ASCII letter allows a line break behind it: blanks, digits, punctuation and
// letters of other scripts. "abc-def" may be split after the "-".
bool IsWordBoundary(wchar_t c)
{
    return !((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'));
}

bool IsAllDigits(const CUiString& s)
{
    // Empty is not a number, so an "f" tag without argument goes to the face-name branch instead
    // of asking for a font id.
    if (s.IsEmpty())
        return false;
    for (const wchar_t* p = s.GetData(); *p; ++p)
        if (*p < L'0' || *p > L'9')
            return false;
    return true;
}

// Splits at blanks.
std::vector<CUiString> Words(const wchar_t* text, int length)
{
    // Runs of blanks count as one separator and give no empty words: "  Arial  12 bold" yields
    // "Arial", "12", "bold".
    std::vector<CUiString> words;
    int i = 0;
    while (i < length) {
        while (i < length && text[i] == L' ')
            ++i;
        int start = i;
        while (i < length && text[i] != L' ')
            ++i;
        if (i > start)
            words.emplace_back(text + start, i - start);
    }
    return words;
}

enum VAlign { kAlignTop = 0, kAlignCenter = 4, kAlignBottom = 8 };

// Draws (or measures) one tagged text. See CSkinPainter::DrawMarkupText.
class MarkupRenderer {
public:
    // Holds what stays the same for one text; what changes while reading lives in State and Line.
    // SetHoverLink has to come before Run, because the "a" tag compares its target with that text
    // when it picks the link colour.
    MarkupRenderer(HDC hdc, CSkinManager* manager, DWORD argb, RECT* linkRects, CUiString* linkTexts,
                   int linkCapacity, int fontId, UINT style)
        : m_hdc(hdc), m_manager(manager), m_defaultColor(argb), m_linkRects(linkRects), m_linkTexts(linkTexts),
          m_linkCapacity(linkCapacity), m_style(style)
    {
        m_defaultFont = manager->GetFontEntry(fontId);
        m_singleLine = (style & DT_SINGLELINE) != 0;
    }

    void SetHoverLink(const CUiString& text) { m_hoverLink = text; }

    // Lays the text out in rc. In measuring mode rc becomes the size used.
    void Run(const wchar_t* text, RECT& rc, bool measuring)
    {
        // Lays out line by line until the text ends. When measuring, one pass per line is enough.
        // When drawing, a line is run twice from the same state: first for its height and width,
        // then for output, since items aligned to the bottom or centre need the final line height
        // before the first one is drawn.
        m_rc = rc;
        State st;
        st.p = text;
        st.x = m_rc.left;
        ApplyTop(st);

        int lineTop = m_rc.top;
        int lastBottom = m_rc.top;
        int maxX = m_rc.left;
        int imageBottom = m_rc.top;
        while (*st.p) {
            Line line;
            line.top = lineTop;
            const wchar_t* lineStart = st.p;
            if (measuring) {
                RunLine(st, kPassCalc, line);
            } else {
                // The copy includes the font, colour, spacing and alignment stacks and the link
                // state, so nothing the measuring pass does to them reaches the drawing pass.
                State snapshot = st;
                RunLine(st, kPassMeasure, line);
                const int height = line.height;
                const int width = line.maxX - m_rc.left;
                st = snapshot;
                // The measuring pass may have left another font or colour selected in the DC; the
                // restored state alone does not undo that.
                ApplyTop(st);
                line = Line();
                line.top = lineTop;
                line.height = height;
                if (!m_singleLine) {
                    // Single lines were placed by DrawMarkupText through the rectangle itself, so
                    // the offset is for multi-line text. A 120-pixel line in a 200-pixel rectangle
                    // gets offset 40 when centred and 80 when right-aligned.
                    if (m_style & DT_CENTER)
                        line.offset = (m_rc.right - m_rc.left - width) / 2;
                    else if (m_style & DT_RIGHT)
                        line.offset = m_rc.right - m_rc.left - width;
                    // A line wider than the rectangle starts at the left edge instead of outside
                    // it.
                    if (line.offset < 0)
                        line.offset = 0;
                }
                RunLine(st, kPassDraw, line);
            }
            maxX = (std::max)(maxX, line.maxX);
            imageBottom = (std::max)(imageBottom, line.imageBottom);
            lastBottom = line.top + line.height;
            lineTop += line.height;
            // The second test guards against an endless loop when a line consumed nothing. The
            // third stops at the bottom of the rectangle, also when measuring, so a caller who
            // wants the full height must pass a rectangle tall enough.
            if (m_singleLine || st.p == lineStart || lineTop >= m_rc.bottom)
                break;
            st.x = m_rc.left;  // each line starts at the left edge
        }
        if (measuring) {
            // An image can reach below its line when a "y" tag after it has set a smaller line
            // height, so the lowest image edge counts too. The width can shrink but does not grow
            // past the rectangle passed in.
            rc.bottom = (std::max)(lastBottom, imageBottom);
            rc.right = (std::min)(rc.right, static_cast<LONG>(maxX));
        }
    }

    int LinksRecorded() const { return m_linksRecorded; }

private:
    // kPassMeasure finds the line size for the drawing pass and records no links. kPassDraw
    // outputs with the height already fixed. kPassCalc serves DT_CALCRECT: it sizes the line and
    // records links, but draws nothing.
    enum Pass { kPassMeasure, kPassDraw, kPassCalc };

    // A font as the renderer needs it. `font` may be null while `handle` then is the stock GUI
    // font; code that derives styles has to test `font`.
    struct FontRef {
        TUiFont* font;
        HFONT handle;
        int height;  // tmHeight + tmExternalLeading
    };

    // The reading position and all that tags have changed so far. It carries over from line to
    // line, so a tag opened on one line still holds on the next, and it must stay copyable by
    // value for the snapshot in Run.
    struct State {
        const wchar_t* p = nullptr;
        int x = 0;
        // The stacks hold what open tags pushed; an empty stack means the text's default.
        std::vector<FontRef> fonts;
        std::vector<DWORD> colors;
        std::vector<int> spacings;
        std::vector<int> aligns;
        bool inLink = false;
        // Unshifted, like x; the line's offset is added when the rectangle is recorded.
        int linkStartX = 0;
        int linkSlot = -1;       // slot of the open link, -1 when beyond capacity
        CUiString linkTarget;
        bool selected = false;
        bool raw = false;
        bool clipped = false;    // rest of the line cut off by an ellipsis
        // Numbers the link slots in reading order; a link broken over two lines uses two of them.
        int linksRecorded = 0;
    };

    // The result of one line. `offset` is added when drawing and when recording links, not to
    // State::x, so both passes compare the same x with the right edge and break the line at the
    // same place.
    struct Line {
        int top = 0;
        int height = 0;
        int offset = 0;
        int maxX = 0;
        int imageBottom = 0;
    };

    // Selects the font briefly to read its metrics and puts the previous one back, so the caller
    // must still select the result before measuring or drawing with it. If the metrics cannot be
    // read, the height stays 0.
    FontRef MakeFontRef(TUiFont* font)
    {
        FontRef ref = {font, font ? font->hFont : nullptr, 0};
        if (!ref.handle)
            ref.handle = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        HGDIOBJ old = ::SelectObject(m_hdc, ref.handle);
        TEXTMETRICW tm;
        if (::GetTextMetricsW(m_hdc, &tm))
            ref.height = tm.tmHeight + tm.tmExternalLeading;
        ::SelectObject(m_hdc, old);
        return ref;
    }

    // The default font's metrics are read on first use and kept for the whole text. The reference
    // may point into the stack, so it must not be used after a push or pop; the tag code therefore
    // passes PushFont a FontRef returned by value.
    const FontRef& CurrentFont(State& st)
    {
        if (!st.fonts.empty())
            return st.fonts.back();
        if (!m_defaultRefReady) {
            m_defaultRef = MakeFontRef(m_defaultFont);
            m_defaultRefReady = true;
        }
        return m_defaultRef;
    }

    DWORD CurrentColor(const State& st) const { return st.colors.empty() ? m_defaultColor : st.colors.back(); }
    int CurrentSpacing(const State& st) const { return st.spacings.empty() ? 0 : st.spacings.back(); }
    int CurrentAlign(const State& st) const { return st.aligns.empty() ? kAlignBottom : st.aligns.back(); }

    // Brings the DC in line with the tops of the stacks. Text is measured with whatever font the
    // DC holds, so a font change that skipped this would give wrong widths as well as wrong
    // glyphs.
    void ApplyTop(State& st)
    {
        ::SelectObject(m_hdc, CurrentFont(st).handle);
        ::SetTextColor(m_hdc, ToColorRef(CurrentColor(st)));
    }

    // The current font with some styles added, found among the manager's fonts
    // or made and stored there.
    FontRef DerivedFont(State& st, bool bold, bool underline, bool italic)
    {
        // Styles are added to those the current font has, so "<b><i>x" is bold and italic. Without
        // a font record there is no face or size to start from, and the current font is used
        // again.
        TUiFont* cur = CurrentFont(st).font;
        if (!cur)
            return CurrentFont(st);
        return StyledFont(cur->faceName, cur->size, cur->bold || bold, cur->underline || underline,
                          cur->italic || italic, CurrentFont(st));
    }

    FontRef StyledFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, const FontRef& fallback)
    {
        // The search comes first so that drawing the same text again reuses the stored font;
        // otherwise every paint would add another one to the manager. An id is used up only when a
        // font has to be created.
        HFONT handle = m_manager->FindFontHandle(face, size, bold, underline, italic);
        if (!handle)
            handle = m_manager->CreateFontEntry(g_nextTagFontId++, face, size, bold, underline, italic);
        TUiFont* font = handle ? m_manager->GetFontEntryByHandle(handle) : nullptr;
        return font ? MakeFontRef(font) : fallback;
    }

    void PushFont(State& st, const FontRef& font)
    {
        st.fonts.push_back(font);
        ::SelectObject(m_hdc, font.handle);
    }

    // A closing tag without an opening one finds the stack empty and simply selects the default
    // again.
    void PopFont(State& st)
    {
        if (!st.fonts.empty())
            st.fonts.pop_back();
        ApplyTop(st);
    }

    void PopColor(State& st)
    {
        if (!st.colors.empty())
            st.colors.pop_back();
        ApplyTop(st);
    }

    bool Recording(Pass pass) const { return pass != kPassMeasure; }

    // Stores the rectangle of the link part on this line and gives up the slot, so a second call
    // without a new OpenLinkSlot does nothing. The right side is limited to the text rectangle.
    void RecordLinkPiece(State& st, Pass pass, const Line& line)
    {
        if (!Recording(pass) || st.linkSlot < 0)
            return;
        if (m_linkRects) {
            RECT r;
            r.left = st.linkStartX + line.offset;
            r.right = (std::min)(st.x + line.offset, static_cast<int>(m_rc.right));
            r.top = line.top;
            r.bottom = line.top + line.height;
            m_linkRects[st.linkSlot] = r;
        }
        ++st.linksRecorded;
        m_linksRecorded = (std::max)(m_linksRecorded, st.linksRecorded);
        st.linkSlot = -1;
    }

    // Claims the next link slot for an opening (or continued) link.
    void OpenLinkSlot(State& st, Pass pass, const CUiString& target)
    {
        st.linkSlot = -1;
        // Without any array, as in the size calculation made for alignment, or with all slots
        // taken, the link is still drawn but not recorded.
        if (st.linksRecorded < m_linkCapacity && (m_linkRects || m_linkTexts)) {
            st.linkSlot = st.linksRecorded;
            if (Recording(pass) && m_linkTexts)
                m_linkTexts[st.linkSlot] = target;
        }
        // Kept even without a slot, because RunLine passes it in again when the link goes on to
        // the next line.
        st.linkTarget = target;
    }

    // Needs the final line height, so it is used in the drawing pass. In a 30-pixel line a
    // 12-pixel item starts 0, 9 or 18 pixels below the top for top, centre and bottom.
    int LineY(const State& st, const Line& line, int itemHeight) const
    {
        switch (CurrentAlign(st)) {
        case kAlignTop:
            return line.top;
        case kAlignCenter:
            return line.top + (line.height - itemHeight) / 2;
        default:
            return line.top + line.height - itemHeight;
        }
    }

    // The drawing pass keeps the measured height; growing it midway would move later items off the
    // bottom line shared with earlier ones.
    void GrowLine(Pass pass, Line& line, int height)
    {
        if (pass != kPassDraw)
            line.height = (std::max)(line.height, height);
    }

    // Moves x on in every pass, drawing or not, so the measuring pass wraps exactly where the
    // drawing pass will.
    void DrawRun(State& st, Pass pass, Line& line, const wchar_t* text, int length, int width)
    {
        if (pass == kPassDraw && length > 0) {
            const FontRef& font = CurrentFont(st);
            if (st.selected) {
                ::SetBkMode(m_hdc, OPAQUE);
                ::SetBkColor(m_hdc, ToColorRef(m_manager->GetSelectedBkColor()));
            }
            ::TextOutW(m_hdc, st.x + line.offset, LineY(st, line, font.height), text, length);
            if (st.selected)
                ::SetBkMode(m_hdc, TRANSPARENT);
        }
        st.x += width;
        line.maxX = (std::max)(line.maxX, st.x);
    }

    int TextWidth(const wchar_t* text, int length)
    {
        SIZE size = {0, 0};
        if (length > 0)
            ::GetTextExtentPoint32W(m_hdc, text, length, &size);
        return size.cx;
    }

    // How many leading characters fit in `room` pixels.
    int FitCount(const wchar_t* text, int length, int room)
    {
        // `room` can be negative, for instance when the dots of an ellipsis are wider than the
        // space left.
        if (room <= 0 || length <= 0)
            return 0;
        int fit = 0;
        SIZE size;
        if (!::GetTextExtentExPointW(m_hdc, text, length, room, &fit, nullptr, &size))
            return 0;
        return fit;
    }

    // What a handler tells RunLine. kEndLine ends the line behind what was consumed;
    // kEndLineBefore ends it in front of the current tag, which is then read again as the first
    // thing on the next line.
    enum LineEnd { kContinue, kEndLine, kEndLineBefore };

    LineEnd HandleTag(State& st, Pass pass, Line& line, const Tag& tag);
    LineEnd HandleImage(State& st, Pass pass, Line& line, const CUiString& arg);
    LineEnd HandleRun(State& st, Pass pass, Line& line, const wchar_t* text, int length, int& consumed);
    void RunLine(State& st, Pass pass, Line& line);

    HDC m_hdc;
    CSkinManager* m_manager;
    DWORD m_defaultColor;
    RECT* m_linkRects;
    CUiString* m_linkTexts;
    int m_linkCapacity;
    UINT m_style;
    bool m_singleLine = false;
    RECT m_rc = {0, 0, 0, 0};
    TUiFont* m_defaultFont = nullptr;
    FontRef m_defaultRef = {nullptr, nullptr, 0};
    bool m_defaultRefReady = false;
    CUiString m_hoverLink;
    int m_linksRecorded = 0;
};

MarkupRenderer::LineEnd MarkupRenderer::HandleRun(State& st, Pass pass, Line& line, const wchar_t* text,
                                                  int length, int& consumed)
{
    // Text behind an ellipsis is consumed without being drawn, so reading goes on and tags in the
    // cut-off part still take effect.
    consumed = length;
    if (st.clipped || length <= 0)
        return kContinue;
    const FontRef& font = CurrentFont(st);
    GrowLine(pass, line, font.height + CurrentSpacing(st));
    const int room = m_rc.right - st.x;
    // Every drawn run needs its exact width anyway, so the run is measured
    // once and cut only when it passes the right edge.
    const int width = TextWidth(text, length);
    if (width <= room) {
        DrawRun(st, pass, line, text, length, width);
        return kContinue;
    }

    // Multi-line text with word breaks wraps instead of being cut by an ellipsis.
    const bool ellipsis = (m_style & DT_END_ELLIPSIS) && (m_singleLine || !(m_style & DT_WORDBREAK));
    if (ellipsis) {
        const int dots = TextWidth(L"...", 3);
        // The dots' width is set aside first: with 100 pixels left and dots 12 wide, the text may
        // use 88.
        const int fit = FitCount(text, length, room - dots);
        DrawRun(st, pass, line, text, fit, TextWidth(text, fit));
        DrawRun(st, pass, line, L"...", 3, dots);
        st.x = m_rc.right;
        line.maxX = (std::max)(line.maxX, st.x);
        st.clipped = true;  // the rest of this line is cut off
        return kContinue;
    }

    const int fit = FitCount(text, length, room);
    const bool atLineStart = st.x <= m_rc.left;
    int cut = fit;
    bool skipBlank = false;
    // Finds the last allowed break in the part that fits. For "Hello big world" with 11 characters
    // fitting, the scan goes back to the blank at index 9 and cuts at 10. With 9 fitting, the
    // blank is the first character that does not fit: the cut is at 9 and the blank is swallowed,
    // so "world" starts the next line either way.
    if (m_style & DT_WORDBREAK) {
        cut = -1;
        if (fit < length && text[fit] == L' ') {
            cut = fit;
            skipBlank = true;
        } else {
            for (int i = fit - 1; i >= 0; --i) {
                if (IsWordBoundary(text[i])) {
                    cut = i + 1;
                    break;
                }
            }
        }
        if (cut <= 0) {
            // No break inside the fitting part: move the word to the next line,
            // or cut it when it is alone on its line.
            skipBlank = false;
            // At least one character is taken at the line start, else the line would consume
            // nothing and Run would stop. Further right, 0 sends the whole run to the next line,
            // where it gets the full width.
            cut = atLineStart ? (std::max)(fit, 1) : 0;
        }
    } else if (cut == 0 && atLineStart) {
        cut = 1;  // a character wider than the rectangle still takes its line
    }
    DrawRun(st, pass, line, text, cut, TextWidth(text, cut));
    consumed = cut + (skipBlank ? 1 : 0);
    return kEndLine;
}

// Accepts two forms: "face.png 4 2" (name, frame count, zero-based frame index) and "file='my
// face.png' 4 2", where quotes let the name contain blanks. The frames lie side by side in the
// image.
MarkupRenderer::LineEnd MarkupRenderer::HandleImage(State& st, Pass pass, Line& line, const CUiString& arg)
{
    CUiString name, type;
    std::vector<CUiString> numbers;
    if (arg.Find(L"file='") >= 0 || arg.Find(L"res='") >= 0) {
        const wchar_t* p = arg.GetData();
        const wchar_t* afterPairs = p;
        while (*p) {
            while (*p == L' ')
                ++p;
            const wchar_t* keyStart = p;
            while (*p && *p != L'=' && *p != L' ')
                ++p;
            // The first word that is not a key='value' pair ends the pairs. `afterPairs` still
            // marks the end of the last complete one, so the count and index are read from there.
            if (p[0] != L'=' || p[1] != L'\'')
                break;
            CUiString key(keyStart, static_cast<int>(p - keyStart));
            p += 2;
            const wchar_t* valueStart = p;
            while (*p && *p != L'\'')
                ++p;
            if (!*p)
                break;
            CUiString value(valueStart, static_cast<int>(p - valueStart));
            ++p;
            afterPairs = p;
            if (key == L"file" || key == L"res")
                name = value;
            else if (key == L"restype")
                type = value;
        }
        numbers = Words(afterPairs, static_cast<int>(std::wcslen(afterPairs)));
    } else {
        numbers = Words(arg.GetData(), arg.GetLength());
        if (!numbers.empty()) {
            name = numbers.front();
            numbers.erase(numbers.begin());
        }
    }
    int count = numbers.size() > 0 ? static_cast<int>(std::wcstol(numbers[0], nullptr, 10)) : 1;
    int index = numbers.size() > 1 ? static_cast<int>(std::wcstol(numbers[1], nullptr, 10)) : 0;
    // Keeps the division below from dividing by zero; an index outside the count falls back to the
    // first frame.
    if (count < 1)
        count = 1;
    if (index < 0 || index >= count)
        index = 0;

    TUiImage* image = name.IsEmpty() ? nullptr
                                     : m_manager->GetOrLoadImage(name, type.IsEmpty() ? nullptr : type.GetData());
    if (!image || st.clipped)
        return kContinue;  // an image that cannot be loaded takes no room
    // For an image 64 wide with count 4 and index 2, a frame is 16 wide and the source runs from
    // 32 to 48.
    const int frameWidth = image->width / count;
    const int height = image->height;
    // An image that does not fit moves to the next line, unless it is first on its line: there it
    // would not fit next time either, and the text would stop advancing.
    if (st.x + frameWidth > m_rc.right && st.x > m_rc.left && !m_singleLine)
        return kEndLineBefore;
    GrowLine(pass, line, height);
    if (pass == kPassDraw && frameWidth > 0) {
        const int y = LineY(st, line, height);
        RECT dest = {st.x + line.offset, y, st.x + line.offset + frameWidth, y + height};
        RECT source = {index * frameWidth, 0, (index + 1) * frameWidth, height};
        RECT corners = {0, 0, 0, 0};
        CSkinPainter::BlitImage(m_hdc, image->hBitmap, dest, m_rc, source, corners, image->hasAlpha, 255);
    }
    line.imageBottom = (std::max)(line.imageBottom, line.top + height);
    st.x += frameWidth;
    line.maxX = (std::max)(line.maxX, st.x);
    return kContinue;
}

// Applies one tag to the state. RunLine has already moved past the tag and steps back if
// kEndLineBefore is returned, so a branch returning that must leave the state unchanged.
MarkupRenderer::LineEnd MarkupRenderer::HandleTag(State& st, Pass pass, Line& line, const Tag& tag)
{
    CUiString arg(tag.arg, tag.argLength);
    if (tag.closing) {
        switch (tag.letter) {
        case L'a':
            // The rectangle ends at the current x, so it is recorded before the link is marked
            // closed.
            if (st.inLink)
                RecordLinkPiece(st, pass, line);
            st.inLink = false;
            PopColor(st);
            PopFont(st);
            break;
        case L'b':
        case L'f':
        case L'i':
        case L'u':
            PopFont(st);
            break;
        case L'c':
            PopColor(st);
            break;
        case L'p':
            // The paragraph's line keeps the height it had; text after the
            // tag starts a new line.
            if (!st.spacings.empty())
                st.spacings.pop_back();
            // At the left edge nothing has been placed yet, and ending the line there would add an
            // empty one.
            if (st.x > m_rc.left)
                return kEndLine;
            break;
        case L's':
            st.selected = !st.selected;
            break;
        case L'v':
            if (!st.aligns.empty())
                st.aligns.pop_back();
            break;
        default:
            break;
        }
        return kContinue;
    }

    switch (tag.letter) {
    case L'a': {
        // Compared by target text, not by slot, so all parts of a link broken over several lines
        // light up together, as do other links with the same target.
        const bool hovered = !m_hoverLink.IsEmpty() && m_hoverLink == arg.GetData();
        st.colors.push_back(hovered ? m_manager->GetLinkHoverColor() : m_manager->GetLinkColor());
        // Pushed even when the font is underlined already, so that the closing
        // tag always pops what its opening tag pushed.
        PushFont(st, DerivedFont(st, false, true, false));
        // PushFont selects the font but not the colour pushed above.
        ApplyTop(st);
        st.inLink = true;
        st.linkStartX = st.x;
        OpenLinkSlot(st, pass, arg);
        break;
    }
    case L'b':
        PushFont(st, DerivedFont(st, true, false, false));
        break;
    case L'c':
        st.colors.push_back(ParseHexColor(arg));
        ApplyTop(st);
        break;
    case L'f':
        // "<f 3>" takes the manager's font 3. "<f Segoe UI 12 bold>" gives face "Segoe UI", size
        // 12, bold. "<f bold>" keeps the current face but uses size 10. Styles of the current font
        // are not inherited here, unlike with "b", "i" and "u".
        if (IsAllDigits(arg)) {
            PushFont(st, MakeFontRef(m_manager->GetFontEntry(static_cast<int>(std::wcstol(arg, nullptr, 10)))));
        } else {
            // A face name of one or more words, an optional size, style words.
            CUiString face;
            int size = 10;
            bool bold = false, underline = false, italic = false;
            for (CUiString& word : Words(arg.GetData(), arg.GetLength())) {
                CUiString lower = word;
                lower.MakeLower();
                if (IsAllDigits(word)) {
                    size = static_cast<int>(std::wcstol(word, nullptr, 10));
                } else if (lower == L"bold") {
                    bold = true;
                } else if (lower == L"underline") {
                    underline = true;
                } else if (lower == L"italic") {
                    italic = true;
                } else {
                    if (!face.IsEmpty())
                        face += L' ';
                    face += word;
                }
            }
            if (face.IsEmpty() && CurrentFont(st).font)
                face = CurrentFont(st).font->faceName;
            PushFont(st, StyledFont(face, size, bold, underline, italic, CurrentFont(st)));
        }
        break;
    case L'i': {
        // The letter has two meanings: "<i>" switches to italic, while an argument with anything
        // but blanks names an image.
        bool blank = true;
        for (int i = 0; i < arg.GetLength(); ++i)
            blank = blank && arg.GetAt(i) == L' ';
        if (blank)
            PushFont(st, DerivedFont(st, false, false, true));
        else
            return HandleImage(st, pass, line, arg);
        break;
    }
    case L'n':
        if (!m_singleLine)
            return kEndLine;
        break;
    case L'p':
        // Inside a line the tag first ends it. Read again at the left edge, it then pushes its
        // spacing.
        if (st.x > m_rc.left)
            return kEndLineBefore;
        st.spacings.push_back(CAttributeValue::ReadInt(arg));
        // RunLine sized this line before the spacing was known, so it is grown once more.
        GrowLine(pass, line, CurrentFont(st).height + CurrentSpacing(st));
        break;
    case L'r':
        st.raw = true;
        break;
    case L's':
        st.selected = !st.selected;
        break;
    case L'u':
        PushFont(st, DerivedFont(st, false, true, false));
        break;
    case L'v':
        st.aligns.push_back(arg == L"center" ? kAlignCenter : (arg == L"top" ? kAlignTop : kAlignBottom));
        break;
    case L'x':
        st.x += CAttributeValue::ReadInt(arg);
        line.maxX = (std::max)(line.maxX, st.x);
        break;
    case L'y':
        // Sets the height instead of raising it, so it can also make the line lower; later runs
        // and images can still raise it. The drawing pass already has the result.
        if (pass != kPassDraw)
            line.height = (std::max)(0, CAttributeValue::ReadInt(arg));
        break;
    default:
        break;  // unknown letters are dropped
    }
    return kContinue;
}

// Reads one line: tags and escapes first, then line ends, then the longest run of plain text. It
// returns with st.p at the start of the next line, or at the terminator.
void MarkupRenderer::RunLine(State& st, Pass pass, Line& line)
{
    line.maxX = st.x;
    st.clipped = false;
    // Even a line without text gets the current font's height, so an empty line takes up room.
    GrowLine(pass, line, CurrentFont(st).height + CurrentSpacing(st));
    if (st.inLink) {
        // A link carried over from the line above gets a rectangle per line.
        st.linkStartX = st.x;
        OpenLinkSlot(st, pass, st.linkTarget);
    }
    while (*st.p) {
        const wchar_t* p = st.p;
        if (st.raw) {
            if (IsRawEnd(p)) {
                st.raw = false;
                st.p += 4;
                continue;
            }
        } else if (*p == L'<' || *p == L'{') {
            if (IsEscape(p)) {
                int consumed = 0;
                LineEnd end = HandleRun(st, pass, line, p + 1, 1, consumed);
                // Nothing consumed means the character did not fit; st.p stays on the escape,
                // which is drawn on the next line.
                if (consumed > 0)
                    st.p = p + 3;
                if (end != kContinue)
                    break;
                continue;
            }
            Tag tag = ReadTag(p);
            if (tag.valid) {
                st.p = tag.next;
                LineEnd end = HandleTag(st, pass, line, tag);
                if (end == kEndLineBefore) {
                    st.p = p;
                    break;
                }
                if (end == kEndLine)
                    break;
                continue;
            }
        }
        // Also holds inside raw text, where tags are printed as they stand.
        if (*p == L'\n') {
            ++st.p;
            break;
        }
        // Skipped, so "\r\n" counts as a single line end.
        if (*p == L'\r') {
            ++st.p;
            continue;
        }
        // A run of text up to the next line feed, tag or escape.
        const wchar_t* q = p + 1;
        // Starts at the second character: the first is known to be text here, even if it is a "<"
        // that opens no tag. Testing it again could give an empty run and no progress.
        while (*q && *q != L'\n' && *q != L'\r') {
            if (st.raw) {
                if (IsRawEnd(q))
                    break;
            } else if ((*q == L'<' || *q == L'{') && (IsEscape(q) || ReadTag(q).valid)) {
                break;
            }
            ++q;
        }
        int consumed = 0;
        LineEnd end = HandleRun(st, pass, line, p, static_cast<int>(q - p), consumed);
        st.p = p + consumed;
        if (end != kContinue)
            break;
    }
    // The link is still open, so its part on this line is recorded now; inLink stays set and the
    // next line claims a new slot.
    if (st.inLink)
        RecordLinkPiece(st, pass, line);
}

}  // namespace

void CSkinPainter::DrawPlainText(HDC hdc, CSkinManager* manager, RECT& rc, LPCWSTR text, DWORD argb, int fontId,
                                 UINT style)
{
    SKINUI_ASSERT_UI_THREAD();
    if (!hdc || !manager || !text)
        return;
    // The tokens are expanded in a copy; the caller's text stays as it is. DT_NOPREFIX below makes
    // "&" print as a character instead of underlining the next one.
    CUiString expanded(text);
    CSkinManager::ExpandLanguageTokens(expanded);
    const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(hdc, ToColorRef(argb));
    // Selecting a font is dear (about as dear as drawing a short text), so a
    // font the DC holds already is left as it is: the paint pass selects the
    // window's default font, which most texts use.
    HFONT font = manager->GetFontHandle(fontId);
    HGDIOBJ oldFont = ::GetCurrentObject(hdc, OBJ_FONT) == font ? nullptr : ::SelectObject(hdc, font);
    ::DrawTextW(hdc, expanded.GetData(), -1, &rc, style | DT_NOPREFIX);
    if (oldFont)
        ::SelectObject(hdc, oldFont);
    ::SetTextColor(hdc, oldColor);
    ::SetBkMode(hdc, oldMode);
}

void CSkinPainter::DrawMarkupText(HDC hdc, CSkinManager* manager, RECT& rc, LPCWSTR text, DWORD argb,
                                  RECT* linkRects, CUiString* linkTexts, int& linkCount, int fontId, UINT style)
{
    SKINUI_ASSERT_UI_THREAD();
    // The capacity is taken before the count is reset, so the early return below reports no links.
    const int capacity = (std::max)(linkCount, 0);
    linkCount = 0;
    if (!hdc || !manager || !text || ::IsRectEmpty(&rc))
        return;
    const bool measuring = (style & DT_CALCRECT) != 0;
    const bool singleLine = (style & DT_SINGLELINE) != 0;

    CUiString expanded(text);
    CSkinManager::ExpandLanguageTokens(expanded);

    // The link under the mouse, by the rectangles of the previous call.
    CUiString hoverLink;
    // The caller has to keep both arrays between calls. All slots are tested, so unused ones
    // should hold empty rectangles, which contain no point. The text is copied because drawing
    // overwrites the arrays.
    if (linkRects && linkTexts) {
        const POINT mouse = manager->GetLastMousePos();
        for (int i = 0; i < capacity; ++i) {
            if (::PtInRect(&linkRects[i], mouse)) {
                hoverLink = linkTexts[i];
                break;
            }
        }
    }

    HGDIOBJ oldFont = ::GetCurrentObject(hdc, OBJ_FONT);
    const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldText = ::GetTextColor(hdc);
    const COLORREF oldBk = ::SetBkColor(hdc, ToColorRef(manager->GetSelectedBkColor()));
    // The renderer passes TextOutW the top left corner of each run, whatever alignment the DC had
    // before.
    const UINT oldAlign = ::SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    {
        // Lives in this inner block so that the clip region is restored at its end; measuring
        // leaves the clip region alone.
        std::optional<ClipSaver> clip;
        if (!measuring) {
            clip.emplace(hdc);
            ::IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
        }

        RECT area = rc;
        if (!measuring && (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM))) {
            // A single line is measured in a very wide rectangle to learn its natural size rather
            // than the size after cutting. The nested call carries DT_CALCRECT, so it does not
            // nest again, and its null link arrays keep the caller's slots untouched.
            RECT size = singleLine ? RECT{rc.left, rc.top, rc.left + 9999, rc.top + 100} : rc;
            int none = 0;
            DrawMarkupText(hdc, manager, size, text, argb, nullptr, nullptr, none, fontId, style | DT_CALCRECT);
            if (singleLine) {
                // Text wider (or taller) than the rectangle starts at its edge
                // and is cut or ended with an ellipsis, never pushed outside.
                const int freeWidth = (std::max)(0L, (rc.right - rc.left) - (size.right - size.left));
                // A 120 x 14 text in a 200 x 30 rectangle leaves 80 x 16 free: centring moves the
                // start by 40 and 8, right and bottom alignment by 80 and 16.
                const int freeHeight = (std::max)(0L, (rc.bottom - rc.top) - (size.bottom - size.top));
                if (style & DT_CENTER)
                    area.left += freeWidth / 2;
                else if (style & DT_RIGHT)
                    area.left += freeWidth;
                if (style & DT_VCENTER)
                    area.top += freeHeight / 2;
                else if (style & DT_BOTTOM)
                    area.top += freeHeight;
            }
        }

        MarkupRenderer renderer(hdc, manager, argb, linkRects, linkTexts, capacity, fontId, style);
        renderer.SetHoverLink(hoverLink);
        renderer.Run(expanded.GetData(), area, measuring);
        linkCount = renderer.LinksRecorded();
        // When drawing, the caller's rectangle is left as it was; the shifted area is used
        // internally.
        if (measuring)
            rc = area;
    }
    ::SetTextAlign(hdc, oldAlign);
    ::SetBkColor(hdc, oldBk);
    ::SetTextColor(hdc, oldText);
    ::SetBkMode(hdc, oldMode);
    ::SelectObject(hdc, oldFont);
}

}  // namespace SkinUI
