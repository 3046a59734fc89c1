// CList and CMap: the linked list and hash map that the library keeps inside itself.
//
// Both hand out a POSITION, an opaque handle of one element, for walking and for removal. A POSITION
// stays good until its own element is removed, so an element may be removed while walking once the walk
// has moved past it. A map walks its entries in the order they were added.
//
// Neither takes a lock; the owner guards them.
#pragma once

#include <wan/wan_containers.h>

#include <windows.h>

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

struct WAN_POSITION;
using POSITION = WAN_POSITION*;

// ---------------------------------------------------------------------------------------------------

template <typename TYPE, typename ARG_TYPE = const TYPE&> class CList
{
public:
    // The block size is accepted for the callers that name one; nodes are allocated one at a time.
    explicit CList(INT_PTR /*nBlockSize*/ = 10) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const noexcept { return m_nCount; }
    INT_PTR GetSize() const noexcept { return m_nCount; }
    bool IsEmpty() const noexcept { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pTail)->data; }

    POSITION AddHead(ARG_TYPE newElement) { return Link(new CNode{newElement}, nullptr, m_pHead); }
    POSITION AddTail(ARG_TYPE newElement) { return Link(new CNode{newElement}, m_pTail, nullptr); }

    TYPE RemoveHead()
    {
        CNode* pNode = NonEmpty(m_pHead);
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* pNode = NonEmpty(m_pTail);
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }

    void RemoveAll() noexcept
    {
        while (m_pHead)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const noexcept { return ToPosition(m_pHead); }
    POSITION GetTailPosition() const noexcept { return ToPosition(m_pTail); }

    // The element at rPosition; rPosition moves on to the next (or previous) one, null at the end.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* pNode = FromPosition(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* pNode = FromPosition(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* pNode = FromPosition(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }

    TYPE& GetAt(POSITION position) { return FromPosition(position)->data; }
    const TYPE& GetAt(POSITION position) const { return FromPosition(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { FromPosition(position)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(FromPosition(position)); }

    // A null position inserts at the head (before) or at the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* pNext = position ? FromPosition(position) : m_pHead;
        return Link(new CNode{newElement}, pNext ? pNext->pPrev : m_pTail, pNext);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* pPrev = position ? FromPosition(position) : m_pTail;
        return Link(new CNode{newElement}, pPrev, pPrev ? pPrev->pNext : m_pHead);
    }

    // The first element equal to searchValue after startAfter (from the head when null), or null.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* pNode = startAfter ? FromPosition(startAfter)->pNext : m_pHead;
        for (; pNode; pNode = pNode->pNext)
        {
            if (pNode->data == searchValue)
                return ToPosition(pNode);
        }
        return nullptr;
    }

    POSITION FindIndex(INT_PTR nIndex) const noexcept
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* pNode = m_pHead;
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return ToPosition(pNode);
    }

private:
    struct CNode
    {
        TYPE data;
        CNode* pPrev = nullptr;
        CNode* pNext = nullptr;
    };

    static POSITION ToPosition(CNode* pNode) noexcept { return reinterpret_cast<POSITION>(pNode); }
    static CNode* FromPosition(POSITION position)
    {
        if (!position)
            throw std::out_of_range("CList position is null");
        return reinterpret_cast<CNode*>(position);
    }
    static CNode* NonEmpty(CNode* pNode)
    {
        if (!pNode)
            throw std::out_of_range("CList is empty");
        return pNode;
    }

    POSITION Link(CNode* pNode, CNode* pPrev, CNode* pNext) noexcept
    {
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        (pPrev ? pPrev->pNext : m_pHead) = pNode;
        (pNext ? pNext->pPrev : m_pTail) = pNode;
        ++m_nCount;
        return ToPosition(pNode);
    }

    void Unlink(CNode* pNode) noexcept
    {
        (pNode->pPrev ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
        (pNode->pNext ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
        --m_nCount;
        delete pNode;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// ---------------------------------------------------------------------------------------------------

// Hash of a map key; strings hash their characters, integral and enumerated keys their value.
inline UINT HashKey(const char* psz) noexcept
{
    UINT nHash = 0;
    for (; psz && *psz; ++psz)
        nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*psz);
    return nHash;
}
inline UINT HashKey(const CString& key) noexcept
{
    return HashKey(key.GetString());
}
template <typename KEY>
requires std::is_integral_v<KEY> || std::is_enum_v<KEY> || std::is_pointer_v<KEY> UINT HashKey(KEY key)
noexcept
{
    UINT_PTR value;
    if constexpr (std::is_pointer_v<KEY>)
        value = reinterpret_cast<UINT_PTR>(key);
    else
        value = static_cast<UINT_PTR>(key);
    return static_cast<UINT>(value ^ (value >> 16));
}

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE> class CMap
{
public:
    // The block size is accepted for the callers that name one; entries are allocated one at a time.
    explicit CMap(INT_PTR /*nBlockSize*/ = 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const noexcept { return m_nCount; }
    INT_PTR GetSize() const noexcept { return m_nCount; }
    bool IsEmpty() const noexcept { return m_nCount == 0; }

    // Sets the number of buckets; the entries already held are spread over the new ones.
    void InitHashTable(UINT nHashSize, BOOL /*bAllocNow*/ = TRUE)
    {
        m_nHashTableSize = nHashSize > 0 ? nHashSize : kDefaultHashTableSize;
        m_buckets.assign(m_nHashTableSize, nullptr);
        for (CAssoc* pAssoc = m_pFirst; pAssoc; pAssoc = pAssoc->pNextInOrder)
            AddToBucket(pAssoc);
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* pAssoc = Find(key);
        if (!pAssoc)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    // The value of key, added value-initialised when the map lacks it.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* pAssoc = Find(key))
            return pAssoc->value;
        if (m_buckets.empty())
            InitHashTable(m_nHashTableSize);
        auto* pAssoc = new CAssoc{KEY(key), VALUE(), HashKey(key)};
        pAssoc->pPrevInOrder = m_pLast;
        (m_pLast ? m_pLast->pNextInOrder : m_pFirst) = pAssoc;
        m_pLast = pAssoc;
        AddToBucket(pAssoc);
        ++m_nCount;
        return pAssoc->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        CAssoc* pAssoc = Find(key);
        if (!pAssoc)
            return FALSE;
        CAssoc** ppLink = &m_buckets[pAssoc->nHash % m_nHashTableSize];
        while (*ppLink != pAssoc)
            ppLink = &(*ppLink)->pNextInBucket;
        *ppLink = pAssoc->pNextInBucket;
        (pAssoc->pPrevInOrder ? pAssoc->pPrevInOrder->pNextInOrder : m_pFirst) = pAssoc->pNextInOrder;
        (pAssoc->pNextInOrder ? pAssoc->pNextInOrder->pPrevInOrder : m_pLast) = pAssoc->pPrevInOrder;
        --m_nCount;
        delete pAssoc;
        return TRUE;
    }

    void RemoveAll() noexcept
    {
        while (m_pFirst)
        {
            CAssoc* pNext = m_pFirst->pNextInOrder;
            delete m_pFirst;
            m_pFirst = pNext;
        }
        m_pLast = nullptr;
        m_nCount = 0;
        m_buckets.clear();
    }

    POSITION GetStartPosition() const noexcept { return reinterpret_cast<POSITION>(m_pFirst); }

    // The entry at rNextPosition; rNextPosition moves on to the next entry, null after the last.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (!rNextPosition)
            throw std::out_of_range("CMap position is null");
        const CAssoc* pAssoc = reinterpret_cast<const CAssoc*>(rNextPosition);
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        rNextPosition = reinterpret_cast<POSITION>(pAssoc->pNextInOrder);
    }

private:
    struct CAssoc
    {
        KEY key;
        VALUE value;
        UINT nHash;
        CAssoc* pNextInBucket = nullptr;
        CAssoc* pPrevInOrder = nullptr;
        CAssoc* pNextInOrder = nullptr;
    };

    static constexpr UINT kDefaultHashTableSize = 17;

    CAssoc* Find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (CAssoc* pAssoc = m_buckets[HashKey(key) % m_nHashTableSize]; pAssoc;
             pAssoc = pAssoc->pNextInBucket)
        {
            if (pAssoc->key == key)
                return pAssoc;
        }
        return nullptr;
    }

    void AddToBucket(CAssoc* pAssoc) noexcept
    {
        CAssoc*& rHead = m_buckets[pAssoc->nHash % m_nHashTableSize];
        pAssoc->pNextInBucket = rHead;
        rHead = pAssoc;
    }

    std::vector<CAssoc*> m_buckets;
    UINT m_nHashTableSize = kDefaultHashTableSize;
    CAssoc* m_pFirst = nullptr;
    CAssoc* m_pLast = nullptr;
    INT_PTR m_nCount = 0;
};

// Text keys (case-sensitive) to untyped pointers, which the owner frees.
class CMapStringToPtr : public CMap<CString, const char*, void*, void*>
{
public:
    using CMap::CMap;
};
