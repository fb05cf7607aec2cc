#pragma once
#include "ui_framework/core/CUiString.h"

// Chained hash map from case-sensitive wide keys to untyped pointers. The map
// never frees what its values point to. Not thread-safe: UI thread only.
class CUiStringMap {
public:
    explicit CUiStringMap(int buckets = 83);
    ~CUiStringMap();
    CUiStringMap(const CUiStringMap&) = delete;
    CUiStringMap& operator=(const CUiStringMap&) = delete;

    static unsigned int HashKey(const wchar_t* key);

    void Resize(int buckets = 83);
    void* Find(const wchar_t* key, bool moveToFront = true) const;
    bool Insert(const wchar_t* key, void* value);
    void* Set(const wchar_t* key, void* value);
    bool Remove(const wchar_t* key);
    void RemoveAll();
    int GetSize() const { return m_nCount; }
    int GetBucketCount() const { return m_nBuckets; }
    const wchar_t* GetAt(int index) const;
    const wchar_t* operator[](int index) const { return GetAt(index); }

private:
    struct Node {
        CUiString key;
        void* value;
        Node* prev;
        Node* next;
    };
    void FreeNodes();

    Node** m_aT;
    int m_nBuckets;
    int m_nCount;
};
