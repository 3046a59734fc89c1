// CString (8-bit, ANSI code page) and CStringW (16-bit, UTF-16): the library's text type.
//
// Records that cross the library's interface carry these strings by value, so each string is exactly one
// pointer wide: the pointer addresses the characters of a heap block whose header (length, capacity)
// lies just before them. The characters are always zero-terminated. An empty string points at one shared,
// read-only empty block. Copies are deep (no reference count), so two strings never share a block and a
// string may be handed to another thread by copy without a lock.
//
// Every member that allocates or frees lives in the library, so a block is always freed by the heap that
// made it, whichever module holds the string.
//
// A string passes through "..." only as a pointer: write text.GetString(). Format refuses, at compile
// time, an argument that is not a number, an enumerator or a pointer, which catches a string passed whole.
#pragma once

#include <wan/wan_export.h>

#include <compare>
#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

// What a printf-style format may take through "...": numbers, enumerators and pointers, never an object.
template <typename ARG>
concept FormatArgument = std::is_scalar_v<ARG>;

template <typename XCHAR> class CStringT
{
    static_assert(std::same_as<XCHAR, char> || std::same_as<XCHAR, wchar_t>);

public:
    // The character type of the other width, reached through the ANSI code page.
    using YCHAR = std::conditional_t<std::same_as<XCHAR, char>, wchar_t, char>;
    using PXSTR = XCHAR*;
    using PCXSTR = const XCHAR*;
    using PCYSTR = const YCHAR*;

    WAN_API CStringT() noexcept;
    WAN_API CStringT(const CStringT& src);
    WAN_API CStringT(CStringT&& src) noexcept;
    WAN_API CStringT(std::nullptr_t) noexcept;
    WAN_API CStringT(PCXSTR psz);                 // null gives an empty string
    WAN_API CStringT(PCXSTR pch, int nLength);    // exactly nLength characters, NULs included
    WAN_API CStringT(PCYSTR psz);                 // converted through the ANSI code page
    WAN_API CStringT(PCYSTR pch, int nLength);    // nLength characters of the other width, converted
    WAN_API CStringT(const CStringT<YCHAR>& src); // converted through the ANSI code page
    WAN_API explicit CStringT(XCHAR ch, int nRepeat = 1);
    WAN_API ~CStringT();

    WAN_API CStringT& operator=(const CStringT& src);
    WAN_API CStringT& operator=(CStringT&& src) noexcept;
    WAN_API CStringT& operator=(PCXSTR psz);
    WAN_API CStringT& operator=(PCYSTR psz);
    WAN_API CStringT& operator=(const CStringT<YCHAR>& src);
    WAN_API CStringT& operator=(XCHAR ch);

    WAN_API CStringT& operator+=(const CStringT& src);
    WAN_API CStringT& operator+=(PCXSTR psz);
    WAN_API CStringT& operator+=(PCYSTR psz);
    WAN_API CStringT& operator+=(XCHAR ch);

    WAN_API void Append(PCXSTR psz);
    WAN_API void Append(PCXSTR pch, int nLength);
    WAN_API void Append(const CStringT& src);
    WAN_API void AppendChar(XCHAR ch);

    int GetLength() const noexcept { return GetHeader()->nDataLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    PCXSTR GetString() const noexcept { return m_pszData; }
    operator PCXSTR() const noexcept { return m_pszData; }
    WAN_API void Empty() noexcept;

    // An index outside the string reads as 0 and writes nothing.
    XCHAR GetAt(int iChar) const noexcept { return IsIndex(iChar) ? m_pszData[iChar] : XCHAR(0); }
    XCHAR operator[](int iChar) const noexcept { return GetAt(iChar); }
    void SetAt(int iChar, XCHAR ch) noexcept
    {
        if (IsIndex(iChar))
            m_pszData[iChar] = ch;
    }

    // Ordinal comparison up to the first NUL; CompareNoCase folds ASCII letters only.
    WAN_API int Compare(PCXSTR psz) const noexcept;
    WAN_API int CompareNoCase(PCXSTR psz) const noexcept;

    WAN_API CStringT Left(int nCount) const;
    WAN_API CStringT Mid(int iFirst) const;
    WAN_API CStringT Mid(int iFirst, int nCount) const;
    WAN_API CStringT Right(int nCount) const;
    WAN_API CStringT SpanIncluding(PCXSTR pszCharSet) const;
    WAN_API CStringT SpanExcluding(PCXSTR pszCharSet) const;
    // The next token after iStart, leading delimiters skipped; iStart becomes -1 when none is left.
    WAN_API CStringT Tokenize(PCXSTR pszTokens, int& iStart) const;

    // Searches answer the index found, or -1.
    WAN_API int Find(XCHAR ch, int iStart = 0) const noexcept;
    WAN_API int Find(PCXSTR pszSub, int iStart = 0) const noexcept;
    WAN_API int ReverseFind(XCHAR ch) const noexcept;
    WAN_API int FindOneOf(PCXSTR pszCharSet) const noexcept;

    // Edits answer the number of replacements or removals, or the new length.
    WAN_API int Replace(XCHAR chOld, XCHAR chNew) noexcept;
    WAN_API int Replace(PCXSTR pszOld, PCXSTR pszNew);
    WAN_API int Remove(XCHAR ch) noexcept;
    WAN_API int Insert(int iIndex, XCHAR ch);
    WAN_API int Insert(int iIndex, PCXSTR psz);
    WAN_API int Delete(int iIndex, int nCount = 1) noexcept;

    // White space is what isspace/iswspace call white space in the C locale.
    WAN_API CStringT& Trim();
    WAN_API CStringT& Trim(XCHAR chTarget);
    WAN_API CStringT& Trim(PCXSTR pszTargets);
    WAN_API CStringT& TrimLeft();
    WAN_API CStringT& TrimLeft(XCHAR chTarget);
    WAN_API CStringT& TrimLeft(PCXSTR pszTargets);
    WAN_API CStringT& TrimRight();
    WAN_API CStringT& TrimRight(XCHAR chTarget);
    WAN_API CStringT& TrimRight(PCXSTR pszTargets);

    // ASCII letters only, so that text of a double-byte code page keeps its trail bytes.
    WAN_API CStringT& MakeUpper() noexcept;
    WAN_API CStringT& MakeLower() noexcept;
    WAN_API CStringT& MakeReverse() noexcept;

    // A writable buffer of at least nMinBufferLength characters plus the terminator, holding the text.
    // ReleaseBuffer(-1) takes the length from the first NUL; any other length is cut to the buffer.
    WAN_API PXSTR GetBuffer();
    WAN_API PXSTR GetBuffer(int nMinBufferLength);
    WAN_API PXSTR GetBufferSetLength(int nLength);
    WAN_API void ReleaseBuffer(int nNewLength = -1) noexcept;
    WAN_API void Preallocate(int nLength);

    // printf-style, with the Microsoft meaning of the string conversions: %s is text of this string's
    // width and %S of the other width; %hs and %ls name 8-bit and 16-bit text outright.
    template <typename... ARGS> void Format(PCXSTR pszFormat, ARGS... args)
    {
        static_assert((FormatArgument<ARGS> && ...), "a string goes to a format as text.GetString()");
        FormatList(pszFormat, args...);
    }
    template <typename... ARGS> void AppendFormat(PCXSTR pszFormat, ARGS... args)
    {
        static_assert((FormatArgument<ARGS> && ...), "a string goes to a format as text.GetString()");
        AppendFormatList(pszFormat, args...);
    }
    WAN_API void FormatV(PCXSTR pszFormat, va_list args);
    WAN_API void AppendFormatV(PCXSTR pszFormat, va_list args);

    friend CStringT operator+(const CStringT& left, const CStringT& right)
    {
        return Concat(left, left.GetLength(), right, right.GetLength());
    }
    friend CStringT operator+(const CStringT& left, PCXSTR right)
    {
        return Concat(left, left.GetLength(), right, -1);
    }
    friend CStringT operator+(PCXSTR left, const CStringT& right)
    {
        return Concat(left, -1, right, right.GetLength());
    }
    friend CStringT operator+(const CStringT& left, XCHAR right)
    {
        return Concat(left, left.GetLength(), &right, 1);
    }
    friend CStringT operator+(XCHAR left, const CStringT& right)
    {
        return Concat(&left, 1, right, right.GetLength());
    }

    friend bool operator==(const CStringT& left, const CStringT& right) noexcept
    {
        return left.Compare(right.m_pszData) == 0;
    }
    friend bool operator==(const CStringT& left, PCXSTR right) noexcept { return left.Compare(right) == 0; }
    friend std::strong_ordering operator<=>(const CStringT& left, const CStringT& right) noexcept
    {
        return left.Compare(right.m_pszData) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CStringT& left, PCXSTR right) noexcept
    {
        return left.Compare(right) <=> 0;
    }

private:
    struct CStringData
    {
        int nDataLength;  // characters before the terminator
        int nAllocLength; // characters the block holds before its terminator
    };

    CStringData* GetHeader() const noexcept { return reinterpret_cast<CStringData*>(m_pszData) - 1; }
    bool IsIndex(int iChar) const noexcept { return iChar >= 0 && iChar < GetLength(); }
    WAN_API void FormatList(PCXSTR pszFormat, ...);
    WAN_API void AppendFormatList(PCXSTR pszFormat, ...);
    // The two texts joined; a length of -1 reads up to the terminator.
    WAN_API static CStringT Concat(PCXSTR pchLeft, int nLeft, PCXSTR pchRight, int nRight);
    bool IsShared() const noexcept;
    void Reserve(int nCapacity);
    void SetLength(int nLength) noexcept;
    void AssignChars(PCXSTR pch, int nLength);
    void AppendChars(PCXSTR pch, int nLength);
    void AssignOther(PCYSTR pch, int nLength);
    void ReplaceRange(int iIndex, int nRemove, PCXSTR pch, int nInsert);
    CStringT& TrimLeftWhere(bool (*pfnTrim)(XCHAR ch, PCXSTR pszTargets), PCXSTR pszTargets);
    CStringT& TrimRightWhere(bool (*pfnTrim)(XCHAR ch, PCXSTR pszTargets), PCXSTR pszTargets);

    XCHAR* m_pszData;
};

using CString = CStringT<char>;
using CStringA = CStringT<char>;
using CStringW = CStringT<wchar_t>;

static_assert(sizeof(CString) == sizeof(void*), "records carry a string as one pointer");
static_assert(sizeof(CStringW) == sizeof(void*), "records carry a string as one pointer");
static_assert(sizeof(wchar_t) == 2, "16-bit strings hold UTF-16");
