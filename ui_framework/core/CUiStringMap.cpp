// CUiStringMap: the UI framework's string-keyed map (resource tables, named
// controls, options). Owned by its holder; values are borrowed. UI thread only.
#include "ui_framework/core/CUiStringMap.h"

#include <cwchar>

// Keeps entries in an array of bucket chains: the key's hash modulo the bucket count picks a
// chain, whose nodes are then compared by exact text. New nodes go to the head, and Find by
// default moves a hit there too, so recently used keys are reached sooner; this relinks nodes even
// though Find is const. Nodes hold their own copy of the key but only the pointer to the value. A
// map resized to zero buckets refuses inserts until it is resized again.
unsigned int CUiStringMap::HashKey(const wchar_t* key)
{
    unsigned int h = 0;
    size_t length = wcslen(key);
    // Runs from the last character to the first and wraps on overflow. For "ab" this is 98 * 33 +
    // 97 = 3331, which falls in slot 11 of 83.
    while (length-- > 0)
        h = h * 33u + static_cast<unsigned int>(key[length]);
    return h;
}

CUiStringMap::CUiStringMap(int buckets) : m_aT(nullptr), m_nBuckets(0), m_nCount(0)
{
    if (buckets < 16)
        buckets = 16;
    // The trailing parentheses set the chain heads to null, which the searches and FreeNodes rely
    // on.
    m_aT = new Node*[buckets]();
    m_nBuckets = buckets;
}

CUiStringMap::~CUiStringMap()
{
    FreeNodes();
    delete[] m_aT;
}

void CUiStringMap::FreeNodes()
{
    for (int i = 0; i < m_nBuckets; ++i) {
        Node* node = m_aT[i];
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        m_aT[i] = nullptr;
    }
    m_nCount = 0;
}

void CUiStringMap::Resize(int buckets)
{
    // Entries are dropped, not rehashed. The nodes must go first, while m_aT and m_nBuckets still
    // describe the chains.
    FreeNodes();
    delete[] m_aT;
    m_aT = nullptr;
    m_nBuckets = 0;
    if (buckets > 0) {
        m_aT = new Node*[buckets]();
        m_nBuckets = buckets;
    }
}

void CUiStringMap::RemoveAll()
{
    // The bucket count is passed by value, so it survives Resize setting m_nBuckets to 0, and the
    // emptied map keeps its width.
    Resize(m_nBuckets);
}

void* CUiStringMap::Find(const wchar_t* key, bool moveToFront) const
{
    if (m_nBuckets == 0 || m_nCount == 0 || key == nullptr)
        return nullptr;
    unsigned int slot = HashKey(key) % static_cast<unsigned int>(m_nBuckets);
    for (Node* node = m_aT[slot]; node; node = node->next) {
        if (node->key == key) {
            // A node already at the head is left alone; relinking it would make it point to
            // itself.
            if (moveToFront && node != m_aT[slot]) {
                if (node->prev)
                    node->prev->next = node->next;
                if (node->next)
                    node->next->prev = node->prev;
                node->prev = nullptr;
                node->next = m_aT[slot];
                m_aT[slot]->prev = node;
                m_aT[slot] = node;
            }
            return node->value;
        }
    }
    return nullptr;
}

bool CUiStringMap::Insert(const wchar_t* key, void* value)
{
    if (m_nBuckets == 0 || key == nullptr)
        return false;
    unsigned int slot = HashKey(key) % static_cast<unsigned int>(m_nBuckets);
    // A present key with a null value must still count as present.
    for (Node* node = m_aT[slot]; node; node = node->next) {
        if (node->key == key) {
            // Called only to move the present key to the front; its stored value is not changed.
            Find(key);
            return false;
        }
    }
    Node* node = new Node;
    node->key = key;
    node->value = value;
    node->prev = nullptr;
    node->next = m_aT[slot];
    if (node->next)
        node->next->prev = node;
    m_aT[slot] = node;
    ++m_nCount;
    return true;
}

void* CUiStringMap::Set(const wchar_t* key, void* value)
{
    if (key == nullptr)
        return nullptr;
    if (m_nCount > 0 && m_nBuckets > 0) {
        unsigned int slot = HashKey(key) % static_cast<unsigned int>(m_nBuckets);
        for (Node* node = m_aT[slot]; node; node = node->next) {
            if (node->key == key) {
                // Replacing a value leaves the chain order as it was. A null result can mean a new
                // key or an old value that was null.
                void* old = node->value;
                node->value = value;
                return old;
            }
        }
    }
    Insert(key, value);
    return nullptr;
}

bool CUiStringMap::Remove(const wchar_t* key)
{
    if (m_nBuckets == 0 || m_nCount == 0 || key == nullptr)
        return false;
    unsigned int slot = HashKey(key) % static_cast<unsigned int>(m_nBuckets);
    for (Node* node = m_aT[slot]; node; node = node->next) {
        if (node->key == key) {
            // Without a predecessor the node is the chain's head, so the bucket itself must be
            // redirected.
            if (node->prev)
                node->prev->next = node->next;
            else
                m_aT[slot] = node->next;
            if (node->next)
                node->next->prev = node->prev;
            delete node;
            --m_nCount;
            return true;
        }
    }
    return false;
}

const wchar_t* CUiStringMap::GetAt(int index) const
{
    if (index < 0 || m_nBuckets == 0)
        return nullptr;
    int seen = 0;
    // Counts from the last bucket down, so an index follows chain order, not insertion order. A
    // Find that moves a node, an Insert or a Remove can change which key an index names.
    for (int slot = m_nBuckets - 1; slot >= 0; --slot) {
        for (Node* node = m_aT[slot]; node; node = node->next) {
            if (seen == index)
                return node->key.GetData();
            ++seen;
        }
    }
    return nullptr;
}
