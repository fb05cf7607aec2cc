#pragma once
#include "ui_framework/controls/ActiveXCom.h"

namespace SkinUI {

// Enumerates the container's one object (IOleContainer::EnumObjects). Made
// with one reference for the caller; holds one on the object; deletes itself
// at zero.
class CActiveXEnum final : public IEnumUnknown {
public:
    explicit CActiveXEnum(IUnknown* object);
    CActiveXEnum(const CActiveXEnum&) = delete;
    CActiveXEnum& operator=(const CActiveXEnum&) = delete;

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    STDMETHOD(Next)(ULONG count, IUnknown** items, ULONG* fetched) override;
    STDMETHOD(Skip)(ULONG count) override;
    STDMETHOD(Reset)() override;
    STDMETHOD(Clone)(IEnumUnknown** out) override;

private:
    ~CActiveXEnum();

    LONG m_position = 0;
    LONG m_refs = 1;
    IUnknown* m_object;  // one reference (may be null: nothing to hand out)
};

}  // namespace SkinUI
