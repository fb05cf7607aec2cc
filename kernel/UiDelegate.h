#pragma once
// Receiving a service event on the UI thread, whichever thread fires it.
//
// Services fire some events on pool workers (each service header says which). A window
// must not be touched there, so it subscribes through a UI delegate:
//
//   class LoginUI : ... {
//       bool OnZoomKey(void* info);  // UI thread; info: a nlohmann::json* copy, or null
//       UiLifetime m_lifetime;       // last member: ends first when the window goes
//   };
//   room->zoomKeyResultEvent += MakeUiDelegate<nlohmann::json>(this, &LoginUI::OnZoomKey, m_lifetime);
//   ...
//   room->zoomKeyResultEvent -= MakeDelegate(this, &LoginUI::OnZoomKey);  // when the window goes
//
// Fired on the UI thread, the delegate calls the member function at once (the chain
// sees its result). Fired on any other thread, it copies the payload, hands the copy
// to the UI thread through the kernel (IKernel::Invoke with toUiThread true) and lets
// the chain go on; on the UI thread the member function then gets the copy, unless the
// subscriber's UiLifetime has ended meanwhile. Either way the subscriber runs only on
// the UI thread and never sees a payload that died with the firing.
//
// Payload is the type the event's argument points to; when a copy must be made from
// another type (a map of pointers, say), name that as Source: Payload is then built
// with Payload(const Source&). Use void for events that always pass null.
#include <windows.h>

#include <memory>
#include <type_traits>

#include "kernel/CKernel.h"
#include "ui_framework/core/CDelegateBase.h"

// The life of a subscriber as its queued deliveries see it. Owned by the subscriber
// and destroyed with it, on the UI thread.
class UiLifetime {
public:
    UiLifetime() : m_token(std::make_shared<char>(0)) {}
    UiLifetime(const UiLifetime&) = delete;
    UiLifetime& operator=(const UiLifetime&) = delete;
    std::weak_ptr<char> Watch() const { return m_token; }

private:
    std::shared_ptr<char> m_token;
};

template <class T, class Payload, class Source = Payload>
class CUiDelegate : public CDelegateBase {
public:
    typedef bool (T::*Function)(void*);

    CUiDelegate(T* object, Function function, const UiLifetime& lifetime, IKernel* kernel, unsigned long uiThread)
        : CDelegateBase(object, &function, sizeof(Function)), m_function(function), m_alive(lifetime.Watch()),
          m_kernel(kernel), m_uiThread(uiThread)
    {
    }
    CUiDelegate(const CUiDelegate& src)
        : CDelegateBase(src), m_function(src.m_function), m_alive(src.m_alive), m_kernel(src.m_kernel),
          m_uiThread(src.m_uiThread)
    {
    }

    CDelegateBase* Clone() const override { return new CUiDelegate(*this); }

    bool Call(void* argument) override
    {
        T* object = static_cast<T*>(GetObject());
        if (GetCurrentThreadId() == m_uiThread)
            return m_alive.expired() ? true : CallNow(object, argument);
        std::shared_ptr<StoredPayload> copy = CopyOf(argument);
        const Function function = m_function;
        const std::weak_ptr<char> alive = m_alive;
        // Hop to the UI thread; the worker never touches the subscriber.
        m_kernel->Invoke([object, function, alive, copy]() {
            if (!alive.expired())
                (object->*function)(copy.get());
        }, true);
        return true;
    }

private:
    typedef typename std::conditional<std::is_void<Payload>::value, char, Payload>::type StoredPayload;

    static std::shared_ptr<StoredPayload> CopyOf(void* argument)
    {
        if constexpr (std::is_void<Payload>::value) {
            (void)argument;
            return nullptr;
        } else {
            if (!argument)
                return nullptr;
            return std::make_shared<Payload>(*static_cast<const Source*>(argument));
        }
    }

    bool CallNow(T* object, void* argument)
    {
        if constexpr (std::is_void<Payload>::value || std::is_same<Payload, Source>::value) {
            return (object->*m_function)(argument);
        } else {
            if (!argument)
                return (object->*m_function)(nullptr);
            Payload copy(*static_cast<const Source*>(argument));
            return (object->*m_function)(&copy);
        }
    }

    Function m_function;
    std::weak_ptr<char> m_alive;
    IKernel* m_kernel;
    unsigned long m_uiThread;
};

// Factory, called on the UI thread (the kernel must exist):
//   chain += MakeUiDelegate<Payload>(this, &Window::OnEvent, m_lifetime);
template <class Payload, class Source = Payload, class T>
CUiDelegate<T, Payload, Source> MakeUiDelegate(T* object, bool (T::*function)(void*), const UiLifetime& lifetime)
{
    CKernel* kernel = static_cast<CKernel*>(CKernel::instance());
    return CUiDelegate<T, Payload, Source>(object, function, lifetime, kernel, kernel->UiThreadId());
}
