// CScrollBarUI: the scroll bar of containers (and a stand-alone "ScrollBar"
// element): lays out its arrow buttons and thumb, turns presses, repeats and
// thumb drags into scroll steps of its owner (or of its own position), and
// paints its parts by state. Created and owned by its container. UI thread only.
#include "ui_framework/controls/CScrollBarUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

// An all-zero rectangle is how SetBounds marks a bar too short for a thumb; PaintSelf tests for it
// and then leaves out both thumb and rail.
bool IsAllZero(const RECT& rc) { return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0; }

// The part number is an index into the array `sets` in ApplyAttribute, so the two orders must
// change together.
struct ImageAttribute {
    LPCWSTR prefix;
    int part;  // 0 button1, 1 button2, 2 thumb, 3 rail, 4 background
};

// Splits "<prefix><state>image" into its part and state; false for other names.
bool ParseImageAttribute(LPCWSTR name, int& part, int& state)
{
    static const ImageAttribute prefixes[] = {
        {L"button1", 0}, {L"button2", 1}, {L"thumb", 2}, {L"rail", 3}, {L"bk", 4}};
    // The position in this list is returned as the state and indexes the image arrays directly, so
    // it has to follow the order of the ImageState values.
    static const LPCWSTR states[] = {L"normalimage", L"hotimage", L"pushedimage", L"disabledimage"};
    for (const ImageAttribute& p : prefixes) {
        const size_t n = wcslen(p.prefix);
        if (wcsncmp(name, p.prefix, n) != 0)
            continue;
        // The rest of the name must match a state exactly. "thumbhotimage" leaves "hotimage" after
        // "thumb" and gives part 2, state 1, while "thumbcolor" leaves "color" and matches
        // nothing.
        for (int s = 0; s < 4; ++s) {
            if (wcscmp(name + n, states[s]) == 0) {
                part = p.part;
                state = s;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

CScrollBarUI::CScrollBarUI()
{
    m_fixedSize.cx = DefaultThickness;
}

CScrollBarUI::~CScrollBarUI() = default;

LPCWSTR CScrollBarUI::GetClassTag() const { return L"ScrollBar"; }

LPVOID CScrollBarUI::QueryInterfaceByName(LPCWSTR name)
{
    // The cast to the exact class comes before the conversion to a void pointer, so that a caller
    // can cast the result straight back to CScrollBarUI even if base classes lie at other offsets.
    if (name && wcscmp(name, L"ScrollBar") == 0)
        return static_cast<CScrollBarUI*>(this);
    return CControlUI::QueryInterfaceByName(name);
}

// The thickness is the fixed width of a vertical bar and the fixed height of a horizontal one.
// Turning the bar moves the default thickness to the other axis only when that axis has no size
// yet, so a thickness set beforehand survives.
void CScrollBarUI::SetHorizontal(bool horizontal)
{
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    if (m_horizontal) {
        if (m_fixedSize.cy == 0) {
            m_fixedSize.cx = 0;
            m_fixedSize.cy = DefaultThickness;
        }
    } else if (m_fixedSize.cx == 0) {
        m_fixedSize.cx = DefaultThickness;
        m_fixedSize.cy = 0;
    }
    if (m_owner)
        m_owner->MarkLayoutDirty();
    else
        MarkParentLayoutDirty();
}

// A negative range counts as 0. Shrinking the range pulls the position down with it without a
// "scroll" notification, and SetBounds is run again on the unchanged rectangle because the thumb's
// size and place depend on both values.
void CScrollBarUI::SetRange(int range)
{
    if (m_range == range)
        return;
    m_range = (std::max)(range, 0);
    if (m_position > m_range)
        m_position = m_range;
    SetBounds(m_itemRect, true);
}

void CScrollBarUI::SetScrollPosition(int position, bool notify)
{
    if (position == m_position)
        return;
    const int old = m_position;
    m_position = (std::max)(position, 0);
    // Rounds to the nearest multiple of the unit, with the half going up. With unit 10, position
    // 23 has rest 3 and becomes 20, while 25 has rest 5 and becomes 30. Units 0 and 1 leave the
    // position as it is.
    if (m_scrollUnit > 1) {
        const int rest = m_position % m_scrollUnit;
        if (rest != 0)
            m_position += rest < m_scrollUnit / 2 ? -rest : m_scrollUnit - rest;
    }
    // Snapping may pass the range; the range itself stays reachable.
    if (m_position > m_range)
        m_position = m_range;
    SetBounds(m_itemRect, true);
    // The notification goes out after the new position and thumb are in place, so a handler that
    // reads the bar sees the new state. It carries the new position in wParam and the old one in
    // lParam.
    if (notify && m_manager)
        m_manager->SendNotification(this, L"scroll", static_cast<WPARAM>(m_position), static_cast<LPARAM>(old), true,
                                    false);
}

void CScrollBarUI::SetLineSize(int size)
{
    if (size >= 0)
        m_lineSize = size;
}

// Negative units are ignored. The current position is not snapped here; the unit takes effect with
// the next change of position.
void CScrollBarUI::SetScrollUnit(int unit)
{
    if (unit >= 0)
        m_scrollUnit = unit;
}

// A unit of 2 or more replaces the line size, because a smaller step could be rounded away. With
// unit 20 and line size 8, a step from 0 to 8 would snap back to 0 and the bar would not move.
int CScrollBarUI::GetLineStep() const { return m_scrollUnit >= 2 ? m_scrollUnit : m_lineSize; }

// Hiding a button gives its room to the track, so the parts are laid out again at once.
void CScrollBarUI::SetShowButton1(bool show)
{
    m_showButton1 = show;
    SetBounds(m_itemRect, true);
}

void CScrollBarUI::SetShowButton2(bool show)
{
    m_showButton2 = show;
    SetBounds(m_itemRect, true);
}

// Color 0 means no fill: PaintSelf then draws just the image of the part. The same holds for the
// other button and the thumb.
void CScrollBarUI::SetButton1Color(DWORD argb)
{
    if (m_button1Color == argb)
        return;
    m_button1Color = argb;
    Redraw();
}

void CScrollBarUI::SetButton2Color(DWORD argb)
{
    if (m_button2Color == argb)
        return;
    m_button2Color = argb;
    Redraw();
}

void CScrollBarUI::SetThumbColor(DWORD argb)
{
    if (m_thumbColor == argb)
        return;
    m_thumbColor = argb;
    Redraw();
}

void CScrollBarUI::SetImage(TUiImageDraw& draw, LPCWSTR description) { ReplaceImage(draw, description); }

void CScrollBarUI::SetBkImageFor(ImageState state, LPCWSTR description) { SetImage(m_bkImages[state], description); }
void CScrollBarUI::SetButton1Image(ImageState state, LPCWSTR description)
{
    SetImage(m_button1Images[state], description);
}
void CScrollBarUI::SetButton2Image(ImageState state, LPCWSTR description)
{
    SetImage(m_button2Images[state], description);
}
void CScrollBarUI::SetThumbImage(ImageState state, LPCWSTR description) { SetImage(m_thumbImages[state], description); }
void CScrollBarUI::SetRailImage(ImageState state, LPCWSTR description) { SetImage(m_railImages[state], description); }

void CScrollBarUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    // Clearing the states also ends a running press or thumb drag. The disabled flag need not be
    // set here, since PaintSelf derives it from IsEnabled before it draws.
    if (!IsEnabled()) {
        m_button1State = 0;
        m_button2State = 0;
        m_thumbState = 0;
    }
}

void CScrollBarUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    // A press, drag or hover belongs to the window it began in, and its button-up or leave would
    // not arrive through the new manager. The comparison has to precede the base call, which is
    // handed the new manager.
    if (manager != m_manager) {
        const UINT ended = StatePushed | StateCaptured | StateHot;
        m_button1State &= ~ended;
        m_button2State &= ~ended;
        m_thumbState &= ~ended;
        m_repeatTicks = 0;
        m_dragOffset = 0;
    }
    CControlUI::AttachManager(manager, parent, init);
}

// A bar with an owner never keeps the focus: the container takes it.
void CScrollBarUI::TakeFocus()
{
    if (m_owner)
        m_owner->TakeFocus();
    else
        CControlUI::TakeFocus();
}

// The owner lays its bars out, so showing or hiding one neither re-lays out
// nor redraws here.
void CScrollBarUI::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_focused = false;
}

// Computes the rectangles of both buttons and the thumb, which painting and hit testing share.
// Setters that change range, position or button visibility call it with the present rectangle to
// refresh them.
void CScrollBarUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    const RECT& r = m_itemRect;
    const int s = m_horizontal ? m_fixedSize.cy : m_fixedSize.cx;
    // Work along the bar's axis: `a0`..`a1` is the bar, `c0` its cross start.
    const int a0 = m_horizontal ? r.left : r.top;
    const int a1 = m_horizontal ? r.right : r.bottom;
    const int c0 = m_horizontal ? r.top : r.left;
    auto make = [this, c0, s](int from, int to) {
        return m_horizontal ? RECT{from, c0, to, c0 + s} : RECT{c0, from, c0 + s, to};
    };
    // A hidden button gets an empty rectangle at its end of the bar. Its edge still marks where
    // the track starts or ends, and PtInRect fails on it, so it cannot be pressed.
    auto makeEmpty = [this, c0](int at) { return m_horizontal ? RECT{at, c0, at, c0} : RECT{c0, at, c0, at}; };

    const int length = a1 - a0;
    int track = length;
    if (m_showButton1)
        track -= s;
    if (m_showButton2)
        track -= s;

    // With no more than one thickness left for the track, the thumb is dropped and the buttons
    // share the bar. For length 30 and thickness 16 with two buttons, the track is -2 and each
    // button gets min(15, 16) = 15 pixels.
    if (track <= s) {
        const int b = (std::min)(length / 2, s);
        m_button1Rect = m_showButton1 ? make(a0, a0 + b) : makeEmpty(a0);
        m_button2Rect = m_showButton2 ? make(a1 - b, a1) : makeEmpty(a1);
        m_thumbRect = RECT{};
        return;
    }
    m_button1Rect = m_showButton1 ? make(a0, a0 + s) : makeEmpty(a0);
    m_button2Rect = m_showButton2 ? make(a1 - s, a1) : makeEmpty(a1);
    const int trackStart = m_horizontal ? m_button1Rect.right : m_button1Rect.bottom;
    const int trackEnd = m_horizontal ? m_button2Rect.left : m_button2Rect.top;
    // With nothing to scroll the thumb fills the track. This also keeps the division by the range
    // below from dividing by zero.
    if (m_range < 1) {
        m_thumbRect = make(trackStart, trackEnd);
        return;
    }
    // The thumb takes the share of the track that the bar's length has in range plus length, but
    // at least one thickness. Length 200, thickness 16 and two buttons give a track of 168; with
    // range 300 the thumb is 200 * 168 / 500 = 67 pixels. The products are 64-bit so that large
    // ranges do not overflow.
    int h = static_cast<int>((static_cast<long long>(length) * track) / (m_range + static_cast<long long>(length)));
    h = (std::max)(h, s);
    // The free track, here 168 - 67 = 101 pixels, is spread over the range. Position 150 of 300
    // gives 50 after truncation, plus 16 for the first button, so the thumb lies at 66..133;
    // position 300 puts its end exactly at 184, where the second button starts.
    int from = static_cast<int>((static_cast<long long>(track - h) * m_position) / m_range) + trackStart;
    int to = from + h;
    if (to > trackEnd) {
        to = trackEnd;
        from = to - h;
    }
    m_thumbRect = make(from, to);
}

void CScrollBarUI::PassOn(TUiEvent& event)
{
    if (m_owner)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

// With an owner, the bar just asks it to scroll and leaves its own position alone. A stand-alone
// bar moves itself and notifies. The other step methods follow the same split.
void CScrollBarUI::LineBack()
{
    if (m_owner)
        m_horizontal ? m_owner->ScrollLineLeft() : m_owner->ScrollLineUp();
    else
        SetScrollPosition(m_position - GetLineStep(), true);
}

void CScrollBarUI::LineForward()
{
    if (m_owner)
        m_horizontal ? m_owner->ScrollLineRight() : m_owner->ScrollLineDown();
    else
        SetScrollPosition(m_position + GetLineStep(), true);
}

// A stand-alone bar pages by its own length in pixels.
void CScrollBarUI::PageBack()
{
    if (m_owner)
        m_horizontal ? m_owner->ScrollPageLeft() : m_owner->ScrollPageUp();
    else
        SetScrollPosition(m_position - (m_horizontal ? GetWidth() : GetHeight()), true);
}

void CScrollBarUI::PageForward()
{
    if (m_owner)
        m_horizontal ? m_owner->ScrollPageRight() : m_owner->ScrollPageDown();
    else
        SetScrollPosition(m_position + (m_horizontal ? GetWidth() : GetHeight()), true);
}

// The target is counted from the position at the start of the drag, not from the current one, so
// repeated timer ticks with an unmoved mouse do not add up. For an owner, the offset of the other
// axis is read first and handed back unchanged.
void CScrollBarUI::ApplyDrag()
{
    const int target = m_dragStartPosition + m_dragOffset;
    if (m_owner) {
        SIZE offset = m_owner->GetScrollOffset();
        if (m_horizontal)
            offset.cx = target;
        else
            offset.cy = target;
        m_owner->SetScrollOffset(offset);
    } else {
        SetScrollPosition(target, true);
    }
}

// The pixels the thumb can move: bar length less thumb and visible buttons. It matches the free
// track in SetBounds, 200 - 67 - 16 - 16 = 101 in the example there, so that the thumb follows the
// mouse.
int CScrollBarUI::DragTravel() const
{
    const int s = m_horizontal ? m_fixedSize.cy : m_fixedSize.cx;
    int d = m_horizontal ? (GetWidth() - (m_thumbRect.right - m_thumbRect.left))
                         : (GetHeight() - (m_thumbRect.bottom - m_thumbRect.top));
    if (m_showButton1)
        d -= s;
    if (m_showButton2)
        d -= s;
    return d;
}

void CScrollBarUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        PassOn(event);
        return;
    }
    const POINT pt = event.ptMouse;
    switch (event.Type) {
    case TUiEventType::SetFocus:
    case TUiEventType::KillFocus:
    case TUiEventType::ContextMenu:
        return;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
        if (!IsEnabled())
            return;
        // Both counters restart before a part is marked as pressed, so the first tick cannot apply
        // the offset of an earlier drag or begin repeating at once.
        m_dragOffset = 0;
        m_repeatTicks = 0;
        if (m_manager)
            m_manager->SetControlTimer(this, RepeatTimerId, 50);
        if (::PtInRect(&m_button1Rect, pt)) {
            m_button1State |= StatePushed;
            LineBack();
        } else if (::PtInRect(&m_button2Rect, pt)) {
            m_button2State |= StatePushed;
            // The first step happens on the press itself; further ones come from the timer while
            // the pushed flag stays set.
            LineForward();
        } else if (!::PtInRect(&m_thumbRect, pt)) {
            // A press on the free track sets no flag. The timer branch recognises it by the
            // absence of a pushed button and a captured thumb.
            const bool before = m_horizontal ? pt.x < m_thumbRect.left : pt.y < m_thumbRect.top;
            before ? PageBack() : PageForward();
        } else {
            m_thumbState |= StatePushed | StateCaptured;
            m_dragAnchor = pt;
            m_dragStartPosition = m_position;
        }
        Redraw();
        return;
    case TUiEventType::ButtonUp:
        m_repeatTicks = 0;
        m_dragOffset = 0;
        if (m_manager)
            m_manager->KillControlTimer(this, RepeatTimerId);
        if (m_thumbState & StateCaptured) {
            m_thumbState &= ~(StateCaptured | StatePushed);
            Redraw();
        } else if (m_button1State & StatePushed) {
            m_button1State &= ~StatePushed;
            Redraw();
        } else if (m_button2State & StatePushed) {
            m_button2State &= ~StatePushed;
            Redraw();
        }
        return;
    case TUiEventType::MouseMove:
        if (m_thumbState & StateCaptured) {
            const int d = DragTravel();
            if (d == 0)
                return;
            const int moved = m_horizontal ? pt.x - m_dragAnchor.x : pt.y - m_dragAnchor.y;
            // Turns mouse pixels into positions: with 101 pixels of travel and range 300, a move
            // of 50 gives 148. The offset is only stored here; the timer applies it, so a burst of
            // mouse moves costs one scroll per tick.
            m_dragOffset = static_cast<int>((static_cast<long long>(moved) * m_range) / d);
        } else {
            const UINT before = m_thumbState;
            if (IsEnabled() && ::PtInRect(&m_thumbRect, pt))
                m_thumbState |= StateHot;
            else
                m_thumbState &= ~StateHot;
            if (before != m_thumbState)
                Redraw();
        }
        return;
    case TUiEventType::Timer:
        if (event.wParam != RepeatTimerId)
            break;
        // Ticks 1 to 5 only count, which makes a pause after the first step; from the sixth tick
        // on, a held button or track repeats. Dragging skips this pause and is applied on every
        // tick.
        ++m_repeatTicks;
        if (m_thumbState & StateCaptured) {
            ApplyDrag();
            Redraw();
        } else if (m_button1State & StatePushed) {
            if (m_repeatTicks > 5)
                LineBack();
        } else if (m_button2State & StatePushed) {
            if (m_repeatTicks > 5)
                LineForward();
        } else if (m_repeatTicks > 5 && m_manager) {
            // The cursor is read afresh because the mouse may have moved since the press. Paging
            // stops once the thumb has reached the cursor, as it then lies neither before nor
            // after it.
            POINT cursor;
            ::GetCursorPos(&cursor);
            ::ScreenToClient(m_manager->GetHostWindow(), &cursor);
            const bool before = m_horizontal ? cursor.x < m_thumbRect.left : cursor.y < m_thumbRect.top;
            const bool after = m_horizontal ? cursor.x > m_thumbRect.right : cursor.y > m_thumbRect.bottom;
            if (before)
                PageBack();
            else if (after)
                PageForward();
        }
        return;
    case TUiEventType::MouseEnter:
        // Entering anywhere on the bar makes both buttons hot, but the thumb only if the pointer
        // is on it; MouseMove then keeps the thumb's flag up to date.
        if (::PtInRect(&m_itemRect, pt) && IsEnabled()) {
            m_button1State |= StateHot;
            m_button2State |= StateHot;
            if (::PtInRect(&m_thumbRect, pt))
                m_thumbState |= StateHot;
            Redraw();
        }
        break;
    case TUiEventType::MouseLeave:
        if (::PtInRect(&m_itemRect, pt)) {
            // Something lying over the bar took the mouse: wait for the real leave.
            if (m_manager)
                m_manager->AddMouseLeaveWatcher(this);
            return;
        }
        if (IsEnabled()) {
            m_button1State &= ~StateHot;
            m_button2State &= ~StateHot;
            m_thumbState &= ~StateHot;
            Redraw();
        }
        if (m_manager)
            m_manager->RemoveMouseLeaveWatcher(this);
        break;
    default:
        break;
    }
    PassOn(event);
}

void CScrollBarUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    int part = 0;
    int state = 0;
    if (wcscmp(name, L"button1color") == 0) {
        SetButton1Color(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"button2color") == 0) {
        SetButton2Color(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"thumbcolor") == 0) {
        SetThumbColor(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (ParseImageAttribute(name, part, state)) {
        TUiImageDraw* sets[] = {m_button1Images, m_button2Images, m_thumbImages, m_railImages, m_bkImages};
        SetImage(sets[part][state], value);
    } else if (wcscmp(name, L"hor") == 0) {
        SetHorizontal(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"linesize") == 0) {
        SetLineSize(_wtoi(value));
    } else if (wcscmp(name, L"range") == 0) {
        SetRange(_wtoi(value));
    } else if (wcscmp(name, L"value") == 0) {
        // The value is limited to the range in force at this moment, so the range has to be
        // applied before it; with a range of 0 the position stays 0.
        SetScrollPosition(_wtoi(value), true);
    } else if (wcscmp(name, L"scrollunit") == 0) {
        SetScrollUnit(_wtoi(value));
    } else if (wcscmp(name, L"showbutton1") == 0) {
        SetShowButton1(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"showbutton2") == 0) {
        SetShowButton2(CAttributeValue::IsTrue(value));
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

// Each part's image goes into the part's rectangle, whatever "dest" its
// description names.
bool CScrollBarUI::DrawPart(HDC hdc, TUiImageDraw& draw, const RECT& part)
{
    if (draw.description.IsEmpty())
        return false;
    if (!DrawSkinImage(nullptr, draw))  // parses once and loads the image
        return false;
    // The target is set after the loading call, since parsing could otherwise overwrite it. It is
    // relative to the bar's corner: for a bar at (300, 40), a button starting at (300, 40) gets a
    // target starting at (0, 0).
    draw.dest = part;
    ::OffsetRect(&draw.dest, -m_itemRect.left, -m_itemRect.top);
    return DrawSkinImage(hdc, draw);
}

// Disabled wins over pushed, and pushed over hot. If the chosen state has no image or it cannot be
// drawn, the normal image stands in, so a skin may supply just that one.
void CScrollBarUI::DrawByState(HDC hdc, TUiImageDraw* images, UINT state, const RECT& part)
{
    bool drawn = false;
    if (state & StateDisabled)
        drawn = DrawPart(hdc, images[ImageDisabled], part);
    else if (state & StatePushed)
        drawn = DrawPart(hdc, images[ImagePushed], part);
    else if (state & StateHot)
        drawn = DrawPart(hdc, images[ImageHot], part);
    if (!drawn)
        DrawPart(hdc, images[ImageNormal], part);
}

bool CScrollBarUI::PaintSelf(HDC hdc, const RECT& /*area*/, CControlUI* /*stopControl*/)
{
    auto updateDisabled = [this](UINT& state) {
        if (IsEnabled())
            state &= ~StateDisabled;
        else
            state |= StateDisabled;
    };
    PaintBackgroundColor(hdc);
    PaintBackgroundImage(hdc);

    // The background images have no state of their own and follow the thumb's, so its disabled
    // flag must be current before this draw, even when no thumb is shown.
    updateDisabled(m_thumbState);
    DrawByState(hdc, m_bkImages, m_thumbState, m_itemRect);

    if (m_showButton1) {
        updateDisabled(m_button1State);
        if (m_button1Color != 0)
            CSkinPainter::FillColor(hdc, m_button1Rect, AdjustColorByHsl(m_button1Color));
        DrawByState(hdc, m_button1Images, m_button1State, m_button1Rect);
    }
    if (m_showButton2) {
        updateDisabled(m_button2State);
        if (m_button2Color != 0)
            CSkinPainter::FillColor(hdc, m_button2Rect, AdjustColorByHsl(m_button2Color));
        DrawByState(hdc, m_button2Images, m_button2State, m_button2Rect);
    }
    if (!IsAllZero(m_thumbRect)) {
        updateDisabled(m_thumbState);
        if (m_thumbColor != 0)
            CSkinPainter::FillColor(hdc, m_thumbRect, AdjustColorByHsl(m_thumbColor));
        DrawByState(hdc, m_thumbImages, m_thumbState, m_thumbRect);

        // The rail image is a square of one thickness centred on the thumb and drawn over it. The
        // thumb at 66..133 has its middle at 99, giving 91..107 for thickness 16. Writing the far
        // side as s - s / 2 keeps odd sizes whole: 15 splits into 7 and 8.
        const int s = m_horizontal ? m_fixedSize.cy : m_fixedSize.cx;
        RECT rail = m_thumbRect;
        if (m_horizontal) {
            const int middle = (m_thumbRect.left + m_thumbRect.right) / 2;
            rail.left = middle - s / 2;
            rail.right = middle + s - s / 2;
        } else {
            const int middle = (m_thumbRect.top + m_thumbRect.bottom) / 2;
            rail.top = middle - s / 2;
            rail.bottom = middle + s - s / 2;
        }
        DrawByState(hdc, m_railImages, m_thumbState, rail);
    }
    PaintBorder(hdc);
    return true;
}

}  // namespace SkinUI
