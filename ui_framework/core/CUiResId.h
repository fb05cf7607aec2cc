#pragma once
#include <windows.h>

// One word naming a resource: a wide name pointer, or a 16-bit id in
// integer-resource form (id in the low word, high word zero).
class CUiResId {
public:
    CUiResId(const wchar_t* name) : m_id(name) {}
    CUiResId(unsigned int id) : m_id(MAKEINTRESOURCEW(id)) {}

    bool IsNumber() const { return IS_INTRESOURCE(m_id); }
    unsigned int Number() const { return static_cast<unsigned int>(reinterpret_cast<ULONG_PTR>(m_id) & 0xFFFF); }
    operator const wchar_t*() const { return m_id; }

private:
    const wchar_t* m_id;
};
