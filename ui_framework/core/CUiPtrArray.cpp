// CUiPtrArray: the UI framework's pointer array. Value type owned by its holder;
// the elements are borrowed. UI thread only.
#include "ui_framework/core/CUiPtrArray.h"

#include <cstdlib>
#include <cstring>

CUiPtrArray::CUiPtrArray(int preallocate) : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(0)
{
    if (preallocate < 0)
        preallocate = 0;
    if (preallocate > 0)
        m_ppVoid = static_cast<void**>(malloc(preallocate * sizeof(void*)));
    // Without a buffer the capacity must stay 0, or Add would write through null.
    m_nAllocated = m_ppVoid ? preallocate : 0;
}

CUiPtrArray::CUiPtrArray(const CUiPtrArray& src) : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(0)
{
    for (int i = 0; i < src.GetSize(); ++i)
        Add(src.m_ppVoid[i]);
}

CUiPtrArray& CUiPtrArray::operator=(const CUiPtrArray& src)
{
    if (this != &src) {
        Empty();
        for (int i = 0; i < src.GetSize(); ++i)
            Add(src.m_ppVoid[i]);
    }
    return *this;
}

CUiPtrArray::~CUiPtrArray()
{
    free(m_ppVoid);
}

void CUiPtrArray::Empty()
{
    free(m_ppVoid);
    m_ppVoid = nullptr;
    m_nCount = 0;
    m_nAllocated = 0;
}

void CUiPtrArray::Resize(int size)
{
    Empty();
    if (size <= 0)
        return;
    m_ppVoid = static_cast<void**>(calloc(size, sizeof(void*)));
    if (m_ppVoid) {
        m_nCount = size;
        m_nAllocated = size;
    }
}

int CUiPtrArray::Find(void* p) const
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_ppVoid[i] == p)
            return i;
    }
    return -1;
}

// Raises the count by one and makes sure a slot is free behind it; on failure the
// count is put back and the array is unchanged.
bool CUiPtrArray::Grow()
{
    ++m_nCount;
    if (m_nCount >= m_nAllocated) {
        int capacity = m_nAllocated > 0 ? m_nAllocated * 2 : 11;
        void** buffer = static_cast<void**>(realloc(m_ppVoid, capacity * sizeof(void*)));
        if (buffer == nullptr) {
            --m_nCount;
            return false;
        }
        m_ppVoid = buffer;
        m_nAllocated = capacity;
    }
    return true;
}

bool CUiPtrArray::Add(void* p)
{
    if (!Grow())
        return false;
    m_ppVoid[m_nCount - 1] = p;
    return true;
}

bool CUiPtrArray::SetAt(int index, void* p)
{
    if (index < 0 || index >= m_nCount)
        return false;
    m_ppVoid[index] = p;
    return true;
}

bool CUiPtrArray::InsertAt(int index, void* p)
{
    if (index == m_nCount)
        return Add(p);
    if (index < 0 || index > m_nCount)
        return false;
    if (!Grow())
        return false;
    memmove(&m_ppVoid[index + 1], &m_ppVoid[index], (m_nCount - 1 - index) * sizeof(void*));
    m_ppVoid[index] = p;
    return true;
}

bool CUiPtrArray::Remove(int index, int count)
{
    if (index < 0 || count < 1 || index + count > m_nCount)
        return false;
    int tail = m_nCount - index - count;
    if (tail > 0)
        memmove(&m_ppVoid[index], &m_ppVoid[index + count], tail * sizeof(void*));
    m_nCount -= count;
    return true;
}

void* CUiPtrArray::GetAt(int index) const
{
    if (index < 0 || index >= m_nCount)
        return nullptr;
    return m_ppVoid[index];
}
