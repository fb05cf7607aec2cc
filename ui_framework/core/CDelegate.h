/*
 * Adds the typed half of a delegate: the base keeps the target and the function's bytes for
 * comparison, while this template keeps the callable pointer and makes the call.
 */
#pragma once
#include "ui_framework/core/CDelegateBase.h"

// Delegate calling bool T::function(void*) on a target of class T.
template <class T>
class CDelegate : public CDelegateBase {
public:
    typedef bool (T::*Function)(void*);

    // The address of the parameter is enough here, as the base copies the bytes during
    // construction.
    CDelegate(T* object, Function function)
        : CDelegateBase(object, &function, sizeof(Function)), m_function(function) {}
    CDelegate(const CDelegate& src) : CDelegateBase(src), m_function(src.m_function) {}

    CDelegateBase* Clone() const override { return new CDelegate(*this); }
    bool Call(void* argument) override
    {
        T* object = static_cast<T*>(GetObject());
        return (object->*m_function)(argument);
    }

private:
    Function m_function;
};

// Factory: chain.Add(MakeDelegate(this, &MyWindow::OnEvent));
template <class T>
CDelegate<T> MakeDelegate(T* object, bool (T::*function)(void*))
{
    return CDelegate<T>(object, function);
}
