#pragma once

// Growable array of untyped pointers. It never owns what the pointers point to.
// Not thread-safe: UI thread only.
class CUiPtrArray {
public:
    explicit CUiPtrArray(int preallocate = 0);
    CUiPtrArray(const CUiPtrArray& src);
    CUiPtrArray& operator=(const CUiPtrArray& src);
    ~CUiPtrArray();

    void Empty();
    void Resize(int size);
    bool IsEmpty() const { return m_nCount == 0; }
    int Find(void* p) const;
    bool Add(void* p);
    bool SetAt(int index, void* p);
    bool InsertAt(int index, void* p);
    bool Remove(int index, int count = 1);
    int GetSize() const { return m_nCount; }
    int GetCapacity() const { return m_nAllocated; }
    void** GetData() { return m_ppVoid; }

    void* GetAt(int index) const;
    void* operator[](int index) const { return m_ppVoid[index]; }

private:
    bool Grow();

    void** m_ppVoid;
    int m_nCount;
    int m_nAllocated;
};
