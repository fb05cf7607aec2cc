// CActiveXEnum: the enumerator of a hosted control's container, which holds
// exactly one object. Reference counted; deletes itself at zero.
#include "ui_framework/controls/CActiveXEnum.h"

namespace SkinUI {

CActiveXEnum::CActiveXEnum(IUnknown* object) : m_object(object)
{
    if (m_object)
        m_object->AddRef();
}

CActiveXEnum::~CActiveXEnum()
{
    if (m_object)
        m_object->Release();
}

STDMETHODIMP CActiveXEnum::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IEnumUnknown) {
        *out = static_cast<IEnumUnknown*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXEnum::AddRef() { return static_cast<ULONG>(++m_refs); }

STDMETHODIMP_(ULONG) CActiveXEnum::Release()
{
    const LONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// The one object is handed out once until Reset. A caller asking for one
// item may pass no fetched-count pointer (COM allows it), so it is written
// only when given; asking for more than there are answers S_FALSE.
STDMETHODIMP CActiveXEnum::Next(ULONG count, IUnknown** items, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    if (!items)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    if (!fetched && count != 1)
        return E_INVALIDARG;
    ++m_position;
    if (m_position > 1 || !m_object)
        return S_FALSE;
    items[0] = m_object;
    m_object->AddRef();
    if (fetched)
        *fetched = 1;
    return count == 1 ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXEnum::Skip(ULONG count)
{
    m_position += static_cast<LONG>(count);
    return S_OK;
}

STDMETHODIMP CActiveXEnum::Reset()
{
    m_position = 0;
    return S_OK;
}

STDMETHODIMP CActiveXEnum::Clone(IEnumUnknown** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

}  // namespace SkinUI
