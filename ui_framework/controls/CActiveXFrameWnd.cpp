// CActiveXFrameWnd: the in-place frame a hosted control gets from its site's
// GetWindowContext. It lives as long as the control keeps a reference and
// deletes itself at zero; it reaches its host only through the site's link,
// which the site clears when the host goes. UI thread only.
#include "ui_framework/controls/CActiveXFrameWnd.h"

#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

CActiveXFrameWnd::CActiveXFrameWnd(std::shared_ptr<ActiveXFrameLink> link)
    : m_link(link ? std::move(link) : std::make_shared<ActiveXFrameLink>())
{
}

CActiveXFrameWnd::~CActiveXFrameWnd()
{
    if (m_activeObject)
        m_activeObject->Release();
}

STDMETHODIMP CActiveXFrameWnd::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
        iid == IID_IOleInPlaceFrame) {
        *out = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXFrameWnd::AddRef() { return static_cast<ULONG>(++m_refs); }

STDMETHODIMP_(ULONG) CActiveXFrameWnd::Release()
{
    const LONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

STDMETHODIMP CActiveXFrameWnd::GetWindow(HWND* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CActiveXUI* owner = m_link->owner;  // null once the host is gone
    if (!owner || !owner->GetManager())
        return E_UNEXPECTED;
    *out = owner->GetManager()->GetHostWindow();
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::ContextSensitiveHelp(BOOL) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::GetBorder(LPRECT) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP CActiveXFrameWnd::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }

STDMETHODIMP CActiveXFrameWnd::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR)
{
    if (object)
        object->AddRef();
    if (m_activeObject)
        m_activeObject->Release();
    m_activeObject = object;
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::RemoveMenus(HMENU) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::EnableModeless(BOOL) { return S_OK; }
STDMETHODIMP CActiveXFrameWnd::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

}  // namespace SkinUI
