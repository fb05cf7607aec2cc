// CDelegateBase: identity and dispatch of one delegate. Owned by the event source
// (CDelegateChain) that cloned it; called on whatever thread fires the source.
#include "ui_framework/core/CDelegateBase.h"

#include <cstring>

CDelegateBase::CDelegateBase(void* object, const void* function, size_t functionSize)
    : m_object(object), m_functionSize(functionSize < kMaxFunctionBytes ? functionSize : kMaxFunctionBytes)
{
    memset(m_function, 0, sizeof(m_function));
    memcpy(m_function, function, m_functionSize);
}

CDelegateBase::CDelegateBase(const CDelegateBase& src)
    : m_object(src.m_object), m_functionSize(src.m_functionSize)
{
    memcpy(m_function, src.m_function, sizeof(m_function));
}

CDelegateBase::~CDelegateBase() = default;

bool CDelegateBase::Equals(const CDelegateBase& other) const
{
    return m_object == other.m_object && m_functionSize == other.m_functionSize &&
           memcmp(m_function, other.m_function, m_functionSize) == 0;
}
