// CDelegateChain: event source of controls, services and the meeting wrapper.
// Owns its delegate clones; fired on the firer's thread without a lock.
#include "ui_framework/core/CDelegateChain.h"

CDelegateChain::~CDelegateChain()
{
    for (int i = 0; i < m_delegates.GetSize(); ++i)
        delete static_cast<CDelegateBase*>(m_delegates[i]);
    m_delegates.Empty();
}

void CDelegateChain::Add(const CDelegateBase& delegate)
{
    for (int i = 0; i < m_delegates.GetSize(); ++i) {
        CDelegateBase* existing = static_cast<CDelegateBase*>(m_delegates[i]);
        if (existing && existing->Equals(delegate))
            return;
    }
    CDelegateBase* clone = delegate.Clone();
    if (!m_delegates.Add(clone))
        delete clone;
}

void CDelegateChain::Remove(const CDelegateBase& delegate)
{
    for (int i = 0; i < m_delegates.GetSize(); ++i) {
        CDelegateBase* existing = static_cast<CDelegateBase*>(m_delegates[i]);
        if (existing && existing->Equals(delegate)) {
            delete existing;
            m_delegates.Remove(i);
            return;
        }
    }
}

bool CDelegateChain::Fire(void* argument)
{
    for (int i = 0; i < m_delegates.GetSize(); ++i) {
        CDelegateBase* delegate = static_cast<CDelegateBase*>(m_delegates[i]);
        if (delegate == nullptr)
            continue;
        if (!delegate->Call(argument))
            return false;
    }
    return true;
}
