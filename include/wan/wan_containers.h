// CArray and CStringArray: the growable arrays that the library's interface hands to its callers.
//
// The layout is the same for every element type and has no virtual table: a pointer to the elements,
// then the count, the capacity and the growth step, each pointer-sized. Elements are constructed and
// destroyed in place, so they may own resources (strings, for instance); a new element is
// value-initialised, which leaves a plain record zeroed.
//
// An index outside the array throws std::out_of_range from GetAt, ElementAt and operator[]: that is a
// fault of the calling code, and it must not read or write beside the elements.
#pragma once

#include <wan/wan_string.h>

#include <basetsd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

template <typename TYPE, typename ARG_TYPE = const TYPE&> class CArray
{
public:
    CArray() noexcept = default;
    CArray(const CArray& src) { Copy(src); }
    CArray(CArray&& src) noexcept { Swap(src); }
    CArray& operator=(const CArray& src)
    {
        if (this != &src)
            Copy(src);
        return *this;
    }
    CArray& operator=(CArray&& src) noexcept
    {
        CArray moved(std::move(src));
        Swap(moved);
        return *this;
    }
    ~CArray() { RemoveAll(); }

    INT_PTR GetSize() const noexcept { return m_nSize; }
    INT_PTR GetCount() const noexcept { return m_nSize; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }
    INT_PTR GetUpperBound() const noexcept { return m_nSize - 1; }

    // New elements are value-initialised; a growth step of -1 keeps the current one, 0 picks one.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize < 0)
            nNewSize = 0;
        if (nNewSize < m_nSize)
        {
            std::destroy(m_pData + nNewSize, m_pData + m_nSize);
            m_nSize = nNewSize;
            return;
        }
        Grow(nNewSize);
        std::uninitialized_value_construct(m_pData + m_nSize, m_pData + nNewSize);
        m_nSize = nNewSize;
    }

    void RemoveAll() noexcept
    {
        std::destroy(m_pData, m_pData + m_nSize);
        ::operator delete(m_pData, std::align_val_t(alignof(TYPE)));
        m_pData = nullptr;
        m_nSize = 0;
        m_nMaxSize = 0;
    }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { GetAt(nIndex) = newElement; }

    const TYPE* GetData() const noexcept { return m_pData; }
    TYPE* GetData() noexcept { return m_pData; }

    INT_PTR Add(ARG_TYPE newElement)
    {
        const INT_PTR nIndex = m_nSize;
        InsertAt(nIndex, newElement);
        return nIndex;
    }

    // An index past the end grows the array with value-initialised elements up to it.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
            return;
        // The element may be one of ours, which the growth below would move.
        const TYPE value(newElement);
        if (nIndex >= m_nSize)
        {
            SetSize(nIndex + nCount);
            std::fill(m_pData + nIndex, m_pData + nIndex + nCount, value);
            return;
        }
        OpenGap(nIndex, nCount);
        std::uninitialized_fill(m_pData + nIndex, m_pData + nIndex + nCount, value);
        m_nSize += nCount;
    }

    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || pNewArray->m_nSize == 0 || nStartIndex < 0)
            return;
        if (pNewArray == this)
        {
            // Our own elements would move under the copy.
            const CArray copy(*this);
            InsertAt(nStartIndex, &copy);
            return;
        }
        const INT_PTR nCount = pNewArray->m_nSize;
        if (nStartIndex >= m_nSize)
            SetSize(nStartIndex);
        OpenGap(nStartIndex, nCount);
        std::uninitialized_copy(pNewArray->m_pData, pNewArray->m_pData + nCount, m_pData + nStartIndex);
        m_nSize += nCount;
    }

    // Indexes outside the array remove nothing; a count past the end stops at the end.
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nIndex >= m_nSize || nCount <= 0)
            return;
        nCount = std::min(nCount, m_nSize - nIndex);
        std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
        std::destroy(m_pData + m_nSize - nCount, m_pData + m_nSize);
        m_nSize -= nCount;
    }

    INT_PTR Append(const CArray& src)
    {
        const INT_PTR nOldSize = m_nSize;
        InsertAt(m_nSize, &src);
        return nOldSize;
    }

    void Copy(const CArray& src)
    {
        if (this == &src)
            return;
        RemoveAll();
        Append(src);
    }

private:
    INT_PTR Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            throw std::out_of_range("CArray index outside the array");
        return nIndex;
    }

    // Makes room for nMinSize elements, moving the current ones into a larger block when needed.
    void Grow(INT_PTR nMinSize)
    {
        if (nMinSize <= m_nMaxSize)
            return;
        INT_PTR nGrowBy = m_nGrowBy;
        if (nGrowBy == 0)
            nGrowBy = std::clamp<INT_PTR>(m_nSize / 8, kMinAutoGrowth, kMaxAutoGrowth);
        const INT_PTR nNewMax = std::max(nMinSize, m_nMaxSize + nGrowBy);
        if (static_cast<std::size_t>(nNewMax) > SIZE_MAX / sizeof(TYPE))
            throw std::bad_alloc();
        TYPE* pNew = static_cast<TYPE*>(::operator new(static_cast<std::size_t>(nNewMax) * sizeof(TYPE),
                                                       std::align_val_t(alignof(TYPE))));
        std::uninitialized_move(m_pData, m_pData + m_nSize, pNew);
        std::destroy(m_pData, m_pData + m_nSize);
        ::operator delete(m_pData, std::align_val_t(alignof(TYPE)));
        m_pData = pNew;
        m_nMaxSize = nNewMax;
    }

    // Leaves nCount raw slots at nIndex (within the array); the caller constructs them and counts them.
    void OpenGap(INT_PTR nIndex, INT_PTR nCount)
    {
        Grow(m_nSize + nCount);
        TYPE* pEnd = m_pData + m_nSize;
        const INT_PTR nTail = m_nSize - nIndex;
        const INT_PTR nFresh = std::min(nCount, nTail);
        // The last elements move into raw memory beyond the end; the rest shift within the array.
        std::uninitialized_move(pEnd - nFresh, pEnd, pEnd + nCount - nFresh);
        std::move_backward(m_pData + nIndex, pEnd - nFresh, pEnd + nCount - nFresh);
        std::destroy(m_pData + nIndex, m_pData + nIndex + nFresh);
    }

    void Swap(CArray& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nMaxSize, other.m_nMaxSize);
        std::swap(m_nGrowBy, other.m_nGrowBy);
    }

    static constexpr INT_PTR kMinAutoGrowth = 4;
    static constexpr INT_PTR kMaxAutoGrowth = 1024;

    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = 0;
};

static_assert(sizeof(CArray<char>) == 4 * sizeof(void*), "an array is four pointer-sized fields");
static_assert(sizeof(CArray<CString>) == sizeof(CArray<char>), "the layout does not depend on the element");

// An array of 8-bit strings.
class CStringArray : public CArray<CString, const CString&>
{
public:
    using CArray::CArray;
};
