// CControlUI: the base of every visual element of the skinned UI. This file
// holds identity, tree links, geometry, visibility, focus, search and event
// handling; attributes and painting live in CControlUIAttributes.cpp and
// CControlUIPaint.cpp. A control is owned by its parent container (or by the
// manager when it is the root or waits for deferred deletion) and is deleted
// through Destroy. UI thread only.
#include "ui_framework/core/CControlUI.h"

#include <algorithm>

#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// A null text is replaced before the comparison, in the same way as the setters replace it before
// storing, so setting null twice counts as no change.
bool SameText(const CUiString& s, LPCWSTR text)
{
    return s == (text ? text : L"");
}

}  // namespace

CControlUI::CControlUI() = default;

// The object is gone when this returns, so callers must drop their pointer first or not touch it
// again.
void CControlUI::Destroy()
{
    if (m_manager)
        m_manager->RemoveMouseLeaveWatcher(this);
    delete this;
}

CControlUI::~CControlUI()
{
    // The cover is owned, and the member is cleared first so that nothing called during its
    // destruction finds it here.
    if (m_cover) {
        CControlUI* cover = m_cover;
        m_cover = nullptr;
        cover->Destroy();
    }
    RemoveAllCustomAttributes();
    // Listeners run inside the base destructor: the parts of derived classes are already gone, and
    // virtual calls reach only the versions of this class.
    if (DestroyDelegates.HasDelegates())
        DestroyDelegates.Fire(this);
    // Comes last, so the manager drops its references after the listeners have run.
    if (m_manager)
        m_manager->ForgetControl(this);
}

CUiString CControlUI::GetName() const { return m_name; }

// An attached control asks its manager to move its name-map entry, so that no
// entry is left under the old name (a lookup must never find a control under a
// name it no longer has, nor after it died).
void CControlUI::SetName(LPCWSTR name)
{
    if (SameText(m_name, name))
        return;
    if (m_manager && !m_renaming) {
        // Only a control of the attached tree is (re-)registered; the builder
        // names controls that are attached for a moment without a parent.
        if (IsInManagerTree()) {
            // While the flag is set, a SetName call that comes back from RenameControl skips the
            // registration and only stores the name, instead of renaming again without end.
            m_renaming = true;
            const bool moved = m_manager->RenameControl(this, name);
            m_renaming = false;
            if (moved && SameText(m_name, name))
                return;
        }
        // Refused (empty name, name of another control) or not in the tree:
        // the control takes the name, but keeps no entry under the old one.
        m_manager->DropControlName(this, m_name);
    }
    m_name = name ? name : L"";
}

// Climbs the parent links and compares the top with the manager's root. Having a manager is not
// enough, since a control can be attached before it is linked into the tree.
bool CControlUI::IsInManagerTree() const
{
    if (!m_manager)
        return false;
    const CControlUI* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top == m_manager->GetRootControl();
}

LPCWSTR CControlUI::GetClassTag() const { return L"Control"; }

LPVOID CControlUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Control") == 0)
        return this;
    return nullptr;
}

UINT CControlUI::GetBehaviourFlags() const { return 0; }

HWND CControlUI::GetNativeHwnd() { return nullptr; }

bool CControlUI::Trigger() { return IsVisible() && IsEnabled(); }

CSkinManager* CControlUI::GetManager() const { return m_manager; }

void CControlUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    // The cover goes first, so it is attached while this control still holds its former manager
    // and parent.
    if (m_cover)
        m_cover->AttachManager(manager, this, init);
    m_manager = manager;
    m_parent = parent;
    // A control attached without a parent, such as a root, is not initialised here even when init
    // is true.
    if (init && m_parent)
        Init();
}

CControlUI* CControlUI::GetParent() const { return m_parent; }

CControlUI* CControlUI::GetCover() const { return m_cover; }

// Takes ownership of the new cover and destroys the one it replaces; null just removes it.
void CControlUI::SetCover(CControlUI* cover)
{
    // Without this check, setting the same cover again would destroy it and then keep the dead
    // pointer.
    if (cover == m_cover)
        return;
    if (m_cover) {
        CControlUI* old = m_cover;
        m_cover = nullptr;
        old->Destroy();
    }
    m_cover = cover;
    if (!m_cover)
        return;
    if (m_manager)
        m_manager->AdoptControls(m_cover, this);
    else
        m_cover->AttachManager(nullptr, this, false);  // adopted later with the whole tree
    // The cover gets its rectangle from the SetBounds of this control, hence the layout request.
    // On a hidden control that request would do nothing, so the cover is told about the hidden
    // state instead.
    if (IsVisible())
        MarkLayoutDirty();
    else
        m_cover->SetParentVisible(false);
}

CUiString CControlUI::GetText() const { return m_text; }

void CControlUI::SetText(LPCWSTR text)
{
    if (SameText(m_text, text))
        return;
    m_text = text ? text : L"";
    Redraw();
}

const RECT& CControlUI::GetBounds() const { return m_itemRect; }

RECT CControlUI::GetRelativeBounds() const
{
    RECT rc = {};
    // Without a parent there is no origin to measure from, and the result is an empty rectangle at
    // 0, not the control's own bounds.
    if (!m_parent)
        return rc;
    const RECT& p = m_parent->GetBounds();
    rc = m_itemRect;
    ::OffsetRect(&rc, -p.left, -p.top);
    return rc;
}

RECT CControlUI::GetClientBounds() const { return m_itemRect; }

// Cuts the area down to what each ancestor lets through and marks the rest for repainting. False
// means that an ancestor is hidden or leaves nothing of the area; true does not promise that
// something was marked, as there may be no manager.
bool CControlUI::InvalidateThroughAncestors(RECT area)
{
    for (CControlUI* p = m_parent; p; p = p->GetParent()) {
        if (!p->IsVisible())
            return false;
        RECT clipped;
        if (!::IntersectRect(&clipped, &area, &p->GetBounds()))
            return false;
        // The cut area is carried upwards: 0 to 200 inside a parent of 50 to 150 becomes 50 to 150
        // before the next ancestor cuts it again.
        area = clipped;
    }
    if (m_manager && !::IsRectEmpty(&area))
        m_manager->MarkDirty(area);
    return true;
}

// For a normal control rc is in window coordinates; for a floating one it is relative to the
// parent, and its fixed origin and size are worked out again from it.
void CControlUI::SetBounds(RECT rc, bool redraw)
{
    // An inverted rectangle collapses to an empty one at its left or top edge: left 50 and right
    // 40 become 50 and 50.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;

    // Kept before the rectangle is overwritten, because the place the control leaves must be
    // repainted as well as the one it takes.
    RECT invalid = ::IsRectEmpty(&m_itemRect) ? rc : m_itemRect;

    if (!m_float) {
        m_itemRect = rc;
    } else if (m_parent) {
        const RECT& p = m_parent->GetBounds();
        m_itemRect = rc;
        ::OffsetRect(&m_itemRect, p.left, p.top);
        const int w = p.right - p.left;
        const int h = p.bottom - p.top;
        // Anchors are fractions of the parent's size. Origin and size are solved so that anchors
        // plus fixed values give rc back: for a parent 400 wide, both anchors at 0.5 and rc from
        // 150 to 250, the origin is 200 less than 150, so -50, and the width is 250 - 200 + 50 =
        // 100.
        const int al = static_cast<int>(w * m_anchors.left);
        const int at = static_cast<int>(h * m_anchors.top);
        const int ar = static_cast<int>(w * m_anchors.right);
        const int ab = static_cast<int>(h * m_anchors.bottom);
        m_fixedOrigin.cx = rc.left - al;
        m_fixedOrigin.cy = rc.top - at;
        m_fixedSize.cx = rc.right - ar - m_fixedOrigin.cx;
        m_fixedSize.cy = rc.bottom - ab - m_fixedOrigin.cy;
    }

    // Before a manager is attached only the geometry is stored; listeners, repainting and the
    // cover are left out.
    if (!m_manager)
        return;

    // A size listener may call SetBounds on this control. The nested call still sets the rectangle
    // but does not fire the listeners again.
    if (!m_inSizeCallback) {
        m_inSizeCallback = true;
        if (SizeDelegates.HasDelegates())
            SizeDelegates.Fire(this);
        m_inSizeCallback = false;
    }
    m_needsLayout = false;

    if (redraw && IsVisible()) {
        ::UnionRect(&invalid, &invalid, &m_itemRect);
        if (!InvalidateThroughAncestors(invalid))
            return;
    }

    if (m_cover && m_cover->IsVisible()) {
        RECT rcCover;
        if (!m_cover->IsFloat()) {
            int cx = rc.right - rc.left;
            int cy = rc.bottom - rc.top;
            // A normal cover starts at the top left corner with this control's size, held between
            // its limits. A width of 100 with a minimum of 120 gives 120. Applying the maximum
            // second cannot undo the minimum, since GetMaxWidth does not go below it.
            cx = (std::max)(cx, m_cover->GetMinWidth());
            cx = (std::min)(cx, m_cover->GetMaxWidth());
            cy = (std::max)(cy, m_cover->GetMinHeight());
            cy = (std::min)(cy, m_cover->GetMaxHeight());
            rcCover = {rc.left, rc.top, rc.left + cx, rc.top + cy};
        } else {
            const int w = m_itemRect.right - m_itemRect.left;
            const int h = m_itemRect.bottom - m_itemRect.top;
            const TFloatAnchors a = m_cover->GetFloatAnchors();
            const SIZE o = m_cover->GetFixedOrigin();
            // The same anchor formula as above, run forwards. The result stays relative to this
            // control, because a floating cover adds the origin itself in its SetBounds.
            rcCover.left = static_cast<int>(w * a.left) + o.cx;
            rcCover.top = static_cast<int>(h * a.top) + o.cy;
            rcCover.right = static_cast<int>(w * a.right) + o.cx + m_cover->GetFixedWidth();
            rcCover.bottom = static_cast<int>(h * a.bottom) + o.cy + m_cover->GetFixedHeight();
        }
        m_cover->SetBounds(rcCover, false);
    }
}

// Shifts the control without a layout: no size listener fires and the fixed origin keeps its
// value. Scrolling relies on this to move children cheaply.
void CControlUI::MoveBy(int dx, int dy, bool redraw)
{
    RECT old = m_itemRect;
    ::OffsetRect(&m_itemRect, dx, dy);
    if (redraw && m_manager && IsVisible()) {
        RECT area;
        ::UnionRect(&area, &old, &m_itemRect);
        // Old and new place are joined, so that no trace stays behind where the control was.
        if (!InvalidateThroughAncestors(area))
            return;
    }
    if (m_cover && m_cover->IsVisible())
        m_cover->MoveBy(dx, dy, false);
}

int CControlUI::GetWidth() const { return m_itemRect.right - m_itemRect.left; }
int CControlUI::GetHeight() const { return m_itemRect.bottom - m_itemRect.top; }
int CControlUI::GetX() const { return m_itemRect.left; }
int CControlUI::GetY() const { return m_itemRect.top; }

RECT CControlUI::GetPadding() const { return m_padding; }

void CControlUI::SetPadding(RECT padding)
{
    m_padding = padding;
    // Padding matters to whoever places this control, so the parent is laid out again and not the
    // control itself.
    MarkParentLayoutDirty();
}

SIZE CControlUI::GetFixedOrigin() const { return m_fixedOrigin; }

void CControlUI::SetFixedOrigin(SIZE origin)
{
    m_fixedOrigin = origin;
    MarkParentLayoutDirty();
}

TFloatAnchors CControlUI::GetFloatAnchors() const { return m_anchors; }

void CControlUI::SetFloatAnchors(double left, double top, double right, double bottom)
{
    m_anchors.left = left;
    m_anchors.top = top;
    m_anchors.right = right;
    m_anchors.bottom = bottom;
    MarkParentLayoutDirty();
}

int CControlUI::GetFixedWidth() const { return m_fixedSize.cx; }

void CControlUI::SetFixedWidth(int cx)
{
    // Negative values are ignored and leave the previous width in force.
    if (cx < 0)
        return;
    m_fixedSize.cx = cx;
    MarkParentLayoutDirty();
}

int CControlUI::GetFixedHeight() const { return m_fixedSize.cy; }

void CControlUI::SetFixedHeight(int cy)
{
    if (cy < 0)
        return;
    m_fixedSize.cy = cy;
    MarkParentLayoutDirty();
}

int CControlUI::GetMinWidth() const { return m_minSize.cx; }

void CControlUI::SetMinWidth(int cx)
{
    if (m_minSize.cx == cx || cx < 0)
        return;
    m_minSize.cx = cx;
    MarkParentLayoutDirty();
}

// The minimum wins over a smaller maximum: a maximum of 50 with a minimum of 80 reads as 80. Code
// that clamps can therefore rely on the two being in order.
int CControlUI::GetMaxWidth() const { return (std::max)(m_maxSize.cx, m_minSize.cx); }

void CControlUI::SetMaxWidth(int cx)
{
    if (m_maxSize.cx == cx || cx < 0)
        return;
    m_maxSize.cx = cx;
    MarkParentLayoutDirty();
}

int CControlUI::GetMinHeight() const { return m_minSize.cy; }

void CControlUI::SetMinHeight(int cy)
{
    if (m_minSize.cy == cy || cy < 0)
        return;
    m_minSize.cy = cy;
    MarkParentLayoutDirty();
}

int CControlUI::GetMaxHeight() const { return (std::max)(m_maxSize.cy, m_minSize.cy); }

void CControlUI::SetMaxHeight(int cy)
{
    if (m_maxSize.cy == cy || cy < 0)
        return;
    m_maxSize.cy = cy;
    MarkParentLayoutDirty();
}

CUiString CControlUI::GetToolTip() const { return m_toolTip; }

void CControlUI::SetToolTip(LPCWSTR text)
{
    CUiString tip(text);
    // Turns the line marker into a real line break, so a text written on one line can give a
    // tooltip of several.
    tip.Replace(L"<n>", L"\r\n");
    m_toolTip = tip;
}

void CControlUI::SetToolTipMaxWidth(int width) { m_toolTipMaxWidth = width; }
int CControlUI::GetToolTipMaxWidth() const { return m_toolTipMaxWidth; }

WCHAR CControlUI::GetShortcut() const { return m_shortcut; }
void CControlUI::SetShortcut(WCHAR ch) { m_shortcut = ch; }

bool CControlUI::IsMenuNotifyOn() const { return m_menuNotify; }
void CControlUI::SetMenuNotifyOn(bool on) { m_menuNotify = on; }

const CUiString& CControlUI::GetUserData() { return m_userData; }
void CControlUI::SetUserData(LPCWSTR text) { m_userData = text; }

UINT_PTR CControlUI::GetTag() const { return m_tag; }
void CControlUI::SetTag(UINT_PTR tag) { m_tag = tag; }

// The control's own wish and the state of its ancestors are kept apart, so hiding and showing a
// parent again does not lose a child's own setting.
bool CControlUI::IsVisible() const { return m_visible && m_parentVisible; }

void CControlUI::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    // Read before the flag changes. Showing a control under a hidden parent leaves IsVisible false
    // both times, and then no layout is needed.
    const bool wasVisible = IsVisible();
    m_visible = visible;
    m_focused = false;
    // A hidden control must not go on receiving keys, so the manager is told to let go of the
    // focus.
    if (!visible && m_manager && m_manager->GetFocusControl() == this)
        m_manager->SetFocusControl(nullptr, true);
    if (IsVisible() != wasVisible)
        MarkParentLayoutDirty();
    if (m_cover)
        m_cover->SetParentVisible(IsVisible());
}

// Called from above when an ancestor's visibility changes. It leaves the own flag alone and asks
// for no layout; the cover receives the combined state.
void CControlUI::SetParentVisible(bool visible)
{
    m_parentVisible = visible;
    if (!visible && m_manager && m_manager->GetFocusControl() == this)
        m_manager->SetFocusControl(nullptr, true);
    if (m_cover)
        m_cover->SetParentVisible(IsVisible());
}

bool CControlUI::IsEnabled() const { return m_enabled; }

void CControlUI::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Redraw();
}

bool CControlUI::IsMouseEnabled() const { return m_mouseEnabled; }
void CControlUI::SetMouseEnabled(bool enabled) { m_mouseEnabled = enabled; }

bool CControlUI::IsKeyboardEnabled() const { return m_keyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool enabled) { m_keyboardEnabled = enabled; }

bool CControlUI::IsFocused() const { return m_focused; }

void CControlUI::TakeFocus()
{
    // The focused flag is not set here; it follows when the SetFocus event reaches HandleEvent.
    if (m_manager)
        m_manager->SetFocusControl(this, false);
}

bool CControlUI::IsFloat() const { return m_float; }

void CControlUI::SetFloat(bool isFloat)
{
    if (m_float == isFloat)
        return;
    m_float = isFloat;
    MarkParentLayoutDirty();
}

// Offers this control and its cover to proc and returns the first hit. Each filter that fails also
// rules out the cover.
CControlUI* CControlUI::FindControlBy(FINDCONTROLPROC proc, LPVOID data, UINT flags)
{
    if ((flags & FindVisible) && !IsVisible())
        return nullptr;
    if ((flags & FindEnabled) && !IsEnabled())
        return nullptr;
    // With FindHitTest set, data must point to a POINT; it is cast without a check.
    if ((flags & FindHitTest) && !::PtInRect(&m_itemRect, *static_cast<POINT*>(data)))
        return nullptr;
    // In this mode proc serves as a filter first: a result other than null means that this control
    // and its cover are skipped.
    if ((flags & FindUpdateTest) && proc(this, data) != nullptr)
        return nullptr;

    // In a hit test a control with the mouse turned off is not offered itself, but its cover can
    // still be found.
    const bool offerSelf = !(flags & FindHitTest) || IsMouseEnabled();
    CControlUI* result = nullptr;
    if ((flags & FindSelfFirst) && offerSelf)
        result = proc(this, data);
    if (!result && m_cover)
        result = m_cover->FindControlBy(proc, data, flags);
    // By default the control comes after its cover, so the cover wins where both would match.
    if (!result && !(flags & FindSelfFirst) && offerSelf)
        result = proc(this, data);
    return result;
}

void CControlUI::Init()
{
    // The class's own setup runs before the listeners, which therefore see a control that is
    // ready.
    DoInit();
    if (InitDelegates.HasDelegates())
        InitDelegates.Fire(this);
}

void CControlUI::DoInit() {}

void CControlUI::DispatchEvent(TUiEvent& event)
{
    // Listeners come first, and the control handles the event only if Fire returns true.
    if (EventDelegates.Fire(&event))
        HandleEvent(event);
}

// For use at the start of a HandleEvent override: true means that the event has been dealt with
// and the override must return.
bool CControlUI::PassOnMouseEventWhenMouseOff(TUiEvent& event)
{
    if (IsMouseEnabled() || !IsMouseEvent(event.Type))
        return false;
    if (m_parent)
        m_parent->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
    return true;
}

// Cases that return consume the event; whatever breaks out of the switch climbs to the parent, and
// at a control without one it is dropped.
void CControlUI::HandleEvent(TUiEvent& event)
{
    switch (event.Type) {
    case TUiEventType::SetCursor:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    case TUiEventType::SetFocus:
        m_focused = true;
        Redraw();
        return;
    case TUiEventType::KillFocus:
        m_focused = false;
        Redraw();
        return;
    case TUiEventType::Timer:
        if (m_manager)
            m_manager->SendNotification(this, L"timer", event.wParam, event.lParam);
        return;
    case TUiEventType::ContextMenu:
        // Without the menu flag the event travels up, so an ancestor that has it set can raise the
        // menu notification.
        if (m_menuNotify) {
            if (m_manager)
                m_manager->SendNotification(this, L"menu", event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    if (m_parent)
        m_parent->HandleEvent(event);
}

SIZE CControlUI::MeasureSize(SIZE /*available*/) { return m_fixedSize; }

// Marks only the part that the ancestors' rectangles leave visible; if one of them cuts everything
// away, nothing is marked.
void CControlUI::Redraw()
{
    if (!IsVisible())
        return;
    RECT area = m_itemRect;
    for (CControlUI* p = m_parent; p; p = p->GetParent()) {
        RECT clipped;
        if (!::IntersectRect(&clipped, &area, &p->GetBounds()))
            return;
        area = clipped;
    }
    // A control that was never placed has nothing on screen to repaint (and
    // while a skin is built every setter would otherwise ask the system).
    if (m_manager && !::IsRectEmpty(&area))
        m_manager->MarkDirty(area);
}

void CControlUI::MarkLayoutDirty()
{
    // A hidden control does not record the request. Showing it later goes through SetVisible,
    // which marks the parent.
    if (!IsVisible())
        return;
    m_needsLayout = true;
    Redraw();
    if (m_manager)
        m_manager->RequestLayout();
}

void CControlUI::MarkParentLayoutDirty()
{
    if (m_parent) {
        m_parent->MarkLayoutDirty();
        m_parent->Redraw();
    } else {
        // Without a parent the control has to lay itself out.
        MarkLayoutDirty();
    }
    // Still needed when the parent is hidden, because its MarkLayoutDirty then returns before it
    // reaches the manager.
    if (m_manager)
        m_manager->RequestLayout();
}

// The nearest name on the way up applies, so naming a container covers the descendants that have
// no name of their own.
CUiString CControlUI::GetVirtualWnd() const
{
    if (!m_virtualWnd.IsEmpty())
        return m_virtualWnd;
    if (m_parent)
        return m_parent->GetVirtualWnd();
    return CUiString();
}

void CControlUI::SetVirtualWnd(LPCWSTR name)
{
    m_virtualWnd = name;
    // This only switches the manager's support on; setting another name later does not switch it
    // off.
    if (m_manager)
        m_manager->UseVirtualWindows(true);
}

}  // namespace SkinUI
