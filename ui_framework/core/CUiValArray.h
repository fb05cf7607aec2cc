#pragma once

// Growable array of fixed-size elements copied byte for byte; it never runs
// constructors or destructors of its elements. Not thread-safe: UI thread only.
class CUiValArray {
public:
    explicit CUiValArray(int elementSize, int preallocate = 0);
    ~CUiValArray();
    CUiValArray(const CUiValArray&) = delete;
    CUiValArray& operator=(const CUiValArray&) = delete;

    void Empty();
    bool IsEmpty() const { return m_nCount == 0; }
    bool Add(const void* element);
    bool Remove(int index, int count = 1);
    int GetSize() const { return m_nCount; }
    int GetCapacity() const { return m_nAllocated; }
    int GetElementSize() const { return m_iElementSize; }
    void* GetData() { return m_pVoid; }

    void* GetAt(int index) const;
    void* operator[](int index) const { return GetAt(index); }

private:
    unsigned char* m_pVoid;
    int m_iElementSize;
    int m_nCount;
    int m_nAllocated;
};
