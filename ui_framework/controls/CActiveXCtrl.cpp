// CActiveXCtrl: the OLE site of one hosted control (client site, control
// site, object-with-site and container here; the in-place site in
// CActiveXCtrlInPlace.cpp). Reference counted: the owning CActiveXUI holds
// one reference, the hosted control the ones it takes. UI thread only.
#include "ui_framework/controls/CActiveXCtrl.h"

#include "ui_framework/controls/CActiveXEnum.h"
#include "ui_framework/controls/CActiveXFrameWnd.h"
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/controls/CActiveXWnd.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// Acts as the container side for one hosted control, answering its OLE calls and drawing its view
// on request. The owner makes the site and is reached through an uncounted back pointer, which
// DetachFromOwner clears; calls that need the owner check that pointer first. The view and
// in-place objects are counted references to the control and are dropped on detaching, while the
// site itself lives until its last reference is released. Frames handed to the control reach back
// through a shared link, whose owner is cleared together with the site's.
CActiveXCtrl::CActiveXCtrl(CActiveXUI* owner) : m_owner(owner) {}

// Runs from the last Release. After DetachFromOwner the view and in-place pointers are already
// null; the accelerator table and the object site are kept until here.
CActiveXCtrl::~CActiveXCtrl()
{
    DestroyControlWindow();
    // Frames share the link and may outlive the site, so its pointer is cleared rather than left
    // dangling.
    if (m_frameLink)
        m_frameLink->owner = nullptr;
    if (m_frameAccelerators)
        ::DestroyAcceleratorTable(m_frameAccelerators);
    if (m_objectSite)
        m_objectSite->Release();
    if (m_viewObject)
        m_viewObject->Release();
    if (m_inPlaceObject)
        m_inPlaceObject->Release();
}

// The window has to go first, while m_owner is still set, because destroying it also clears the
// owner's host window. m_owner is cleared last. The object site stays, as it does not depend on
// the owner.
void CActiveXCtrl::DetachFromOwner()
{
    DestroyControlWindow();
    m_inPlaceActive = false;
    m_captured = false;
    if (m_viewObject) {
        // The member is cleared before Release, so a call back into the site during the release
        // finds no view to draw.
        IViewObject* view = m_viewObject;
        m_viewObject = nullptr;
        view->Release();
    }
    if (m_inPlaceObject) {
        IOleInPlaceObject* object = m_inPlaceObject;
        m_inPlaceObject = nullptr;
        // The flag goes together with the pointer, because GetWindowlessObject relies on it for
        // its cast.
        m_inPlaceWindowless = false;
        object->Release();
    }
    // Frames the control still holds must not reach the host once it is gone.
    if (m_frameLink)
        m_frameLink->owner = nullptr;
    m_owner = nullptr;
}

IOleInPlaceObjectWindowless* CActiveXCtrl::GetWindowlessObject() const
{
    // The static_cast is valid only while the flag says the stored object has the windowless
    // interface.
    return m_inPlaceWindowless ? static_cast<IOleInPlaceObjectWindowless*>(m_inPlaceObject) : nullptr;
}

// ---- IUnknown -------------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The site inherits IUnknown through several bases, so one of them must answer for it every
    // time: COM compares IUnknown pointers to tell whether two interfaces belong to the same
    // object. The in-place interfaces extend one another, so a single pointer serves them all.
    if (iid == IID_IUnknown || iid == IID_IOleInPlaceSiteWindowless || iid == IID_IOleInPlaceSiteEx ||
        iid == IID_IOleInPlaceSite || iid == IID_IOleWindow)
        *out = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleControlSite)
        *out = static_cast<IOleControlSite*>(this);
    else if (iid == IID_IOleContainer)
        *out = static_cast<IOleContainer*>(this);
    else if (iid == IID_IObjectWithSite)
        *out = static_cast<IObjectWithSite*>(this);
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The count starts at 1, which is the creator's reference.
STDMETHODIMP_(ULONG) CActiveXCtrl::AddRef() { return static_cast<ULONG>(++m_refs); }

STDMETHODIMP_(ULONG) CActiveXCtrl::Release()
{
    // The count is copied first, because m_refs no longer exists after the delete.
    const LONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// ---- IObjectWithSite ----------------------------------------------------------

STDMETHODIMP CActiveXCtrl::SetSite(IUnknown* site)
{
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot destroy it in between. Null just clears the site.
    if (site)
        site->AddRef();
    if (m_objectSite)
        m_objectSite->Release();
    m_objectSite = site;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetSite(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_objectSite)
        return E_FAIL;
    return m_objectSite->QueryInterface(iid, out);
}

// ---- IOleClientSite -----------------------------------------------------------

STDMETHODIMP CActiveXCtrl::SaveObject() { return E_NOTIMPL; }

STDMETHODIMP CActiveXCtrl::GetMoniker(DWORD, DWORD, IMoniker** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::GetContainer(IOleContainer** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = E_NOTIMPL;
    // An object site that offers a container comes first; if there is none, or it fails or returns
    // null, the site answers as its own container. Either way the caller receives a counted
    // reference.
    if (m_objectSite)
        hr = m_objectSite->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(out));
    if (FAILED(hr) || !*out)
        hr = QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(out));
    return hr;
}

void CActiveXCtrl::DrawViewInto(HDC hdc, const RECT& bounds)
{
    if (!m_viewObject || !hdc)
        return;
    RECTL rc = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    // The -1 asks for the whole view rather than a part of it.
    m_viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &rc, &rc, nullptr, 0);
}

STDMETHODIMP CActiveXCtrl::ShowObject()
{
    if (!m_owner)
        return E_UNEXPECTED;
    HWND host = m_owner->m_hostWindow;
    HDC hdc = ::GetDC(host);
    if (!hdc)
        return E_FAIL;
    // A windowed control's own window starts at its origin.
    DrawViewInto(hdc, m_owner->ControlRect());
    ::ReleaseDC(host, hdc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnShowWindow(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CActiveXCtrl::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- IOleControlSite ------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::OnControlInfoChanged() { return S_OK; }
STDMETHODIMP CActiveXCtrl::LockInPlaceActive(BOOL) { return S_OK; }

STDMETHODIMP CActiveXCtrl::GetExtendedControl(IDispatch** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_owner || !m_owner->m_control)
        return E_UNEXPECTED;
    // Hands out the hosted control's own IDispatch, as the site adds no extended object around it.
    return m_owner->m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

STDMETHODIMP CActiveXCtrl::TransformCoords(POINTL*, POINTF*, DWORD) { return S_OK; }
// S_FALSE tells the control that the site did not use the key, so the control carries on with it.
STDMETHODIMP CActiveXCtrl::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }

STDMETHODIMP CActiveXCtrl::OnFocus(BOOL gotFocus)
{
    m_focused = (gotFocus == TRUE);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ShowPropertyFrame() { return E_NOTIMPL; }

// ---- IOleContainer ------------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The enumerator is built from the owner's control, so a detached site has nothing to list.
    if (!m_owner)
        return E_UNEXPECTED;
    *out = new CActiveXEnum(m_owner->m_control);  // the caller's reference
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::LockContainer(BOOL lock)
{
    // The lock is only recorded; it does not add a reference to keep the site alive.
    m_locked = (lock != FALSE);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) { return E_NOTIMPL; }

}  // namespace SkinUI
