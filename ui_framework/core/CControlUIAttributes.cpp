// CControlUI, attribute half: how a control takes its configuration from the
// name/value texts of skin markup (single pairs or attribute-list texts), the
// custom-attribute store for names the control does not know, and the colour,
// border and background-image setters. UI thread only.
#include <cwchar>
#include <cwctype>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

// Border colours take no blanks: wcstoul would skip them itself, so a blank
// before the "#" must make the whole value 0.
DWORD ReadBorderColor(LPCWSTR value)
{
    if (iswspace(*value))
        return 0;
    return CAttributeValue::ReadColor(value);
}

// Four fractions, one separator character between them; never reads past the
// end of the text (missing values are 0).
void ReadFractions(LPCWSTR text, double* values, int count)
{
    // Trace for "0.5,0,1,1": wcstod reads 0.5 and stops at the comma, p steps over it, and the
    // loop goes on with "0,1,1". For "0.5" alone, p stays on the terminator after the first value,
    // so the other three become 0. An empty field also gives 0, because wcstod converts nothing
    // and the comma is still stepped over.
    const wchar_t* p = text;
    for (int i = 0; i < count; ++i) {
        values[i] = 0;
        if (!p || !*p)
            continue;
        wchar_t* end = nullptr;
        values[i] = wcstod(p, &end);
        p = *end ? end + 1 : end;
    }
}

// Exact, case-sensitive match: "Width" is not "width" and ends up among the custom attributes.
bool Is(LPCWSTR name, LPCWSTR word) { return wcscmp(name, word) == 0; }

}  // namespace

// The base answers with an empty text whatever the name; values kept by AddCustomAttribute are
// read through GetCustomAttribute instead.
CUiString CControlUI::GetAttributeText(LPCWSTR /*name*/) { return CUiString(); }

CUiString CControlUI::GetAttributeListText() { return CUiString(); }

// Compares the name down the chain and hands the converted value to the matching setter, so a
// derived class that overrides a virtual setter sees markup values too. A name that matches
// nothing is kept as a custom attribute. A repeated known name is applied again, while a repeated
// custom name keeps its first value.
void CControlUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (Is(name, L"pos")) {
        // The rectangle is split into origin and size: left 10, top 20, right 110, bottom 50 gives
        // origin (10, 20), width 100 and height 30.
        RECT rc = CAttributeValue::ReadRect(value);
        SetFixedOrigin(SIZE{rc.left, rc.top});
        SetFixedWidth(rc.right - rc.left);
        SetFixedHeight(rc.bottom - rc.top);
    } else if (Is(name, L"padding")) {
        SetPadding(CAttributeValue::ReadRect(value));
    } else if (Is(name, L"bkcolor") || Is(name, L"bkcolor1")) {
        SetBkColor(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (Is(name, L"bkcolor2")) {
        SetBkColor2(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (Is(name, L"bkcolor3")) {
        SetBkColor3(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (Is(name, L"bordercolor")) {
        SetBorderColor(ReadBorderColor(value));
    } else if (Is(name, L"focusbordercolor")) {
        SetFocusBorderColor(ReadBorderColor(value));
    } else if (Is(name, L"colorhsl")) {
        SetColorHsl(CAttributeValue::IsTrue(value));
    } else if (Is(name, L"bordersize")) {
        // A comma selects the four-sided form; without one, the single number is used for all
        // sides.
        if (wcschr(value, L',')) {
            RECT rc = CAttributeValue::ReadRect(value);
            SetBorderSides(rc.left, rc.top, rc.right, rc.bottom);
        } else {
            SetBorderSize(_wtoi(value));
        }
    } else if (Is(name, L"borderstyle")) {
        SetBorderStyle(_wtoi(value));
    } else if (Is(name, L"borderround")) {
        SIZE sz = CAttributeValue::ReadSize(value);
        SetBorderRound(sz.cx, sz.cy);
    } else if (Is(name, L"bkimage")) {
        SetBkImage(value);
    } else if (Is(name, L"width")) {
        SetFixedWidth(_wtoi(value));
    } else if (Is(name, L"height")) {
        SetFixedHeight(_wtoi(value));
    } else if (Is(name, L"minwidth")) {
        SetMinWidth(_wtoi(value));
    } else if (Is(name, L"minheight")) {
        SetMinHeight(_wtoi(value));
    } else if (Is(name, L"maxwidth")) {
        SetMaxWidth(_wtoi(value));
    } else if (Is(name, L"maxheight")) {
        SetMaxHeight(_wtoi(value));
    } else if (Is(name, L"name")) {
        SetName(value);
    } else if (Is(name, L"text")) {
        SetText(value);
    } else if (Is(name, L"tooltip")) {
        SetToolTip(value);
    } else if (Is(name, L"userdata")) {
        SetUserData(value);
    } else if (Is(name, L"tag")) {
        // The number is read as a signed int and then widened, so "-1" sets every bit of the tag;
        // text without a leading number gives 0.
        SetTag(static_cast<UINT_PTR>(_wtoi(value)));
    } else if (Is(name, L"enabled")) {
        SetEnabled(CAttributeValue::IsTrue(value));
    } else if (Is(name, L"mouse")) {
        SetMouseEnabled(CAttributeValue::IsTrue(value));
    } else if (Is(name, L"keyboard")) {
        SetKeyboardEnabled(CAttributeValue::IsTrue(value));
    } else if (Is(name, L"visible")) {
        SetVisible(CAttributeValue::IsTrue(value));
    } else if (Is(name, L"float")) {
        // With a comma the value holds four anchor fractions and turns floating on by itself;
        // otherwise it is a plain switch and the anchors stay as they were.
        if (wcschr(value, L',')) {
            double a[4];
            ReadFractions(value, a, 4);
            SetFloatAnchors(a[0], a[1], a[2], a[3]);
            SetFloat(true);
        } else {
            SetFloat(CAttributeValue::IsTrue(value));
        }
    } else if (Is(name, L"shortcut")) {
        // Only the first character counts; an empty value stores 0, the same as the member's
        // initial state.
        SetShortcut(value[0]);
    } else if (Is(name, L"menu")) {
        SetMenuNotifyOn(CAttributeValue::IsTrue(value));
    } else if (Is(name, L"virtualwnd")) {
        SetVirtualWnd(value);
    } else {
        AddCustomAttribute(name, value);
    }
}

// name="value" pairs separated by exactly one space; a malformed pair ends the
// list (the pairs before it stay applied).
void CControlUI::ApplyAttributeList(LPCWSTR list)
{
    if (!list)
        return;
    // For width="10" height="20", the name runs up to "=", the value up to the closing quote, and
    // one space leads to the next pair. There is no escape for a quote inside a value. A second
    // space would become part of the next name, which then matches no known attribute.
    const wchar_t* p = list;
    while (*p) {
        const wchar_t* nameStart = p;
        while (*p && *p != L'=')
            p = ::CharNextW(p);
        CUiString name(nameStart, static_cast<int>(p - nameStart));
        if (*p != L'=')
            return;
        ++p;
        if (*p != L'"')
            return;
        ++p;
        const wchar_t* valueStart = p;
        while (*p && *p != L'"')
            p = ::CharNextW(p);
        if (*p != L'"')
            return;
        CUiString value(valueStart, static_cast<int>(p - valueStart));
        ++p;
        // Each pair takes effect before the next one is parsed, so the order in the list matters
        // to setters that look at earlier state, such as SetBkImage. The call is virtual, so
        // derived classes get their own names here.
        ApplyAttribute(name, value);
        if (*p != L' ')
            return;
        ++p;
    }
}

void CControlUI::AddCustomAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !*name || !value || !*value)
        return;
    if (m_customAttributes.Find(name))
        return;  // the first value stays
    // The map holds untyped pointers, so the control owns this heap copy and frees it in
    // RemoveAllCustomAttributes, or right here if the insert fails.
    CUiString* copy = new CUiString(value);
    if (!m_customAttributes.Insert(name, copy))
        delete copy;
}

LPCWSTR CControlUI::GetCustomAttribute(LPCWSTR name) const
{
    if (!name)
        return nullptr;
    // The returned text belongs to the stored string, so it must not be used after
    // RemoveAllCustomAttributes. Empty values are never stored, so null means the name was not
    // added.
    CUiString* value = static_cast<CUiString*>(m_customAttributes.Find(name, false));
    return value ? value->GetData() : nullptr;
}

void CControlUI::RemoveAllCustomAttributes()
{
    // The strings are deleted while their keys can still be looked up; the map is reset only
    // afterwards, to the same size it is constructed with.
    for (int i = 0; i < m_customAttributes.GetSize(); ++i) {
        const wchar_t* key = m_customAttributes.GetAt(i);
        if (key)
            delete static_cast<CUiString*>(m_customAttributes.Find(key, false));
    }
    m_customAttributes.Resize(83);
}

void CControlUI::SetBkColor(DWORD argb)
{
    // An unchanged colour returns early to spare a repaint; the other colour setters do the same,
    // whereas the border size, round and style setters redraw each time.
    if (m_bkColor == argb)
        return;
    m_bkColor = argb;
    Redraw();
}

void CControlUI::SetBkColor2(DWORD argb)
{
    if (m_bkColor2 == argb)
        return;
    m_bkColor2 = argb;
    Redraw();
}

void CControlUI::SetBkColor3(DWORD argb)
{
    if (m_bkColor3 == argb)
        return;
    m_bkColor3 = argb;
    Redraw();
}

void CControlUI::SetBorderColor(DWORD argb)
{
    if (m_borderColor == argb)
        return;
    m_borderColor = argb;
    Redraw();
}

void CControlUI::SetFocusBorderColor(DWORD argb)
{
    if (m_focusBorderColor == argb)
        return;
    m_focusBorderColor = argb;
    Redraw();
}

void CControlUI::SetColorHsl(bool on)
{
    if (m_colorHsl == on)
        return;
    m_colorHsl = on;
    Redraw();
}

void CControlUI::SetBorderSize(int width)
{
    m_borderSizes = RECT{width, width, width, width};
    Redraw();
}

void CControlUI::SetBorderSides(int left, int top, int right, int bottom)
{
    m_borderSizes = RECT{left, top, right, bottom};
    Redraw();
}

void CControlUI::SetBorderRound(int cx, int cy)
{
    m_borderRound = SIZE{cx, cy};
    Redraw();
}

void CControlUI::SetBorderStyle(int penStyle)
{
    m_borderStyle = penStyle;
    Redraw();
}

void CControlUI::SetBkImage(LPCWSTR description)
{
    if (!description)
        description = L"";
    // An equal description is skipped only if its image is present, so setting the same text again
    // retries a load that failed.
    if (m_bkImage.description == description && m_bkImage.image)
        return;
    m_bkImage.Reset();
    m_bkImage.description = description;
    // Called without a device context, for the image record rather than for painting: the image's
    // size is needed just below.
    DrawSkinImage(nullptr, m_bkImage);
    // A floating control with no fixed size takes the image's: a 64 by 32 image gives 64 by 32. If
    // either dimension is already set, neither is changed, so a later image does not resize the
    // control. Floating must be on before the image is set.
    if (m_float && m_fixedSize.cx == 0 && m_fixedSize.cy == 0 && m_bkImage.image) {
        m_fixedSize.cx = m_bkImage.image->width;
        m_fixedSize.cy = m_bkImage.image->height;
    }
    Redraw();
}

void CControlUI::ReplaceImage(TUiImageDraw& draw, LPCWSTR description)
{
    // Replace reports whether the record changed, and only then is a redraw needed; unlike
    // SetBkImage, this never touches the fixed size.
    if (draw.Replace(description))
        Redraw();
}

bool CControlUI::DrawSkinImage(HDC hdc, TUiImageDraw& draw)
{
    return CSkinPainter::DrawImageString(hdc, m_manager, m_itemRect, m_paintRect, draw);
}

DWORD CControlUI::AdjustColorByHsl(DWORD argb) const
{
    if (!m_colorHsl)
        return argb;
    // Passed by reference: whatever the three hold after the call is applied to the colour.
    short h = 180, s = 100, l = 100;
    CSkinManager::GetGlobalHsl(h, s, l);
    return CSkinPainter::AdjustColorHsl(argb, h, s, l);
}

}  // namespace SkinUI
