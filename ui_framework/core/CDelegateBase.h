#pragma once
#include <cstddef>

// A target object bound to one of its member functions taking one untyped pointer
// and returning bool. Two delegates are equal when target and function are equal.
class CDelegateBase {
public:
    CDelegateBase(void* object, const void* function, size_t functionSize);
    CDelegateBase(const CDelegateBase& src);
    virtual ~CDelegateBase();
    CDelegateBase& operator=(const CDelegateBase&) = delete;

    virtual CDelegateBase* Clone() const = 0;
    virtual bool Call(void* argument) = 0;

    bool CallTarget(void* argument) { return Call(argument); }
    bool Equals(const CDelegateBase& other) const;
    bool operator==(const CDelegateBase& other) const { return Equals(other); }
    void* GetObject() const { return m_object; }

private:
    // A member-function pointer may be wider than a data pointer; its bytes are
    // kept whole so that equality never mixes up two functions.
    enum { kMaxFunctionBytes = 32 };
    void* m_object;
    unsigned char m_function[kMaxFunctionBytes];
    size_t m_functionSize;
};
