// CUiValArray: the UI framework's array of plain elements. Owned by its holder;
// UI thread only (the shadow registry of the window base is one).
#include "ui_framework/core/CUiValArray.h"

#include <cstdlib>
#include <cstring>

// Stores fixed-size elements back to back in one malloc block and copies them as raw bytes, so
// they must be types that can be moved without constructors or destructors. Add grows the block,
// Remove closes gaps, and GetAt returns an address inside it, which a later Add may invalidate by
// moving the block.
CUiValArray::CUiValArray(int elementSize, int preallocate)
    : m_pVoid(nullptr), m_iElementSize(elementSize > 0 ? elementSize : 1), m_nCount(0), m_nAllocated(0)
{
    if (preallocate > 0)
        m_pVoid = static_cast<unsigned char*>(malloc(static_cast<size_t>(preallocate) * m_iElementSize));
    m_nAllocated = m_pVoid ? preallocate : 0;
}

CUiValArray::~CUiValArray()
{
    free(m_pVoid);
}

void CUiValArray::Empty()
{
    m_nCount = 0;  // the buffer is kept for the next elements
}

bool CUiValArray::Add(const void* element)
{
    ++m_nCount;
    // Grows once the raised count reaches the capacity, which keeps a slot spare: from empty, the
    // first Add allocates 11 slots and the eleventh doubles them to 22.
    if (m_nCount >= m_nAllocated) {
        int capacity = m_nAllocated > 0 ? m_nAllocated * 2 : 11;
        unsigned char* buffer =
            static_cast<unsigned char*>(realloc(m_pVoid, static_cast<size_t>(capacity) * m_iElementSize));
        if (buffer == nullptr) {
            // A failed realloc leaves the old block intact, so restoring the count is enough.
            --m_nCount;
            return false;
        }
        m_pVoid = buffer;
        m_nAllocated = capacity;
    }
    memcpy(m_pVoid + static_cast<size_t>(m_nCount - 1) * m_iElementSize, element, m_iElementSize);
    return true;
}

bool CUiValArray::Remove(int index, int count)
{
    if (index < 0 || count < 1 || index + count > m_nCount)
        return false;
    // With 5 elements, Remove(1, 2) gives a tail of 2: elements 3 and 4 move to 1 and 2.
    int tail = m_nCount - index - count;
    if (tail > 0) {
        memmove(m_pVoid + static_cast<size_t>(index) * m_iElementSize,
                m_pVoid + static_cast<size_t>(index + count) * m_iElementSize,
                static_cast<size_t>(tail) * m_iElementSize);
    }
    m_nCount -= count;
    return true;
}

void* CUiValArray::GetAt(int index) const
{
    // The caller must keep the index from 0 to below the element count.
    return m_pVoid + static_cast<size_t>(index) * m_iElementSize;
}
