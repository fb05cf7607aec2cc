// CButtonUI: the clickable control of the skins. Tracks hot, pushed and
// captured states from the manager's events, sends "click" on a release
// inside after a press inside (or on Space's release, or Return's press; a
// held key acts once), paints an image per state
// under its text and cross-fades between its normal and hot images on the
// manager's control timer. Owned by its parent container; UI thread only.
#include "ui_framework/controls/CButtonUI.h"

#include <cwchar>
#include <initializer_list>

#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

CButtonUI::CButtonUI()
{
    m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

CButtonUI::~CButtonUI() = default;

LPCWSTR CButtonUI::GetClassTag() const { return L"Button"; }

LPVOID CButtonUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Button") == 0)
        return static_cast<CButtonUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CButtonUI::GetBehaviourFlags() const
{
    UINT flags = IsKeyboardEnabled() ? BehaviourTabStop : 0;
    if (IsEnabled())
        flags |= BehaviourSetCursor;
    return flags;
}

bool CButtonUI::Trigger()
{
    if (!CControlUI::Trigger())
        return false;
    if (m_manager)
        m_manager->SendNotification(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        m_state = 0;
        m_spaceDown = false;
    }
}

// A button that leaves its window (taken out with keep, or moved to another)
// is no longer the window's hot or pressed control: no leave and no release
// will reach it, so it drops those states. The window it left stopped its
// fade with the timer it forgot; attached again, the fade runs on to its end.
void CButtonUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    if (manager != m_manager)
        m_state &= ~static_cast<UINT>(StateHot | StatePushed | StateCaptured);
    CLabelUI::AttachManager(manager, parent, init);
    const BYTE fadeEnd = (m_state & StateHot) ? 0 : 255;
    if (manager && m_fadeDelta != 0 && m_fadeAlpha != fadeEnd)
        manager->SetControlTimer(this, FadeTimerId, FadeTimerPeriod);
}

void CButtonUI::DoInit()
{
    CLabelUI::DoInit();
    if (m_fiveStatusPending)
        CutFiveStatusImage();
}

void CButtonUI::SetImage(TUiImageDraw& draw, LPCWSTR description)
{
    if (draw.Replace(description))
        Redraw();
}

void CButtonUI::SetFiveStatusImage(LPCWSTR description)
{
    if (!description)
        description = L"";
    for (TUiImageDraw* draw : {&m_normalImage, &m_pushedImage, &m_hotImage, &m_focusedImage, &m_disabledImage}) {
        draw->Reset();
        draw->description = description;
    }
    m_fiveStatusPending = !CutFiveStatusImage();
    Redraw();
}

// The slices lie side by side in the order normal, pushed, hot, focused,
// disabled (pushed before hot), each a fifth of the width (rounded down).
bool CButtonUI::CutFiveStatusImage()
{
    if (!m_manager)
        return false;
    m_fiveStatusPending = false;
    TUiImageDraw* slices[] = {&m_normalImage, &m_pushedImage, &m_hotImage, &m_focusedImage, &m_disabledImage};
    for (int k = 0; k < 5; ++k) {
        TUiImageDraw& draw = *slices[k];
        // A null DC only parses the description and loads the image.
        if (!DrawSkinImage(nullptr, draw) || !draw.image)
            continue;
        const int w = draw.image->width / 5;
        draw.source = RECT{k * w, 0, (k + 1) * w, draw.image->height};
        draw.wholeSource = false;  // the slice stays when the image is looked up again
    }
    if (m_normalImage.image && IsFloat() && m_fixedSize.cx == 0 && m_fixedSize.cy == 0) {
        SetFixedWidth(m_normalImage.image->width / 5);
        SetFixedHeight(m_normalImage.image->height);
    }
    Redraw();
    return true;
}

// One tick of the fade: the normal image's opacity moves one step towards 0
// while hot and towards 255 while not, and the timer stops at either end.
void CButtonUI::TickFade()
{
    const BYTE step = m_fadeDelta;
    if (!(m_state & StateHot)) {
        if (m_fadeAlpha < 255 - step) {
            m_fadeAlpha = static_cast<BYTE>(m_fadeAlpha + step);
        } else {
            m_fadeAlpha = 255;
            if (m_manager)
                m_manager->KillControlTimer(this, FadeTimerId);
        }
    } else {
        if (m_fadeAlpha > step) {
            m_fadeAlpha = static_cast<BYTE>(m_fadeAlpha - step);
        } else {
            m_fadeAlpha = 0;
            if (m_manager)
                m_manager->KillControlTimer(this, FadeTimerId);
        }
    }
    Redraw();
}

void CButtonUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CLabelUI::HandleEvent(event);
        return;
    }
    const POINT pt = event.ptMouse;
    switch (event.Type) {
    case TUiEventType::SetFocus:
        Redraw();
        break;
    case TUiEventType::KillFocus:
        // Space held while the keyboard moved on presses nothing.
        if (m_spaceDown) {
            m_spaceDown = false;
            if (!(m_state & StateCaptured))
                m_state &= ~StatePushed;
        }
        Redraw();
        break;
    case TUiEventType::KeyDown:
        if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
            // A held key acts once: its repeats (and a key that went down before
            // this button had the keyboard) press nothing. Return presses at once;
            // Space pushes the button and presses it on its release, as a Windows
            // button does.
            if (IsKeyRepeat(event.lParam))
                return;
            if (event.chKey == VK_RETURN) {
                Trigger();
                return;
            }
            m_spaceDown = true;
            m_state |= StatePushed;
            Redraw();
            return;
        }
        break;
    case TUiEventType::KeyUp:
        if (event.chKey == VK_SPACE && m_spaceDown) {
            m_spaceDown = false;
            if (!(m_state & StateCaptured))
                m_state &= ~StatePushed;
            Redraw();
            if (IsKeyboardEnabled() && IsEnabled())
                Trigger();
            return;
        }
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
        if (::PtInRect(&m_itemRect, pt) && IsEnabled()) {
            m_state |= StatePushed | StateCaptured;
            Redraw();
            return;
        }
        break;
    case TUiEventType::MouseMove:
        if (m_state & StateCaptured) {
            if (::PtInRect(&m_itemRect, pt))
                m_state |= StatePushed;
            else
                m_state &= ~StatePushed;
            Redraw();
            return;
        }
        break;
    case TUiEventType::ButtonUp:
        if (m_state & StateCaptured) {
            if (::PtInRect(&m_itemRect, pt) && IsEnabled())
                Trigger();
            m_state &= ~(StatePushed | StateCaptured);
            Redraw();
            return;
        }
        break;
    case TUiEventType::ContextMenu:
        if (IsMenuNotifyOn() && IsEnabled() && m_manager)
            m_manager->SendNotification(this, L"menu", event.wParam, event.lParam);
        return;
    case TUiEventType::MouseEnter:
        if (::PtInRect(&m_itemRect, pt) && IsEnabled() && !(m_state & StateHot)) {
            m_state |= StateHot;
            Redraw();
        }
        if (m_fadeDelta != 0 && m_manager)
            m_manager->SetControlTimer(this, FadeTimerId, FadeTimerPeriod);
        return;
    case TUiEventType::MouseLeave:
        if (ControlStates::HandleMouseLeave(*this, pt, m_state) && m_fadeDelta != 0 && m_manager)
            m_manager->SetControlTimer(this, FadeTimerId, FadeTimerPeriod);
        return;
    case TUiEventType::SetCursor:
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // the hand
        return;
    case TUiEventType::Timer:
        if (event.wParam == FadeTimerId) {
            TickFade();
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

// Names are tested in a fixed order; everything else is the label's. A name
// that is none of these (a layout's "disableimage", say) ends in the base,
// which ignores it.
void CButtonUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"normalimage") == 0)
        SetNormalImage(value);
    else if (wcscmp(name, L"hotimage") == 0)
        SetHotImage(value);
    else if (wcscmp(name, L"pushedimage") == 0)
        SetPushedImage(value);
    else if (wcscmp(name, L"focusedimage") == 0)
        SetFocusedImage(value);
    else if (wcscmp(name, L"disabledimage") == 0)
        SetDisabledImage(value);
    else if (wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (wcscmp(name, L"hotforeimage") == 0)
        SetHotForeImage(value);
    else if (wcscmp(name, L"fivestatusimage") == 0)
        SetFiveStatusImage(value);
    else if (wcscmp(name, L"fadedelta") == 0)
        SetFadeDelta(static_cast<UINT>(_wtoi(value)));
    else if (wcscmp(name, L"hotbkcolor") == 0)
        SetHotBkColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"hottextcolor") == 0)
        SetHotTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"pushedtextcolor") == 0)
        SetPushedTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"focusedtextcolor") == 0)
        SetFocusedTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else
        CLabelUI::ApplyAttribute(name, value);
}

SIZE CButtonUI::MeasureOneLineBox(CControlUI& control, int font, SIZE available)
{
    if (control.GetFixedHeight() == 0) {
        CSkinManager* manager = control.GetManager();
        TUiFont* entry = manager ? manager->GetFontEntry(font) : nullptr;
        return SIZE{control.GetFixedWidth(), (entry ? entry->tm.tmHeight : 0) + 8};
    }
    return control.CControlUI::MeasureSize(available);
}

SIZE CButtonUI::MeasureSize(SIZE available)
{
    return MeasureOneLineBox(*this, GetFont(), available);
}

// The focused look is a focus mark: only while this button's window holds the
// keyboard, and never on a disabled button.
void CButtonUI::UpdateFocusAndDisabledBits()
{
    ControlStates::SyncFocusAndDisabled(*this, m_state);
    if ((m_state & StateFocused) && !(m_manager && m_manager->ShowsFocusMark(this)))
        m_state &= ~static_cast<UINT>(StateFocused);
}

bool CButtonUI::DrawImageFaded(HDC hdc, TUiImageDraw& draw, BYTE alpha)
{
    // Parse first: parsing sets the record's fade from its description.
    if (!DrawSkinImage(nullptr, draw) || !draw.image)
        return false;
    const BYTE own = draw.fade;
    draw.fade = alpha;
    const bool drawn = DrawSkinImage(hdc, draw);
    draw.fade = own;
    return drawn;
}

// Disabled, pushed, hot, focused, normal: the first state that holds picks
// the image; the foreground image goes over it unless the hot or pushed
// foreground image (or the hot background colour) took its place.
void CButtonUI::PaintStateImage(HDC hdc)
{
    UpdateFocusAndDisabledBits();
    if (m_state & StateDisabled) {
        if (DrawSkinImage(hdc, m_disabledImage)) {
            DrawSkinImage(hdc, m_foreImage);
            return;
        }
    } else if (m_state & StatePushed) {
        if (!DrawSkinImage(hdc, m_pushedImage))
            DrawSkinImage(hdc, m_normalImage);
        if (DrawSkinImage(hdc, m_pushedForeImage))
            return;
        DrawSkinImage(hdc, m_foreImage);
        return;
    } else if (m_state & StateHot) {
        if (m_fadeDelta == 0) {
            if (!DrawSkinImage(hdc, m_hotImage))
                DrawSkinImage(hdc, m_normalImage);
        } else if (m_fadeAlpha == 0) {
            DrawImageFaded(hdc, m_hotImage, 255);
        } else {
            DrawImageFaded(hdc, m_normalImage, m_fadeAlpha);
            DrawImageFaded(hdc, m_hotImage, static_cast<BYTE>(255 - m_fadeAlpha));
        }
        if (DrawSkinImage(hdc, m_hotForeImage))
            return;
        if (m_hotBkColor != 0) {
            CSkinPainter::FillColor(hdc, m_paintRect, AdjustColorByHsl(m_hotBkColor));
            return;
        }
        DrawSkinImage(hdc, m_foreImage);
        return;
    } else if (m_state & StateFocused) {
        if (DrawSkinImage(hdc, m_focusedImage)) {
            DrawSkinImage(hdc, m_foreImage);
            return;
        }
    }
    if (m_fadeDelta == 0) {
        DrawSkinImage(hdc, m_normalImage);
    } else if (m_fadeAlpha == 255) {
        DrawImageFaded(hdc, m_normalImage, 255);
    } else {
        DrawImageFaded(hdc, m_hotImage, static_cast<BYTE>(255 - m_fadeAlpha));
        DrawImageFaded(hdc, m_normalImage, m_fadeAlpha);
    }
    DrawSkinImage(hdc, m_foreImage);
}

// The text in the colour of the state; buttons never draw the label's
// effects.
void CButtonUI::PaintTextLayer(HDC hdc)
{
    UpdateFocusAndDisabledBits();
    if (!m_manager || m_text.IsEmpty())
        return;
    RECT rc = ControlStates::Deflate(m_itemRect, GetTextPadding());
    const DWORD color = CurrentTextColor();
    if (IsShowHtml()) {
        int links = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, rc, m_text, color, nullptr, nullptr, links, GetFont(),
                                     GetTextStyle());
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_text, color, GetFont(), GetTextStyle());
    }
}

DWORD CButtonUI::CurrentTextColor() const
{
    if ((m_state & StatePushed) && m_pushedTextColor != 0)
        return m_pushedTextColor;
    if ((m_state & StateHot) && m_hotTextColor != 0)
        return m_hotTextColor;
    if ((m_state & StateFocused) && m_focusedTextColor != 0)
        return m_focusedTextColor;
    DWORD color = IsEnabled() ? GetTextColor() : GetDisabledTextColor();
    if (color == 0 && m_manager)
        color = IsEnabled() ? m_manager->GetBaseTextColor() : m_manager->GetDisabledTextColor();
    return color;
}

}  // namespace SkinUI
