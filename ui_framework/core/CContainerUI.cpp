// CContainerUI: a control that owns an ordered list of children. It attaches
// them to its manager, places them, routes searches and hit tests down the
// tree, paints them clipped to its client area and passes visibility on.
// Scrolling is in CContainerUIScroll.cpp. Owns its children (unless told not
// to) and its scroll bars. UI thread only.
#include "ui_framework/core/CContainerUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CPaintClip.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// Keeps an ordered list of children and passes work down to them. Attaching, visibility and moves
// go from the container to its children, SetBounds places them shifted by the scroll positions,
// and FindControlBy and PaintSelf visit them in list order or, for a search from the top, in
// reverse. GetChildArea, the room left by the inset and the visible bars, limits both hit tests
// and painting. A removed child is destroyed, queued with the manager for deletion, or kept alive
// and detached through the helpers here.
CControlUI* CALLBACK ForgetInManagerProc(CControlUI* control, LPVOID manager)
{
    static_cast<CSkinManager*>(manager)->ForgetControl(control);
    return nullptr;
}

// A child that outlives its removal may outlive the window too: the manager
// forgets the whole subtree as it forgets a deleted control (focus, hover,
// press, timers, names), and the subtree keeps no pointer to the manager nor
// to its old parent (a redraw walks the parents). Adding it back to a
// container attaches it again (AddChild, InsertChild). A control that listed
// itself with the manager (a window filter, an accelerator) leaves those lists
// in its own AttachManager and joins them again, once, when it is attached
// again; one whose running timer the manager forgot starts it again there.
void DetachKeptChild(CSkinManager* manager, CControlUI* child)
{
    // The callback returns null for each control, which the search takes as no match. With flags 0
    // it therefore goes through the whole subtree, hidden and disabled controls included.
    if (manager)
        child->FindControlBy(ForgetInManagerProc, manager, 0);
    child->AttachManager(nullptr, nullptr, false);
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
    // With deferral left on, the children would be queued with the manager and outlive the parent
    // they point to. Switched off, owned children are destroyed before the destructor ends.
    m_defersChildDeletion = false;
    RemoveAllChildren();
    if (m_verticalScrollBar) {
        CControlUI* bar = m_verticalScrollBar;
        // The member is cleared before Destroy, so code that runs during it cannot reach the dying
        // bar through this container.
        m_verticalScrollBar = nullptr;
        bar->Destroy();
    }
    if (m_horizontalScrollBar) {
        CControlUI* bar = m_horizontalScrollBar;
        m_horizontalScrollBar = nullptr;
        bar->Destroy();
    }
}

CControlUI* CContainerUI::GetChildAt(int index) const
{
    return static_cast<CControlUI*>(m_children.GetAt(index));
}

int CContainerUI::IndexOfChild(CControlUI* child) const { return m_children.Find(child); }

// The child is moved in place, so a failed move can never lose it: a target
// outside the list is refused before anything changes.
bool CContainerUI::MoveChildTo(CControlUI* child, int newIndex)
{
    const int from = m_children.Find(child);
    if (from < 0)
        return false;
    if (newIndex < 0 || newIndex >= m_children.GetSize())
        return false;
    MarkLayoutDirty();
    void** data = m_children.GetData();
    // Rotating shifts the children in between by one place. In A B C D, moving A to index 2 gives
    // B C A D; moving C to index 0 gives C A B D.
    if (from < newIndex)
        std::rotate(data + from, data + from + 1, data + newIndex + 1);
    else if (from > newIndex)
        std::rotate(data + newIndex, data + from, data + from + 1);
    return true;
}

// Moves a run of count neighbouring children that starts at firstChild and keeps their order.
bool CContainerUI::MoveChildrenTo(CControlUI* firstChild, int count, int newIndex)
{
    if (!firstChild || count < 0 || newIndex < 0)
        return false;
    const int from = m_children.Find(firstChild);
    if (from < 0)
        return false;
    if (from == newIndex)
        return true;
    const int size = m_children.GetSize();
    // The block must fit both where it is and where it goes. With five children and a block of
    // two, the highest newIndex is 3.
    if (from + count > size || newIndex + count > size)
        return false;
    // newIndex counts in the list without the moved block; rotating in place
    // needs no allocation and so cannot fail half way.
    void** data = m_children.GetData();
    // In A B C D E, moving B C (from 1, count 2) to index 3 rotates places 1 to 4 and gives A D E
    // B C, with B at index 3.
    if (newIndex < from)
        std::rotate(data + newIndex, data + from, data + from + count);
    else
        std::rotate(data + from, data + from + count, data + newIndex + count);
    MarkLayoutDirty();
    return true;
}

int CContainerUI::GetChildCount() const { return m_children.GetSize(); }

bool CContainerUI::AddChild(CControlUI* child)
{
    if (!child)
        return false;
    // Without a manager the child is only listed; AttachManager reaches it later, when this
    // container is attached itself.
    if (m_manager)
        m_manager->AdoptControls(child, this);
    // A hidden container passes its state on to the new child and needs no layout yet. A visible
    // one must be laid out so that the child gets a place.
    if (!IsVisible())
        child->SetParentVisible(false);
    else
        MarkLayoutDirty();
    return m_children.Add(child);
}

bool CContainerUI::InsertChild(CControlUI* child, int index)
{
    // An index equal to the size appends. The check comes before the child is attached, so a
    // refused index leaves the child untouched.
    if (!child || index < 0 || index > m_children.GetSize())
        return false;
    if (m_manager)
        m_manager->AdoptControls(child, this);
    if (!IsVisible())
        child->SetParentVisible(false);
    else
        MarkLayoutDirty();
    return m_children.InsertAt(index, child);
}

// An owned child is deleted unless keepAlive is set. A kept child, or one this container does not
// own, is detached and belongs to the caller. False means that it was not in the list and nothing
// happened to it.
bool CContainerUI::RemoveChild(CControlUI* child, bool keepAlive)
{
    if (!child)
        return false;
    const int index = m_children.Find(child);
    if (index < 0)
        return false;
    MarkLayoutDirty();
    // The pointer leaves the list before the child is destroyed, so the list does not hold a
    // deleted control.
    m_children.Remove(index);
    if (!keepAlive && m_ownsChildren) {
        // A deferred child still exists when this call returns, which matters when the removal was
        // started from the child's own code. Without a manager there is no queue, so the child is
        // destroyed at once.
        if (m_defersChildDeletion && m_manager)
            m_manager->DeferDelete(child);
        else
            child->Destroy();
    } else {
        DetachKeptChild(m_manager, child);
    }
    return true;
}

bool CContainerUI::RemoveChildAt(int index, bool keepAlive)
{
    CControlUI* child = GetChildAt(index);
    if (!child)
        return false;
    return RemoveChild(child, keepAlive);
}

void CContainerUI::RemoveAllChildren()
{
    // Works on a copy with the real list already emptied, so code that runs while a child is
    // destroyed sees a container without children and cannot upset the loop.
    CUiPtrArray children(m_children);
    m_children.Empty();
    if (m_ownsChildren) {
        for (int i = 0; i < children.GetSize(); ++i) {
            CControlUI* child = static_cast<CControlUI*>(children[i]);
            if (m_defersChildDeletion && m_manager)
                m_manager->DeferDelete(child);
            else
                child->Destroy();
        }
    }
    MarkLayoutDirty();
}

LPCWSTR CContainerUI::GetClassTag() const { return L"Container"; }

LPVOID CContainerUI::QueryInterfaceByName(LPCWSTR name)
{
    // The cast to the exact type comes before the pointer turns untyped, because the address of a
    // base part may differ from that of the object. Callers must cast back to the type the name
    // stands for.
    if (name && wcscmp(name, L"IContainer") == 0)
        return static_cast<IContainerUI*>(this);
    if (name && wcscmp(name, L"Container") == 0)
        return static_cast<CContainerUI*>(this);
    return CControlUI::QueryInterfaceByName(name);
}

// Children and bars get this container as their parent; the parent argument is for the container
// itself. A null manager detaches the whole subtree in the same way.
void CContainerUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    for (int i = 0; i < m_children.GetSize(); ++i)
        static_cast<CControlUI*>(m_children[i])->AttachManager(manager, this, init);
    if (m_verticalScrollBar)
        m_verticalScrollBar->AttachManager(manager, this, init);
    if (m_horizontalScrollBar)
        m_horizontalScrollBar->AttachManager(manager, this, init);
    CControlUI::AttachManager(manager, parent, init);
}

// A bar takes room only while it is visible. Bounds {0,0,200,100} with an inset of 5 on each side
// and a visible vertical bar 16 wide leave {5,5,179,95}.
RECT CContainerUI::GetChildArea() const
{
    RECT rc = m_itemRect;
    rc.left += m_inset.left;
    rc.top += m_inset.top;
    rc.right -= m_inset.right;
    rc.bottom -= m_inset.bottom;
    if (m_verticalScrollBar && m_verticalScrollBar->IsVisible())
        rc.right -= m_verticalScrollBar->GetFixedWidth();
    if (m_horizontalScrollBar && m_horizontalScrollBar->IsVisible())
        rc.bottom -= m_horizontalScrollBar->GetFixedHeight();
    return rc;
}

RECT CContainerUI::GetClientBounds() const { return GetChildArea(); }

void CContainerUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    if (m_children.IsEmpty())
        return;

    // Starts like GetChildArea, but the area is then shifted and enlarged by the scroll state, so
    // it describes the whole content and not just the visible part.
    RECT area = m_itemRect;
    area.left += m_inset.left;
    area.top += m_inset.top;
    area.right -= m_inset.right;
    area.bottom -= m_inset.bottom;
    if (m_verticalScrollBar && m_verticalScrollBar->IsVisible()) {
        const int pos = m_verticalScrollBar->GetScrollPosition();
        area.top -= pos;
        // With a view from 0 to 100, position 30 and range 50, the area runs from -30 to 120: the
        // view's height of 100 plus the 50 that can be scrolled.
        area.bottom = area.bottom - pos + m_verticalScrollBar->GetRange();
        area.right -= m_verticalScrollBar->GetFixedWidth();
    }
    if (m_horizontalScrollBar && m_horizontalScrollBar->IsVisible()) {
        const int pos = m_horizontalScrollBar->GetScrollPosition();
        area.left -= pos;
        area.right = area.right - pos + m_horizontalScrollBar->GetRange();
        area.bottom -= m_horizontalScrollBar->GetFixedHeight();
    }

    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        if (!child->IsVisible())
            continue;
        // Floating children are placed from the container's own size and anchors, so the scroll
        // position does not enter into it.
        if (child->IsFloat()) {
            SetFloatChildBounds(i);
            continue;
        }
        int cx = area.right - area.left;
        int cy = area.bottom - area.top;
        // The maximum is applied last and wins over a larger minimum: 100 with minimum 120 and
        // maximum 110 gives 110. The brackets around std::min and std::max keep the Windows macros
        // of the same names from expanding.
        cx = (std::min)((std::max)(cx, child->GetMinWidth()), child->GetMaxWidth());
        cy = (std::min)((std::max)(cy, child->GetMinHeight()), child->GetMaxHeight());
        // All non-floating children start at the same corner and so lie over one another; nothing
        // here sets them side by side.
        child->SetBounds(RECT{area.left, area.top, area.left + cx, area.top + cy}, false);
    }
}

void CContainerUI::SetFloatChildBounds(int index)
{
    CControlUI* child = GetChildAt(index);
    if (!child || !child->IsVisible() || !child->IsFloat())
        return;
    const int w = m_itemRect.right - m_itemRect.left;
    const int h = m_itemRect.bottom - m_itemRect.top;
    const TFloatAnchors a = child->GetFloatAnchors();
    const SIZE o = child->GetFixedOrigin();
    RECT rc;
    // Anchors are shares of the container's size. With w 400, a left anchor of 0.5 and cx 10, left
    // is 210. A right anchor of 0.5 and a fixed width of 80 give right 290. Equal anchors keep the
    // fixed width, and a larger right anchor stretches the child.
    rc.left = static_cast<int>(w * a.left) + o.cx;
    rc.top = static_cast<int>(h * a.top) + o.cy;
    rc.right = static_cast<int>(w * a.right) + o.cx + child->GetFixedWidth();
    rc.bottom = static_cast<int>(h * a.bottom) + o.cy + child->GetFixedHeight();
    child->SetBounds(rc, false);
}

// Shifts the visible subtree without a new layout. Bars and children are moved with redraw off,
// since the container's own move already got the caller's choice.
void CContainerUI::MoveBy(int dx, int dy, bool redraw)
{
    CControlUI::MoveBy(dx, dy, redraw);
    if (m_verticalScrollBar && m_verticalScrollBar->IsVisible())
        m_verticalScrollBar->MoveBy(dx, dy, false);
    if (m_horizontalScrollBar && m_horizontalScrollBar->IsVisible())
        m_horizontalScrollBar->MoveBy(dx, dy, false);
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        if (child->IsVisible())
            child->MoveBy(dx, dy, false);
    }
}

void CContainerUI::SetVisible(bool visible)
{
    // Compares the container's own flag, not IsVisible().
    if (m_visible == visible)
        return;
    CControlUI::SetVisible(visible);
    // Children are told what IsVisible() says after the change, not the argument, so they get the
    // container's resulting state.
    for (int i = 0; i < m_children.GetSize(); ++i)
        static_cast<CControlUI*>(m_children[i])->SetParentVisible(IsVisible());
}

void CContainerUI::SetParentVisible(bool visible)
{
    CControlUI::SetParentVisible(visible);
    for (int i = 0; i < m_children.GetSize(); ++i)
        static_cast<CControlUI*>(m_children[i])->SetParentVisible(IsVisible());
}

// The bars follow the container's mouse flag, but the children are not told; SetMouseChildEnabled
// governs whether hit tests reach them.
void CContainerUI::SetMouseEnabled(bool enabled)
{
    if (m_verticalScrollBar)
        m_verticalScrollBar->SetMouseEnabled(enabled);
    if (m_horizontalScrollBar)
        m_horizontalScrollBar->SetMouseEnabled(enabled);
    CControlUI::SetMouseEnabled(enabled);
}

// Offers controls to proc and returns the first non-null answer. The cover comes first, then the
// bars, then the children; FindSelfFirst decides whether the container itself is asked before or
// after them.
CControlUI* CContainerUI::FindControlBy(FINDCONTROLPROC proc, LPVOID data, UINT flags)
{
    if ((flags & FindVisible) && !IsVisible())
        return nullptr;
    if ((flags & FindEnabled) && !IsEnabled())
        return nullptr;
    const bool hitTest = (flags & FindHitTest) != 0;
    // With FindHitTest the data must point to a POINT. A point outside the container ends the
    // search for the whole subtree, floating children included.
    if (hitTest && !::PtInRect(&m_itemRect, *static_cast<POINT*>(data)))
        return nullptr;
    // Here a non-null answer from proc means that this branch is to be left out, so the search
    // returns null without going further down.
    if ((flags & FindUpdateTest) && proc(this, data) != nullptr)
        return nullptr;

    // In a hit test a container with the mouse disabled offers neither itself nor its bars, yet
    // its children can still be found.
    const bool offerSelf = !hitTest || IsMouseEnabled();
    CControlUI* result = nullptr;
    if ((flags & FindSelfFirst) && offerSelf)
        result = proc(this, data);
    if (!result && m_cover && (!hitTest || m_mouseChildEnabled))
        result = m_cover->FindControlBy(proc, data, flags);
    if (!result && m_verticalScrollBar && offerSelf)
        result = m_verticalScrollBar->FindControlBy(proc, data, flags);
    if (!result && m_horizontalScrollBar && offerSelf)
        result = m_horizontalScrollBar->FindControlBy(proc, data, flags);
    if (result)
        return result;

    if (!hitTest || m_mouseChildEnabled) {
        const RECT client = GetChildArea();
        const int count = m_children.GetSize();
        const bool topFirst = (flags & FindTopFirst) != 0;
        for (int n = 0; n < count; ++n) {
            // PaintSelf paints in list order, so the last child lies on top. With three children,
            // FindTopFirst visits 2, 1, 0.
            const int i = topFirst ? count - 1 - n : n;
            CControlUI* found = static_cast<CControlUI*>(m_children[i])->FindControlBy(proc, data, flags);
            if (!found)
                continue;
            // A child may be partly scrolled out under the inset or a bar. A hit there does not
            // count and the search goes on, unless the control found is floating. That control may
            // be a deeper descendant, and it is its own flag that is asked.
            if (!hitTest || found->IsFloat() || ::PtInRect(&client, *static_cast<POINT*>(data)))
                return found;
        }
    }

    // Asked last, the container wins a hit test only where no child does.
    if (!(flags & FindSelfFirst) && offerSelf)
        result = proc(this, data);
    return result;
}

void CContainerUI::HandleEvent(TUiEvent& event)
{
    // A container with the mouse disabled lets its parent handle mouse events, so they climb until
    // some ancestor takes them.
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CControlUI::HandleEvent(event);
        return;
    }
    // Focus changes end here and do not reach the base class.
    if (event.Type == TUiEventType::SetFocus) {
        m_focused = true;
        return;
    }
    if (event.Type == TUiEventType::KillFocus) {
        m_focused = false;
        return;
    }
    auto usable = [](CScrollBarUI* bar) { return bar && bar->IsVisible() && bar->IsEnabled(); };
    if (event.Type == TUiEventType::KeyDown && IsKeyboardEnabled() && IsEnabled()) {
        // A usable vertical bar takes the scroll keys. Only without one do the same keys drive the
        // horizontal bar, so that Up then scrolls left. Other keys go on to the base class.
        if (usable(m_verticalScrollBar)) {
            switch (event.chKey) {
            case VK_PRIOR: ScrollPageUp(); return;
            case VK_NEXT: ScrollPageDown(); return;
            case VK_END: ScrollToBottom(); return;
            case VK_HOME: ScrollToTop(); return;
            case VK_UP: ScrollLineUp(); return;
            case VK_DOWN: ScrollLineDown(); return;
            default: break;
            }
        } else if (usable(m_horizontalScrollBar)) {
            switch (event.chKey) {
            case VK_PRIOR: ScrollPageLeft(); return;
            case VK_NEXT: ScrollPageRight(); return;
            case VK_END: ScrollToRightEnd(); return;
            case VK_HOME: ScrollToLeftEnd(); return;
            case VK_UP: ScrollLineLeft(); return;
            case VK_DOWN: ScrollLineRight(); return;
            default: break;
            }
        }
    } else if (event.Type == TUiEventType::ScrollWheel) {
        // A low word of 0 scrolls up or left and 1 scrolls down or right; other values are left to
        // the base class.
        const WORD direction = LOWORD(event.wParam);
        if (direction == 0 || direction == 1) {
            const bool down = direction == 1;
            // The pointer over the horizontal bar gives that bar the wheel even when a vertical
            // one is usable. Elsewhere the vertical bar goes first and the horizontal one is the
            // last resort.
            if (usable(m_horizontalScrollBar) && ::PtInRect(&m_horizontalScrollBar->GetBounds(), event.ptMouse)) {
                down ? ScrollLineRight() : ScrollLineLeft();
                return;
            }
            if (usable(m_verticalScrollBar)) {
                down ? ScrollLineDown() : ScrollLineUp();
                return;
            }
            if (usable(m_horizontalScrollBar)) {
                down ? ScrollLineRight() : ScrollLineLeft();
                return;
            }
        }
    }
    CControlUI::HandleEvent(event);
}

void CContainerUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"inset") == 0) {
        SetInset(CAttributeValue::ReadRect(value));
    } else if (wcscmp(name, L"mousechild") == 0) {
        SetMouseChildEnabled(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"vscrollbar") == 0) {
        // Through the virtual getters: a container that forwards its bars (a
        // list hands them to its body) must keep the other bar it already has.
        ConfigureScrollBars(CAttributeValue::IsTrue(value), GetHorizontalScrollBar() != nullptr);
    } else if (wcscmp(name, L"vscrollbarstyle") == 0) {
        // A style asks for the bar as well, so that there is one to take the attribute list; the
        // other bar is asked for only if it is already there.
        ConfigureScrollBars(true, GetHorizontalScrollBar() != nullptr);
        if (CScrollBarUI* bar = GetVerticalScrollBar())
            bar->ApplyAttributeList(value);
    } else if (wcscmp(name, L"hscrollbar") == 0) {
        ConfigureScrollBars(GetVerticalScrollBar() != nullptr, CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"hscrollbarstyle") == 0) {
        ConfigureScrollBars(GetVerticalScrollBar() != nullptr, true);
        if (CScrollBarUI* bar = GetHorizontalScrollBar())
            bar->ApplyAttributeList(value);
    } else if (wcscmp(name, L"childpadding") == 0) {
        SetChildPadding(_wtoi(value));
    } else if (wcscmp(name, L"childalign") == 0) {
        // An unknown word leaves the alignment as it was.
        if (wcscmp(value, L"left") == 0)
            m_childAlign = DT_LEFT;
        else if (wcscmp(value, L"center") == 0)
            m_childAlign = DT_CENTER;
        else if (wcscmp(value, L"right") == 0)
            m_childAlign = DT_RIGHT;
    } else if (wcscmp(name, L"childvalign") == 0) {
        if (wcscmp(value, L"top") == 0)
            m_childVAlign = DT_TOP;
        else if (wcscmp(value, L"vcenter") == 0)
            m_childVAlign = DT_VCENTER;
        else if (wcscmp(value, L"bottom") == 0)
            m_childVAlign = DT_BOTTOM;
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

// Returns false once stopControl is reached, here or deeper down, and each caller passes that on
// so that nothing after it is painted.
bool CContainerUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    RECT outer;
    if (!::IntersectRect(&outer, &area, &m_itemRect))
        return true;
    CPaintClip clip;
    CPaintClip::ClipToRect(hdc, outer, clip);
    CControlUI::PaintSelf(hdc, area, stopControl);

    if (!m_children.IsEmpty()) {
        const RECT client = GetChildArea();
        RECT inner;
        RECT tmp;
        if (::IntersectRect(&inner, &area, &client)) {
            CPaintClip childClip;
            CPaintClip::ClipToRect(hdc, inner, childClip);
            for (int i = 0; i < m_children.GetSize(); ++i) {
                CControlUI* child = static_cast<CControlUI*>(m_children[i]);
                // Tested before visibility, so a hidden stopControl ends the painting too.
                if (child == stopControl)
                    return false;
                if (!child->IsVisible() || !::IntersectRect(&tmp, &area, &child->GetBounds()))
                    continue;
                if (child->IsFloat()) {
                    if (!::IntersectRect(&tmp, &m_itemRect, &child->GetBounds()))
                        continue;
                    // Floating children may lie over the inset and so need the wider clip. The
                    // narrow one is put back before the result is looked at, ready for the next
                    // child.
                    CPaintClip::SelectOuterRegion(hdc, childClip);
                    const bool go = child->Paint(hdc, area, stopControl);
                    CPaintClip::SelectInnerRegion(hdc, childClip);
                    if (!go)
                        return false;
                } else {
                    // A child scrolled out of the client area may still touch the area to paint,
                    // for instance under the inset, and is skipped here.
                    if (!::IntersectRect(&tmp, &client, &child->GetBounds()))
                        continue;
                    if (!child->Paint(hdc, area, stopControl))
                        return false;
                }
            }
        } else {
            // Only the border around the client area needs painting, so just the floating children
            // can be affected.
            for (int i = 0; i < m_children.GetSize(); ++i) {
                CControlUI* child = static_cast<CControlUI*>(m_children[i]);
                if (child == stopControl)
                    return false;
                if (!child->IsVisible() || !child->IsFloat())
                    continue;
                if (!::IntersectRect(&tmp, &area, &child->GetBounds()) ||
                    !::IntersectRect(&tmp, &m_itemRect, &child->GetBounds()))
                    continue;
                if (!child->Paint(hdc, area, stopControl))
                    return false;
            }
        }
    }

    // Bars are painted last, over any floating child that reaches them.
    CControlUI* bars[2] = {m_verticalScrollBar, m_horizontalScrollBar};
    for (CControlUI* bar : bars) {
        if (!bar)
            continue;
        if (bar == stopControl)
            return false;
        RECT tmp;
        if (bar->IsVisible() && ::IntersectRect(&tmp, &area, &bar->GetBounds())) {
            if (!bar->Paint(hdc, area, stopControl))
                return false;
        }
    }
    return true;
}

RECT CContainerUI::GetInset() const { return m_inset; }

void CContainerUI::SetInset(RECT inset)
{
    // SetBounds reads the inset when it places the children, so the new value shows only after a
    // layout.
    m_inset = inset;
    MarkLayoutDirty();
}

int CContainerUI::GetChildPadding() const { return m_childPadding; }

void CContainerUI::SetChildPadding(int padding)
{
    // A negative padding is stored as 0.
    m_childPadding = (std::max)(padding, 0);
    MarkLayoutDirty();
}

UINT CContainerUI::GetChildAlign() const { return m_childAlign; }

void CContainerUI::SetChildAlign(UINT align)
{
    m_childAlign = align;
    MarkLayoutDirty();
}

UINT CContainerUI::GetChildVAlign() const { return m_childVAlign; }

void CContainerUI::SetChildVAlign(UINT align)
{
    m_childVAlign = align;
    MarkLayoutDirty();
}

bool CContainerUI::OwnsChildren() const { return m_ownsChildren; }
// Read at the time of removal: it decides whether RemoveChild, RemoveAllChildren and the
// destructor delete children.
void CContainerUI::SetOwnsChildren(bool owns) { m_ownsChildren = owns; }

bool CContainerUI::DefersChildDeletion() const { return m_defersChildDeletion; }
// Takes effect only while a manager is attached, because the manager holds the queue.
void CContainerUI::SetDefersChildDeletion(bool defers) { m_defersChildDeletion = defers; }

bool CContainerUI::IsMouseChildEnabled() const { return m_mouseChildEnabled; }
void CContainerUI::SetMouseChildEnabled(bool enabled) { m_mouseChildEnabled = enabled; }

// The index is forced into the list's range first, and -1 means that no child fits. A child fits
// when it is a list item, visible and enabled.
int CContainerUI::FindSelectableChild(int index, bool forward) const
{
    const int count = m_children.GetSize();
    if (count == 0)
        return -1;
    const int start = (std::min)((std::max)(index, 0), count - 1);
    auto selectable = [this](int i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        return child->QueryInterfaceByName(L"IListItem") != nullptr && child->IsVisible() && child->IsEnabled();
    };
    if (forward) {
        for (int i = start; i < count; ++i)
            if (selectable(i))
                return i;
        return -1;
    }
    for (int i = start; i >= 0; --i)
        if (selectable(i))
            return i;
    // A backward search that finds nothing starts again forwards from 0. With only child 3
    // selectable, going back from 1 returns 3. The forward search has no such second try, so this
    // calls itself just once.
    return FindSelectableChild(0, true);
}

CControlUI* CContainerUI::FindChildByName(LPCWSTR name) const
{
    // Names are looked up through the manager, so a container that is not attached finds nothing.
    if (!m_manager)
        return nullptr;
    return m_manager->FindNamedControlBelow(const_cast<CContainerUI*>(this), name);
}

}  // namespace SkinUI
