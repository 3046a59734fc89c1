// Storage, construction and editing of CString and CStringW. Formatting is in cstring_format.cpp.
#include <wan/wan_string.h>

#include "platform/string_convert.h"
#include "platform/string_format.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cwctype>
#include <new>
#include <string>
#include <string_view>

namespace
{
template <typename XCHAR> using Traits = std::char_traits<XCHAR>;

// Length of a zero-terminated text; null counts as empty.
template <typename XCHAR> int SafeLength(const XCHAR* psz) noexcept
{
    return psz ? static_cast<int>(Traits<XCHAR>::length(psz)) : 0;
}

template <typename XCHAR> bool InSet(XCHAR ch, const XCHAR* pszSet) noexcept
{
    return pszSet && ch != 0 && Traits<XCHAR>::find(pszSet, Traits<XCHAR>::length(pszSet), ch) != nullptr;
}

bool IsWhiteSpace(char ch) noexcept
{
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}
bool IsWhiteSpace(wchar_t ch) noexcept
{
    return std::iswspace(static_cast<wint_t>(ch)) != 0;
}

template <typename XCHAR> bool TrimWhiteSpace(XCHAR ch, const XCHAR*) noexcept
{
    return IsWhiteSpace(ch);
}
template <typename XCHAR> bool TrimInSet(XCHAR ch, const XCHAR* pszSet) noexcept
{
    return InSet(ch, pszSet);
}

// A double-byte code page puts trail bytes in the ASCII range; case mapping must step over them.
bool StartsDoubleByte(char ch) noexcept
{
    return ::IsDBCSLeadByte(static_cast<BYTE>(ch)) != FALSE;
}
bool StartsDoubleByte(wchar_t) noexcept
{
    return false;
}

template <typename XCHAR>
void MapAsciiCase(XCHAR* pch, int nLength, XCHAR first, XCHAR last, int shift) noexcept
{
    for (int i = 0; i < nLength; ++i)
    {
        if (StartsDoubleByte(pch[i]))
            ++i;
        else if (pch[i] >= first && pch[i] <= last)
            pch[i] = static_cast<XCHAR>(pch[i] + shift);
    }
}

int CompareNoCaseChars(const char* a, const char* b) noexcept
{
    return ::_stricmp(a, b);
}
int CompareNoCaseChars(const wchar_t* a, const wchar_t* b) noexcept
{
    return ::_wcsicmp(a, b);
}

// The longest text a block holds, so that its size in bytes never overflows.
constexpr int kMaxCapacity = INT_MAX / 4;

int CheckedLength(std::size_t length)
{
    if (length > static_cast<std::size_t>(kMaxCapacity))
        throw std::bad_alloc();
    return static_cast<int>(length);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Storage

namespace
{
// The shared empty string: a header of zeros followed by the terminator, in read-only memory so that a
// stray write faults at once.
template <typename XCHAR> struct EMPTY_BLOCK
{
    int nDataLength;
    int nAllocLength;
    XCHAR chTerminator;
};
constexpr EMPTY_BLOCK<char> kEmptyA{0, 0, 0};
constexpr EMPTY_BLOCK<wchar_t> kEmptyW{0, 0, 0};
static_assert(offsetof(EMPTY_BLOCK<char>, chTerminator) == 2 * sizeof(int));
static_assert(offsetof(EMPTY_BLOCK<wchar_t>, chTerminator) == 2 * sizeof(int));

template <typename XCHAR> XCHAR* SharedEmpty() noexcept
{
    if constexpr (std::same_as<XCHAR, char>)
        return const_cast<char*>(&kEmptyA.chTerminator);
    else
        return const_cast<wchar_t*>(&kEmptyW.chTerminator);
}
} // namespace

template <typename XCHAR> bool CStringT<XCHAR>::IsShared() const noexcept
{
    static_assert(sizeof(CStringData) == offsetof(EMPTY_BLOCK<XCHAR>, chTerminator),
                  "the empty block is a block");
    return m_pszData == SharedEmpty<XCHAR>();
}

// Makes the block private and at least nCapacity characters large, keeping the text.
template <typename XCHAR> void CStringT<XCHAR>::Reserve(int nCapacity)
{
    if (nCapacity > kMaxCapacity)
        throw std::bad_alloc();
    if (!IsShared() && GetHeader()->nAllocLength >= nCapacity)
        return;
    const int nOldLength = GetLength();
    int nNewCapacity = nCapacity;
    if (!IsShared())
        nNewCapacity = std::max(nCapacity, std::min(kMaxCapacity, nOldLength + nOldLength / 2));
    void* pBlock =
        ::operator new(sizeof(CStringData) + (static_cast<std::size_t>(nNewCapacity) + 1) * sizeof(XCHAR));
    auto* pHeader = static_cast<CStringData*>(pBlock);
    pHeader->nDataLength = nOldLength;
    pHeader->nAllocLength = nNewCapacity;
    auto* pszNew = reinterpret_cast<XCHAR*>(pHeader + 1);
    Traits<XCHAR>::copy(pszNew, m_pszData, static_cast<std::size_t>(nOldLength) + 1);
    if (!IsShared())
        ::operator delete(GetHeader());
    m_pszData = pszNew;
}

template <typename XCHAR> void CStringT<XCHAR>::SetLength(int nLength) noexcept
{
    if (IsShared())
        return;
    GetHeader()->nDataLength = nLength;
    m_pszData[nLength] = 0;
}

template <typename XCHAR> void CStringT<XCHAR>::AssignChars(PCXSTR pch, int nLength)
{
    if (!pch || nLength <= 0)
    {
        Empty();
        return;
    }
    // A source inside this string's own block already fits it.
    if (!IsShared() && pch >= m_pszData && pch <= m_pszData + GetLength())
    {
        Traits<XCHAR>::move(m_pszData, pch, static_cast<std::size_t>(nLength));
        SetLength(nLength);
        return;
    }
    Reserve(nLength);
    Traits<XCHAR>::copy(m_pszData, pch, static_cast<std::size_t>(nLength));
    SetLength(nLength);
}

template <typename XCHAR> void CStringT<XCHAR>::AppendChars(PCXSTR pch, int nLength)
{
    if (!pch || nLength <= 0)
        return;
    const int nOldLength = GetLength();
    if (nLength > kMaxCapacity - nOldLength)
        throw std::bad_alloc();
    // Growing may move the block that the source lies in.
    const bool bInside = !IsShared() && pch >= m_pszData && pch <= m_pszData + nOldLength;
    const std::ptrdiff_t offset = bInside ? pch - m_pszData : 0;
    Reserve(nOldLength + nLength);
    if (bInside)
        pch = m_pszData + offset;
    Traits<XCHAR>::move(m_pszData + nOldLength, pch, static_cast<std::size_t>(nLength));
    SetLength(nOldLength + nLength);
}

template <typename XCHAR> void CStringT<XCHAR>::AssignOther(PCYSTR pch, int nLength)
{
    if (!pch || nLength <= 0)
    {
        Empty();
        return;
    }
    const auto converted =
        ToOtherWidth(std::basic_string_view<YCHAR>(pch, static_cast<std::size_t>(nLength)));
    AssignChars(converted.data(), CheckedLength(converted.size()));
}

// Replaces nRemove characters at iIndex (both already within the text) by nInsert characters of pch.
template <typename XCHAR> void CStringT<XCHAR>::ReplaceRange(int iIndex, int nRemove, PCXSTR pch, int nInsert)
{
    const int nOldLength = GetLength();
    if (nInsert > kMaxCapacity - (nOldLength - nRemove))
        throw std::bad_alloc();
    // The inserted text may come from this string; take a copy before moving the tail.
    const std::basic_string<XCHAR> insert(pch, static_cast<std::size_t>(nInsert));
    const int nNewLength = nOldLength - nRemove + nInsert;
    Reserve(nNewLength);
    Traits<XCHAR>::move(m_pszData + iIndex + nInsert, m_pszData + iIndex + nRemove,
                        static_cast<std::size_t>(nOldLength - iIndex - nRemove));
    Traits<XCHAR>::copy(m_pszData + iIndex, insert.data(), insert.size());
    SetLength(nNewLength);
}

// ---------------------------------------------------------------------------------------------------
// Construction and assignment

template <typename XCHAR> CStringT<XCHAR>::CStringT() noexcept : m_pszData(SharedEmpty<XCHAR>()) {}

template <typename XCHAR> CStringT<XCHAR>::CStringT(std::nullptr_t) noexcept : CStringT() {}

template <typename XCHAR> CStringT<XCHAR>::CStringT(const CStringT& src) : CStringT()
{
    AssignChars(src.m_pszData, src.GetLength());
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(CStringT&& src) noexcept : m_pszData(src.m_pszData)
{
    src.m_pszData = SharedEmpty<XCHAR>();
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(PCXSTR psz) : CStringT()
{
    AssignChars(psz, SafeLength(psz));
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(PCXSTR pch, int nLength) : CStringT()
{
    AssignChars(pch, nLength);
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(PCYSTR psz) : CStringT()
{
    AssignOther(psz, SafeLength(psz));
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(PCYSTR pch, int nLength) : CStringT()
{
    AssignOther(pch, nLength);
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(const CStringT<YCHAR>& src) : CStringT()
{
    AssignOther(src.GetString(), src.GetLength());
}

template <typename XCHAR> CStringT<XCHAR>::CStringT(XCHAR ch, int nRepeat) : CStringT()
{
    if (nRepeat <= 0)
        return;
    Reserve(nRepeat);
    Traits<XCHAR>::assign(m_pszData, static_cast<std::size_t>(nRepeat), ch);
    SetLength(nRepeat);
}

template <typename XCHAR> CStringT<XCHAR>::~CStringT()
{
    Empty();
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator=(const CStringT& src)
{
    AssignChars(src.m_pszData, src.GetLength());
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator=(CStringT&& src) noexcept
{
    if (this != &src)
    {
        Empty();
        m_pszData = src.m_pszData;
        src.m_pszData = SharedEmpty<XCHAR>();
    }
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator=(PCXSTR psz)
{
    AssignChars(psz, SafeLength(psz));
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator=(PCYSTR psz)
{
    AssignOther(psz, SafeLength(psz));
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator=(const CStringT<YCHAR>& src)
{
    AssignOther(src.GetString(), src.GetLength());
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator=(XCHAR ch)
{
    AssignChars(&ch, ch ? 1 : 0);
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator+=(const CStringT& src)
{
    Append(src);
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator+=(PCXSTR psz)
{
    Append(psz);
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator+=(PCYSTR psz)
{
    Append(CStringT(psz));
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::operator+=(XCHAR ch)
{
    AppendChar(ch);
    return *this;
}

template <typename XCHAR> void CStringT<XCHAR>::Append(PCXSTR psz)
{
    AppendChars(psz, SafeLength(psz));
}

template <typename XCHAR> void CStringT<XCHAR>::Append(PCXSTR pch, int nLength)
{
    AppendChars(pch, nLength);
}

template <typename XCHAR> void CStringT<XCHAR>::Append(const CStringT& src)
{
    AppendChars(src.m_pszData, src.GetLength());
}

template <typename XCHAR> void CStringT<XCHAR>::AppendChar(XCHAR ch)
{
    AppendChars(&ch, 1);
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Concat(PCXSTR pchLeft, int nLeft, PCXSTR pchRight, int nRight)
{
    CStringT result;
    nLeft = nLeft < 0 ? SafeLength(pchLeft) : nLeft;
    nRight = nRight < 0 ? SafeLength(pchRight) : nRight;
    if (nLeft > 0 && nRight > 0 && nLeft <= kMaxCapacity - nRight)
        result.Reserve(nLeft + nRight);
    result.AppendChars(pchLeft, nLeft);
    result.AppendChars(pchRight, nRight);
    return result;
}

template <typename XCHAR> void CStringT<XCHAR>::Empty() noexcept
{
    if (!IsShared())
        ::operator delete(GetHeader());
    m_pszData = SharedEmpty<XCHAR>();
}

// ---------------------------------------------------------------------------------------------------
// Comparison and extraction

template <typename XCHAR> int CStringT<XCHAR>::Compare(PCXSTR psz) const noexcept
{
    const std::basic_string_view<XCHAR> self(m_pszData);
    const int result =
        self.compare(psz ? std::basic_string_view<XCHAR>(psz) : std::basic_string_view<XCHAR>());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

template <typename XCHAR> int CStringT<XCHAR>::CompareNoCase(PCXSTR psz) const noexcept
{
    const XCHAR empty[1] = {0};
    const int result = CompareNoCaseChars(m_pszData, psz ? psz : empty);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::Mid(int iFirst, int nCount) const
{
    const int nLength = GetLength();
    iFirst = std::clamp(iFirst, 0, nLength);
    nCount = std::clamp(nCount, 0, nLength - iFirst);
    if (iFirst == 0 && nCount == nLength)
        return *this;
    return CStringT(m_pszData + iFirst, nCount);
}

template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::Mid(int iFirst) const
{
    return Mid(iFirst, GetLength());
}

template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::Left(int nCount) const
{
    return Mid(0, nCount);
}

template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::Right(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::SpanIncluding(PCXSTR pszCharSet) const
{
    int n = 0;
    while (n < GetLength() && InSet(m_pszData[n], pszCharSet))
        ++n;
    return Left(n);
}

template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::SpanExcluding(PCXSTR pszCharSet) const
{
    int n = 0;
    while (n < GetLength() && m_pszData[n] != 0 && !InSet(m_pszData[n], pszCharSet))
        ++n;
    return Left(n);
}

// Without delimiters the rest of the text is one token, and the next call ends the walk.
template <typename XCHAR> CStringT<XCHAR> CStringT<XCHAR>::Tokenize(PCXSTR pszTokens, int& iStart) const
{
    const int nLength = GetLength();
    if (iStart >= 0 && iStart < nLength)
    {
        int iFrom = iStart;
        while (iFrom < nLength && InSet(m_pszData[iFrom], pszTokens))
            ++iFrom;
        if (iFrom < nLength)
        {
            int iUntil = iFrom;
            while (iUntil < nLength && !InSet(m_pszData[iUntil], pszTokens))
                ++iUntil;
            iStart = std::min(iUntil + 1, nLength);
            return Mid(iFrom, iUntil - iFrom);
        }
    }
    iStart = -1;
    return CStringT();
}

// ---------------------------------------------------------------------------------------------------
// Searching

template <typename XCHAR> int CStringT<XCHAR>::Find(XCHAR ch, int iStart) const noexcept
{
    if (iStart < 0 || iStart >= GetLength())
        return -1;
    const XCHAR* p =
        Traits<XCHAR>::find(m_pszData + iStart, static_cast<std::size_t>(GetLength() - iStart), ch);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

template <typename XCHAR> int CStringT<XCHAR>::Find(PCXSTR pszSub, int iStart) const noexcept
{
    if (!pszSub || iStart < 0 || iStart > GetLength())
        return -1;
    const std::basic_string_view<XCHAR> self(m_pszData, static_cast<std::size_t>(GetLength()));
    const auto found = self.find(pszSub, static_cast<std::size_t>(iStart));
    return found == std::basic_string_view<XCHAR>::npos ? -1 : static_cast<int>(found);
}

template <typename XCHAR> int CStringT<XCHAR>::ReverseFind(XCHAR ch) const noexcept
{
    for (int i = GetLength() - 1; i >= 0; --i)
    {
        if (m_pszData[i] == ch)
            return i;
    }
    return -1;
}

template <typename XCHAR> int CStringT<XCHAR>::FindOneOf(PCXSTR pszCharSet) const noexcept
{
    for (int i = 0; i < GetLength(); ++i)
    {
        if (InSet(m_pszData[i], pszCharSet))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Editing

template <typename XCHAR> int CStringT<XCHAR>::Replace(XCHAR chOld, XCHAR chNew) noexcept
{
    int nCount = 0;
    for (int i = 0; i < GetLength(); ++i)
    {
        if (m_pszData[i] == chOld)
        {
            m_pszData[i] = chNew;
            ++nCount;
        }
    }
    return nCount;
}

template <typename XCHAR> int CStringT<XCHAR>::Replace(PCXSTR pszOld, PCXSTR pszNew)
{
    const int nOld = SafeLength(pszOld);
    if (nOld == 0)
        return 0;
    const std::basic_string_view<XCHAR> self(m_pszData, static_cast<std::size_t>(GetLength()));
    const std::basic_string_view<XCHAR> oldText(pszOld, static_cast<std::size_t>(nOld));
    const std::basic_string_view<XCHAR> newText(pszNew ? pszNew : m_pszData + GetLength(),
                                                static_cast<std::size_t>(SafeLength(pszNew)));
    std::basic_string<XCHAR> result;
    int nCount = 0;
    std::size_t from = 0;
    for (std::size_t at = self.find(oldText); at != self.npos; at = self.find(oldText, from))
    {
        result.append(self.substr(from, at - from)).append(newText);
        from = at + oldText.size();
        ++nCount;
    }
    if (nCount > 0)
    {
        result.append(self.substr(from));
        AssignChars(result.data(), CheckedLength(result.size()));
    }
    return nCount;
}

template <typename XCHAR> int CStringT<XCHAR>::Remove(XCHAR ch) noexcept
{
    const int nLength = GetLength();
    int nKept = 0;
    for (int i = 0; i < nLength; ++i)
    {
        if (m_pszData[i] != ch)
            m_pszData[nKept++] = m_pszData[i];
    }
    SetLength(nKept);
    return nLength - nKept;
}

template <typename XCHAR> int CStringT<XCHAR>::Insert(int iIndex, XCHAR ch)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    ReplaceRange(iIndex, 0, &ch, 1);
    return GetLength();
}

template <typename XCHAR> int CStringT<XCHAR>::Insert(int iIndex, PCXSTR psz)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    const int nInsert = SafeLength(psz);
    if (nInsert > 0)
        ReplaceRange(iIndex, 0, psz, nInsert);
    return GetLength();
}

template <typename XCHAR> int CStringT<XCHAR>::Delete(int iIndex, int nCount) noexcept
{
    const int nLength = GetLength();
    iIndex = std::max(iIndex, 0);
    if (iIndex < nLength && nCount > 0)
    {
        nCount = std::min(nCount, nLength - iIndex);
        Traits<XCHAR>::move(m_pszData + iIndex, m_pszData + iIndex + nCount,
                            static_cast<std::size_t>(nLength - iIndex - nCount));
        SetLength(nLength - nCount);
    }
    return GetLength();
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeftWhere(bool (*pfnTrim)(XCHAR ch, PCXSTR pszTargets),
                                                PCXSTR pszTargets)
{
    int n = 0;
    while (n < GetLength() && pfnTrim(m_pszData[n], pszTargets))
        ++n;
    if (n > 0)
        Delete(0, n);
    return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRightWhere(bool (*pfnTrim)(XCHAR ch, PCXSTR pszTargets),
                                                 PCXSTR pszTargets)
{
    int n = GetLength();
    while (n > 0 && pfnTrim(m_pszData[n - 1], pszTargets))
        --n;
    if (n < GetLength())
        SetLength(n);
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft()
{
    return TrimLeftWhere(TrimWhiteSpace<XCHAR>, nullptr);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft(XCHAR chTarget)
{
    const XCHAR set[2] = {chTarget, 0};
    return TrimLeftWhere(TrimInSet<XCHAR>, set);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft(PCXSTR pszTargets)
{
    return TrimLeftWhere(TrimInSet<XCHAR>, pszTargets);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::TrimRight()
{
    return TrimRightWhere(TrimWhiteSpace<XCHAR>, nullptr);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::TrimRight(XCHAR chTarget)
{
    const XCHAR set[2] = {chTarget, 0};
    return TrimRightWhere(TrimInSet<XCHAR>, set);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::TrimRight(PCXSTR pszTargets)
{
    return TrimRightWhere(TrimInSet<XCHAR>, pszTargets);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::Trim()
{
    return TrimRight().TrimLeft();
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::Trim(XCHAR chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::Trim(PCXSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::MakeUpper() noexcept
{
    MapAsciiCase<XCHAR>(m_pszData, GetLength(), 'a', 'z', 'A' - 'a');
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::MakeLower() noexcept
{
    MapAsciiCase<XCHAR>(m_pszData, GetLength(), 'A', 'Z', 'a' - 'A');
    return *this;
}

template <typename XCHAR> CStringT<XCHAR>& CStringT<XCHAR>::MakeReverse() noexcept
{
    std::reverse(m_pszData, m_pszData + GetLength());
    return *this;
}

// ---------------------------------------------------------------------------------------------------
// Buffer access

template <typename XCHAR> typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBuffer()
{
    return GetBuffer(0);
}

template <typename XCHAR> typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBuffer(int nMinBufferLength)
{
    Reserve(std::max(nMinBufferLength, GetLength()));
    return m_pszData;
}

template <typename XCHAR> typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBufferSetLength(int nLength)
{
    nLength = std::max(nLength, 0);
    Reserve(nLength);
    SetLength(nLength);
    return m_pszData;
}

template <typename XCHAR> void CStringT<XCHAR>::ReleaseBuffer(int nNewLength) noexcept
{
    if (IsShared())
        return;
    const int nCapacity = GetHeader()->nAllocLength;
    if (nNewLength < 0)
    {
        const std::basic_string_view<XCHAR> buffer(m_pszData, static_cast<std::size_t>(nCapacity));
        const auto nul = buffer.find(XCHAR(0));
        nNewLength = nul == buffer.npos ? nCapacity : static_cast<int>(nul);
    }
    SetLength(std::min(nNewLength, nCapacity));
}

template <typename XCHAR> void CStringT<XCHAR>::Preallocate(int nLength)
{
    Reserve(std::max(nLength, GetLength()));
}

// ---------------------------------------------------------------------------------------------------
// Formatting, through the formatter of cstring_format.cpp

template <typename XCHAR> void CStringT<XCHAR>::FormatList(PCXSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

template <typename XCHAR> void CStringT<XCHAR>::AppendFormatList(PCXSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

// The text is built apart first, so an argument may be this very string.
template <typename XCHAR> void CStringT<XCHAR>::FormatV(PCXSTR pszFormat, va_list args)
{
    std::basic_string<XCHAR> text;
    FormatText(text, pszFormat, args);
    AssignChars(text.data(), CheckedLength(text.size()));
}

template <typename XCHAR> void CStringT<XCHAR>::AppendFormatV(PCXSTR pszFormat, va_list args)
{
    std::basic_string<XCHAR> text;
    FormatText(text, pszFormat, args);
    AppendChars(text.data(), CheckedLength(text.size()));
}

template class CStringT<char>;
template class CStringT<wchar_t>;
