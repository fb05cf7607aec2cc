// CSkinManager's resource tables: default colours, fonts, images, per-class
// attribute lists, multi-language texts, custom window attributes and option
// groups. Each map owns what its values point to and frees them here; the
// shared set lives until the process ends. UI thread only.
//
// Maps are walked by index with GetAt and each key looked up without
// move-to-front, so a walk never reorders the chain it is walking and every
// value is freed exactly once.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {
namespace {

// Decimal key of a numbered entry (fonts, language texts).
struct NumberKey {
    // The longest int, -2147483648, takes 11 characters, so with its terminator it fits the 16 and
    // the key is never cut. Equal ids give equal text, which is what lets a number serve as a key
    // in a string map.
    explicit NumberKey(int id) { _snwprintf_s(text, _countof(text), _TRUNCATE, L"%d", id); }
    WCHAR text[16];
};

// Builds a font from the stock GUI font's LOGFONT with the given face and style.
HFONT MakeFont(LPCWSTR face, int size, bool bold, bool underline, bool italic) {
    LOGFONTW lf = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // A face of 32 characters or more is cut at 31 so the field stays terminated.
    wcsncpy_s(lf.lfFaceName, LF_FACESIZE, face ? face : L"", _TRUNCATE);
    // Replaces the stock font's own charset, which the font mapper would otherwise weigh against
    // the requested face.
    lf.lfCharSet = DEFAULT_CHARSET;
    // A negative height asks GDI for the character height without internal leading; a positive one
    // would mean the whole cell. A size of 12 gives -12 logical units, with no DPI scaling applied
    // here.
    lf.lfHeight = -size;
    if (bold) lf.lfWeight += FW_BOLD;
    if (underline) lf.lfUnderline = TRUE;
    if (italic) lf.lfItalic = TRUE;
    return CreateFontIndirectW(&lf);
}

}  // namespace

// m_shareAll turns a request for the window's own set into one for the shared set, but never the
// reverse. The set is chosen anew at each call, so an entry stays where it was put when the flag
// changes later.
TUiResources& CSkinManager::TargetSet(bool shared) { return (shared || m_shareAll) ? SharedResources() : m_resources; }

// For maps whose values are CUiString objects. Between the loop and RemoveAll the map holds dead
// pointers, so nothing may look a key up in between.
void CSkinManager::FreeStringValues(CUiStringMap& map) {
    for (int i = 0; i < map.GetSize(); ++i) {
        const wchar_t* key = map.GetAt(i);
        if (key) delete static_cast<CUiString*>(map.Find(key, false));
    }
    map.RemoveAll();
}

// Frees the numbered fonts only; the set's defaultFont is left alone, so lookups by id still have
// something to fall back on. Font handles and TUiFont pointers handed out earlier from this set
// are dead afterwards.
void CSkinManager::FreeFonts(TUiResources& set) {
    for (int i = 0; i < set.fonts.GetSize(); ++i) {
        const wchar_t* key = set.fonts.GetAt(i);
        TUiFont* font = key ? static_cast<TUiFont*>(set.fonts.Find(key, false)) : nullptr;
        if (font) {
            if (font->hFont) DeleteObject(font->hFont);
            delete font;
        }
    }
    set.fonts.RemoveAll();
}

void CSkinManager::FreeImages(TUiResources& set) {
    for (int i = 0; i < set.images.GetSize(); ++i) {
        const wchar_t* key = set.images.GetAt(i);
        TUiImage* image = key ? static_cast<TUiImage*>(set.images.Find(key, false)) : nullptr;
        if (image) CSkinPainter::ReleaseImageData(image, true);
    }
    set.images.RemoveAll();
}

void CSkinManager::FreeClassDefaults(TUiResources& set) { FreeStringValues(set.classDefaults); }

// ---- Colours ----------------------------------------------------------------------

namespace {

// A shared colour change also reaches the window while it still follows the shared value.
void SetColour(DWORD TUiResources::*field, TUiResources& own, TUiResources& shared, DWORD argb, bool toShared) {
    if (!toShared) {
        own.*field = argb;
        return;
    }
    // The comparison must come before the shared value is overwritten. If both hold black and red
    // comes in, both turn red; if the window holds blue, only the shared value changes. A window
    // colour set on purpose to the shared value can't be told from one that follows it. Only this
    // manager's own set is updated here.
    if (own.*field == shared.*field) own.*field = argb;
    shared.*field = argb;
}

}  // namespace

// The colour setters pass the flag straight on instead of going through TargetSet, so m_shareAll
// has no effect on them.
void CSkinManager::SetDisabledTextColor(DWORD argb, bool shared) {
    SetColour(&TUiResources::disabledTextColor, m_resources, SharedResources(), argb, shared);
}
void CSkinManager::SetBaseTextColor(DWORD argb, bool shared) {
    SetColour(&TUiResources::textColor, m_resources, SharedResources(), argb, shared);
}
void CSkinManager::SetLinkColor(DWORD argb, bool shared) {
    SetColour(&TUiResources::linkColor, m_resources, SharedResources(), argb, shared);
}
void CSkinManager::SetLinkHoverColor(DWORD argb, bool shared) {
    SetColour(&TUiResources::linkHoverColor, m_resources, SharedResources(), argb, shared);
}
void CSkinManager::SetSelectedBkColor(DWORD argb, bool shared) {
    SetColour(&TUiResources::selectedBkColor, m_resources, SharedResources(), argb, shared);
}

// ---- Fonts ------------------------------------------------------------------------------

// Text metrics come from the window DC; a manager without a window measures
// with a screen-compatible DC so text layout still has real heights.
void CSkinManager::MeasureFont(TUiFont& font) {
    // On the early returns tm is left as it was. A tmHeight of 0 therefore keeps meaning "not
    // measured yet", and the getters try again at the next lookup.
    if (!font.hFont) return;
    HDC hdc = m_hdcWindow;
    HDC temp = nullptr;
    if (!hdc) hdc = temp = CreateCompatibleDC(nullptr);
    if (!hdc) return;
    HGDIOBJ old = SelectObject(hdc, font.hFont);
    GetTextMetricsW(hdc, &font.tm);
    // The earlier font goes back before returning: the window DC outlives this call, and a font
    // still selected into a DC must not be deleted.
    SelectObject(hdc, old);
    if (temp) DeleteDC(temp);
}

// Registers a font under its id, replacing an earlier one in the same set. The entry owns the
// returned handle, which callers must not delete; it lasts until the id is registered again or the
// set's fonts are cleared.
HFONT CSkinManager::CreateFontEntry(int id, LPCWSTR face, int size, bool bold, bool underline, bool italic,
                                    bool shared) {
    SKINUI_ASSERT_UI_THREAD();
    HFONT hfont = MakeFont(face, size, bold, underline, italic);
    if (!hfont) return nullptr;
    TUiFont* font = new TUiFont;
    font->hFont = hfont;
    font->faceName = face ? face : L"";
    font->size = size;
    font->bold = bold;
    font->underline = underline;
    font->italic = italic;
    // Without a window DC measuring is put off to the getters, which do it on first use.
    if (m_hdcWindow) MeasureFont(*font);
    TUiResources& set = TargetSet(shared);
    NumberKey key(id);
    TUiFont* old = static_cast<TUiFont*>(set.fonts.Find(key.text, false));
    // The old entry leaves the map before it is deleted, so the map never points to freed memory.
    // Should the insertion below then fail, the id has no entry left in this set.
    if (old) {
        set.fonts.Remove(key.text);
        if (old->hFont) DeleteObject(old->hFont);
        delete old;
    }
    if (!set.fonts.Insert(key.text, font)) {
        DeleteObject(hfont);
        delete font;
        return nullptr;
    }
    return hfont;
}

void CSkinManager::ReplaceDefaultFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool shared) {
    SKINUI_ASSERT_UI_THREAD();
    HFONT hfont = MakeFont(face, size, bold, underline, italic);
    if (!hfont) return;
    // The new font already exists at this point, so a failed creation leaves the current default
    // in place.
    TUiFont& font = TargetSet(shared).defaultFont;
    if (font.hFont) DeleteObject(font.hFont);
    font.hFont = hfont;
    font.faceName = face ? face : L"";
    font.size = size;
    font.bold = bold;
    font.underline = underline;
    font.italic = italic;
    // The entry is reused, so stale metrics would pass the tmHeight test in GetDefaultFontEntry
    // and the new font would be laid out with the old one's heights.
    font.tm = TEXTMETRICW{};
    if (m_hdcWindow) MeasureFont(font);
}

// The window's own default wins once it has a handle, otherwise the shared one is used. The result
// is never null, though its hFont is null when neither default has been set.
TUiFont* CSkinManager::GetDefaultFontEntry() {
    TUiFont& font = m_resources.defaultFont.hFont ? m_resources.defaultFont : SharedResources().defaultFont;
    if (font.tm.tmHeight == 0) MeasureFont(font);
    return &font;
}

// The window's own entry hides a shared one with the same id. A negative or unknown id yields the
// default font, so callers need no null check on the entry.
TUiFont* CSkinManager::GetFontEntry(int id) {
    TUiFont* font = nullptr;
    if (id >= 0) {
        NumberKey key(id);
        font = static_cast<TUiFont*>(m_resources.fonts.Find(key.text));
        if (!font) font = static_cast<TUiFont*>(SharedResources().fonts.Find(key.text));
    }
    if (!font) return GetDefaultFontEntry();
    if (font->tm.tmHeight == 0) MeasureFont(*font);
    return font;
}

HFONT CSkinManager::GetFontHandle(int id) { return GetFontEntry(id)->hFont; }

// Finds the entry, and with it the metrics, behind a bare handle by walking both sets, the
// window's own first.
TUiFont* CSkinManager::GetFontEntryByHandle(HFONT hfont) {
    if (!hfont) return nullptr;
    TUiResources* sets[2] = {&m_resources, &SharedResources()};
    for (TUiResources* set : sets) {
        for (int i = 0; i < set->fonts.GetSize(); ++i) {
            const wchar_t* key = set->fonts.GetAt(i);
            TUiFont* font = key ? static_cast<TUiFont*>(set->fonts.Find(key, false)) : nullptr;
            if (font && font->hFont == hfont) {
                if (font->tm.tmHeight == 0) MeasureFont(*font);
                return font;
            }
        }
    }
    TUiFont* def = GetDefaultFontEntry();
    // Only the default in force is compared: while the window has its own default, the shared
    // default's handle gives null.
    return def->hFont == hfont ? def : nullptr;
}

// Matches the attributes a font was requested with, not the face GDI picked for it. faceName keeps
// the full name even where MakeFont cut it at 31 characters. Default fonts are not searched, and a
// font created with a null face is stored under an empty name, so it is found with L"" and not
// with null.
HFONT CSkinManager::FindFontHandle(LPCWSTR face, int size, bool bold, bool underline, bool italic) {
    if (!face) return nullptr;
    TUiResources* sets[2] = {&m_resources, &SharedResources()};
    for (TUiResources* set : sets) {
        for (int i = 0; i < set->fonts.GetSize(); ++i) {
            const wchar_t* key = set->fonts.GetAt(i);
            TUiFont* font = key ? static_cast<TUiFont*>(set->fonts.Find(key, false)) : nullptr;
            if (font && font->faceName == face && font->size == size && font->bold == bold &&
                font->underline == underline && font->italic == italic)
                return font->hFont;
        }
    }
    return nullptr;
}

// Unlike creation, clearing goes by the flag alone and ignores m_shareAll.
void CSkinManager::ClearFonts(bool shared) { FreeFonts(shared ? SharedResources() : m_resources); }

// ---- Images ------------------------------------------------------------------------------

TUiImage* CSkinManager::LoadImageEntry(LPCWSTR name, LPCWSTR type, DWORD mask, bool colorAdjust, bool shared) {
    SKINUI_ASSERT_UI_THREAD();
    if (!name || !*name) return nullptr;
    LPCWSTR source = name;
    // With a resource type, a name that starts with a digit is taken as a numeric resource id:
    // "101" becomes resource 101. The cast to WORD limits ids to 65535. Without a type the name is
    // passed on unchanged.
    if (type && *type && std::iswdigit(name[0]))
        source = MAKEINTRESOURCEW(static_cast<WORD>(std::wcstol(name, nullptr, 10)));
    TUiImage* image = CSkinPainter::LoadImageData(source, (type && *type) ? type : nullptr, mask);
    if (!image) return nullptr;
    image->useHsl = colorAdjust;
    image->resType = type ? type : L"";
    image->mask = mask;
    // Keeps a second copy of the pixels at 4 bytes each, so a 100 by 50 image costs another 20000
    // bytes. If that allocation fails, savedBits stays null and the image is still registered.
    if (colorAdjust && image->bits && image->width > 0 && image->height > 0) {
        size_t bytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
        image->savedBits = static_cast<BYTE*>(std::malloc(bytes));
        if (image->savedBits) std::memcpy(image->savedBits, image->bits, bytes);
    }
    TUiResources& set = TargetSet(shared);
    // The name alone is the key: loading it again with another type or mask replaces the image,
    // and pointers to the earlier one become invalid.
    TUiImage* old = static_cast<TUiImage*>(set.images.Set(name, image));
    if (old && old != image) CSkinPainter::ReleaseImageData(old, true);
    // Looks the name up again to learn whether the map took the image; if not, it is released
    // here, since nothing else would own it.
    if (set.images.Find(name, false) != image) {
        CSkinPainter::ReleaseImageData(image, true);
        return nullptr;
    }
    return image;
}

TUiImage* CSkinManager::FindImageEntry(LPCWSTR name) {
    if (!name) return nullptr;
    TUiImage* image = static_cast<TUiImage*>(m_resources.images.Find(name));
    if (!image) image = static_cast<TUiImage*>(SharedResources().images.Find(name));
    return image;
}

TUiImage* CSkinManager::GetOrLoadImage(LPCWSTR name, LPCWSTR type, DWORD mask, bool colorAdjust) {
    // On a hit the type, mask and colorAdjust arguments are ignored and the image comes back as it
    // was first loaded. A failed load leaves no entry, so the next call tries again.
    TUiImage* image = FindImageEntry(name);
    if (!image) image = LoadImageEntry(name, type, mask, colorAdjust, m_shareAll);
    return image;
}

void CSkinManager::ClearImages(bool shared) { FreeImages(shared ? SharedResources() : m_resources); }

// ---- Attribute lists ------------------------------------------------------------------------

void CSkinManager::SetClassDefaults(LPCWSTR classWord, LPCWSTR attributeList, bool shared) {
    SKINUI_ASSERT_UI_THREAD();
    if (!classWord || !attributeList) return;
    CUiString* copy = new CUiString(attributeList);
    CUiString* old = static_cast<CUiString*>(TargetSet(shared).classDefaults.Set(classWord, copy));
    delete old;
}

// A list of the window's own replaces the shared one for that class; the two are not merged. The
// pointer is into the stored string and lasts until that class is set again or cleared.
LPCWSTR CSkinManager::GetClassDefaults(LPCWSTR classWord) {
    if (!classWord) return nullptr;
    CUiString* list = static_cast<CUiString*>(m_resources.classDefaults.Find(classWord));
    if (!list) list = static_cast<CUiString*>(SharedResources().classDefaults.Find(classWord));
    return list ? list->GetData() : nullptr;
}

void CSkinManager::ClearClassDefaults(bool shared) { FreeClassDefaults(shared ? SharedResources() : m_resources); }

// Moves nothing between the sets. Lookups still try the window's own set first, so an entry
// already there goes on hiding a shared one added later.
void CSkinManager::ShareAllResources(bool share) { m_shareAll = share; }

// ---- Multi-language texts ------------------------------------------------------------------

void CSkinManager::AddLanguageText(int id, LPCWSTR text) {
    SKINUI_ASSERT_UI_THREAD();
    if (!text) return;
    NumberKey key(id);
    // Texts go to the shared set whatever m_shareAll says, so every manager reads the same
    // language.
    CUiString* old = static_cast<CUiString*>(SharedResources().languageTexts.Set(key.text, new CUiString(text)));
    delete old;
}

LPCWSTR CSkinManager::GetLanguageText(int id) {
    NumberKey key(id);
    CUiString* text = static_cast<CUiString*>(SharedResources().languageTexts.Find(key.text));
    return text ? text->GetData() : nullptr;
}

// Each %{N} token with a text is replaced by it, in one pass over the original
// text: a language text that itself holds a token is not expanded again, so a
// text that names itself cannot make the expansion grow without end.
void CSkinManager::ExpandLanguageTokens(CUiString& text) {
    // src points into text's own buffer, so text must stay unchanged until the scan is over; the
    // result is gathered in out.
    const wchar_t* src = text.GetData();
    if (!std::wcschr(src, L'%')) return;
    CUiString out;
    const wchar_t* p = src;
    const wchar_t* copied = src;
    while ((p = std::wcschr(p, L'%')) != nullptr) {
        // With text 12 being "x", "A %{12} B" matches at index 2 and q stops at the brace at 6. "A
        // " and "x" are appended, copied and p move to 7, and the tail " B" follows after the
        // loop: "A x B". At the end of the string the tests stop at the terminator and read no
        // further.
        if (p[1] == L'{' && std::iswdigit(p[2])) {
            const wchar_t* q = p + 2;
            while (std::iswdigit(*q)) ++q;
            if (*q == L'}') {
                // The digits become an int and then a key again, so leading zeros don't matter:
                // %{007} finds text 7.
                int id = static_cast<int>(std::wcstol(p + 2, nullptr, 10));
                LPCWSTR value = GetLanguageText(id);
                if (value) {
                    out += CUiString(copied, static_cast<int>(p - copied));
                    out += value;
                    copied = q + 1;
                    p = q + 1;
                    continue;
                }
            }
        }
        // Steps over just this one character, so in "%%{5}" the second percent sign is still
        // tried. As copied doesn't move, a token without a text stays in the result as written.
        ++p;
    }
    // Each replacement moves copied past src, so equality means nothing was replaced and text can
    // stay as it is.
    if (copied == src) return;
    out += copied;
    text = out;
}

// ---- Custom window attributes ----------------------------------------------------------------

void CSkinManager::AddExtraWindowAttribute(LPCWSTR name, LPCWSTR value) {
    if (!name || !*name || !value || !*value) return;
    if (m_extraAttributes.Find(name, false)) return;  // the first value stays
    CUiString* copy = new CUiString(value);
    // The map takes ownership only when the insertion succeeds.
    if (!m_extraAttributes.Insert(name, copy)) delete copy;
}

LPCWSTR CSkinManager::GetExtraWindowAttribute(LPCWSTR name) {
    if (!name) return nullptr;
    CUiString* value = static_cast<CUiString*>(m_extraAttributes.Find(name));
    return value ? value->GetData() : nullptr;
}

// As the first value given for a name stays, clearing is what lets a name take a new one. Pointers
// from GetExtraWindowAttribute are dead afterwards.
void CSkinManager::ClearExtraWindowAttributes() {
    FreeStringValues(m_extraAttributes);
    m_extraAttributes.Resize(83);
}

// ---- Option groups -----------------------------------------------------------------------------

bool CSkinManager::JoinOptionGroup(LPCWSTR group, CControlUI* control) {
    // Returns true only when the control was newly added; one that is already a member gives
    // false. The group borrows its controls and never deletes them, so a control has to leave
    // before it is destroyed.
    if (!group || !control) return false;
    CUiPtrArray* members = static_cast<CUiPtrArray*>(m_optionGroups.Find(group));
    if (members) {
        if (members->Find(control) >= 0) return false;
        return members->Add(control);
    }
    members = new CUiPtrArray(6);
    members->Add(control);
    if (!m_optionGroups.Insert(group, members)) {
        delete members;
        return false;
    }
    return true;
}

void CSkinManager::LeaveOptionGroup(LPCWSTR group, CControlUI* control) {
    if (!group || !control) return;
    CUiPtrArray* members = static_cast<CUiPtrArray*>(m_optionGroups.Find(group));
    if (!members) return;
    int at = members->Find(control);
    if (at >= 0) members->Remove(at);
    // The last member to leave takes the group with it. The array is deleted, so a pointer from
    // GetOptionGroupMembers must not be used after a call that may empty the group.
    if (members->IsEmpty()) {
        m_optionGroups.Remove(group);
        delete members;
    }
}

// Hands out the live array, not a copy: joining and leaving change it under a caller that is
// walking it. Null means the group has no entry.
CUiPtrArray* CSkinManager::GetOptionGroupMembers(LPCWSTR group) {
    return group ? static_cast<CUiPtrArray*>(m_optionGroups.Find(group)) : nullptr;
}

// Deletes the member arrays, not the controls in them.
void CSkinManager::ClearOptionGroups() {
    for (int i = 0; i < m_optionGroups.GetSize(); ++i) {
        const wchar_t* key = m_optionGroups.GetAt(i);
        if (key) delete static_cast<CUiPtrArray*>(m_optionGroups.Find(key, false));
    }
    m_optionGroups.RemoveAll();
}

}  // namespace SkinUI
