/*
 * Expands printf-style format strings into narrow or wide strings with one shared template.
 * FormatText builds a CFormatter around the output string and a private copy of the argument list,
 * and Run walks the format once, copying plain characters and handing each conversion to ParseSpec
 * and then Convert. Both of these take arguments from the same list, so the order in which they
 * read is part of the contract: a star width first, then a star precision, then the value.
 * Integers and pointers are laid out by FormatInteger, floating point goes through snprintf, and
 * text passes through AppendConverted, which changes its width where needed.
 */
#include "platform/string_format.h"

#include "platform/string_convert.h"

#include <algorithm>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace
{
// What a modifier means depends on the conversion. Integers use it to pick the argument type, text
// uses only Short and Long to pick the character width, and floating point looks only for
// LongDouble.
enum class LENGTH_MODIFIER
{
    None,
    Char,     // hh
    Short,    // h
    Long,     // l, and w for text
    LongLong, // ll, I64, q
    IntMax,   // j
    Size,     // z
    PtrDiff,  // t
    IntPtr,   // I
    Int32,    // I32
    LongDouble,
};

// One parsed conversion. ParseSpec keeps nWidth within 0 to kMaxFieldWidth and nPrecision within
// -1 to kMaxFieldWidth, and the casts to std::size_t elsewhere rely on that. A chType of 0 means
// the format ended before a type character.
struct CONVERSION_SPEC
{
    bool bLeft = false;
    bool bPlus = false;
    bool bSpace = false;
    bool bAlternate = false;
    bool bZero = false;
    int nWidth = 0;
    int nPrecision = -1; // -1: none given
    LENGTH_MODIFIER length = LENGTH_MODIFIER::None;
    char chType = 0;
};

// Widths and precisions beyond this are format-string mistakes, not requests for gigabytes.
constexpr int kMaxFieldWidth = 1 << 16;

// Two hexadecimal digits per byte, so 16 for an 8-byte pointer.
constexpr std::size_t kPointerDigits = 2 * sizeof(void*);

// The spelling is plain ASCII, so one table serves both character widths.
struct LENGTH_TEXT
{
    std::string_view text;
    LENGTH_MODIFIER length;
};

// Longest first, so that "ll" wins over "l" and "I64" over "I".
constexpr LENGTH_TEXT kLengthModifiers[] = {
    {"I64", LENGTH_MODIFIER::LongLong}, {"I32", LENGTH_MODIFIER::Int32},  {"hh", LENGTH_MODIFIER::Char},
    {"ll", LENGTH_MODIFIER::LongLong},  {"h", LENGTH_MODIFIER::Short},    {"l", LENGTH_MODIFIER::Long},
    {"w", LENGTH_MODIFIER::Long},       {"q", LENGTH_MODIFIER::LongLong}, {"j", LENGTH_MODIFIER::IntMax},
    {"z", LENGTH_MODIFIER::Size},       {"t", LENGTH_MODIFIER::PtrDiff},  {"I", LENGTH_MODIFIER::IntPtr},
    {"L", LENGTH_MODIFIER::LongDouble},
};

// Stops at the first mismatch, so a format that ends early fails on its terminator and is not read
// beyond it.
template <typename XCHAR> bool StartsWith(const XCHAR* p, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (p[i] != static_cast<XCHAR>(text[i]))
            return false;
    }
    return true;
}

template <typename XCHAR> bool IsDigit(XCHAR ch)
{
    return ch >= '0' && ch <= '9';
}

// Advances p past the digits and returns 0 when there are none, which makes "%.f" a precision of
// 0. Clamping at each step also prevents overflow: value never exceeds 65536 before it is
// multiplied by 10.
template <typename XCHAR> int ReadNumber(const XCHAR*& p)
{
    int value = 0;
    for (; IsDigit(*p); ++p)
        value = std::min(kMaxFieldWidth, value * 10 + static_cast<int>(*p - '0'));
    return value;
}

// The precision bounds the read, so that an unterminated buffer with a precision is read safely.
template <typename XCHAR> std::size_t BoundedLength(const XCHAR* psz, int nPrecision)
{
    if (nPrecision < 0)
        return std::char_traits<XCHAR>::length(psz);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(nPrecision) && psz[n] != 0)
        ++n;
    return n;
}

// The digits, sign, prefix and padding of one integer conversion, in ASCII.
std::string FormatInteger(const CONVERSION_SPEC& spec, unsigned long long magnitude, bool bNegative)
{
    // Only signed conversions honour the plus and space flags.
    const bool bSigned = spec.chType == 'd' || spec.chType == 'i';
    const unsigned base = spec.chType == 'o' ? 8 : (spec.chType == 'x' || spec.chType == 'X' ? 16 : 10);
    const char* digitSet = spec.chType == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    std::string digits;
    // The lowest digit comes out first, so each one goes in at the front. Zero yields no digits
    // here; the steps below turn it into "0", or leave it empty when the precision is 0.
    for (unsigned long long rest = magnitude; rest != 0; rest /= base)
        digits.insert(digits.begin(), digitSet[rest % base]);
    if (spec.nPrecision >= 0 && digits.size() < static_cast<std::size_t>(spec.nPrecision))
        digits.insert(0, static_cast<std::size_t>(spec.nPrecision) - digits.size(), '0');
    else if (spec.nPrecision < 0 && digits.empty())
        digits = "0";

    std::string prefix;
    if (bNegative)
        prefix = "-";
    else if (bSigned && spec.bPlus)
        prefix = "+";
    else if (bSigned && spec.bSpace)
        prefix = " ";
    if (spec.bAlternate && base == 16 && magnitude != 0)
        prefix += spec.chType == 'X' ? "0X" : "0x";
    // Runs after the precision has been applied, because a zero added there already serves as the
    // octal prefix: 8 with "%#.3o" is "010" and gets no further zero.
    if (spec.bAlternate && base == 8 && (digits.empty() || digits.front() != '0'))
        digits.insert(0, "0");

    // Width counts the prefix too. For -7 with "%6.3d" the digits are "007" and the prefix "-", so
    // used is 4 and two spaces go in front.
    const std::size_t width = static_cast<std::size_t>(spec.nWidth);
    const std::size_t used = prefix.size() + digits.size();
    if (used >= width)
        return prefix + digits;
    const std::size_t fill = width - used;
    if (spec.bLeft)
        return prefix + digits + std::string(fill, ' ');
    // Zeros go between prefix and digits, so -42 with "%05d" gives "-0042". Left alignment or an
    // explicit precision turns zero filling off.
    if (spec.bZero && spec.nPrecision < 0)
        return prefix + std::string(fill, '0') + digits;
    return std::string(fill, ' ') + prefix + digits;
}

// Holds the state of a single formatting run. The output string is only referenced and must
// outlive the object. The argument list is owned, which is why copying is disabled: each copy
// would need its own va_copy and va_end.
template <typename XCHAR> class CFormatter
{
public:
    CFormatter(std::basic_string<XCHAR>& out, va_list args) : m_out(out) { va_copy(m_args, args); }
    ~CFormatter() { va_end(m_args); }
    CFormatter(const CFormatter&) = delete;
    CFormatter& operator=(const CFormatter&) = delete;

    // Appends to the output while still reading the format, so pszFormat must not point into that
    // string's buffer.
    void Run(const XCHAR* pszFormat)
    {
        const XCHAR* p = pszFormat;
        while (*p)
        {
            if (*p != '%')
            {
                m_out.push_back(*p++);
                continue;
            }
            // Remembers the percent sign so that an unknown or unfinished conversion can be echoed
            // exactly as written.
            const XCHAR* pSpecStart = p++;
            if (*p == '%')
            {
                m_out.push_back(*p++);
                continue;
            }
            CONVERSION_SPEC spec = ParseSpec(p);
            // This test must come before the ++p below, which would otherwise step over the
            // terminator. A trailing "%5" is copied out as it stands.
            if (spec.chType == 0)
            {
                m_out.append(pSpecStart, p);
                break;
            }
            ++p;
            if (!Convert(spec))
                m_out.append(pSpecStart, p);
        }
    }

private:
    static constexpr bool kWide = std::same_as<XCHAR, wchar_t>;

    // Leaves p on the type character, not past it, so that Run can see whether the format ended
    // there.
    CONVERSION_SPEC ParseSpec(const XCHAR*& p)
    {
        CONVERSION_SPEC spec;
        // Flags may come in any order and may repeat. A leading 0 is taken here, so "%010d"
        // becomes the zero flag and a width of 10.
        for (;; ++p)
        {
            if (*p == '-')
                spec.bLeft = true;
            else if (*p == '+')
                spec.bPlus = true;
            else if (*p == ' ')
                spec.bSpace = true;
            else if (*p == '#')
                spec.bAlternate = true;
            else if (*p == '0')
                spec.bZero = true;
            else
                break;
        }
        if (*p == '*')
        {
            ++p;
            const int width = va_arg(m_args, int);
            if (width < 0)
                spec.bLeft = true;
            // A negative star width means left alignment with the absolute value. INT_MIN is
            // handled apart because negating it would overflow.
            spec.nWidth = width < 0 ? (width == INT_MIN ? kMaxFieldWidth : std::min(-width, kMaxFieldWidth))
                                    : std::min(width, kMaxFieldWidth);
        }
        else
            spec.nWidth = ReadNumber(p);
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                ++p;
                const int precision = va_arg(m_args, int);
                // A negative star precision counts as none given.
                spec.nPrecision = precision < 0 ? -1 : std::min(precision, kMaxFieldWidth);
            }
            else
                spec.nPrecision = ReadNumber(p);
        }
        for (const auto& modifier : kLengthModifiers)
        {
            if (StartsWith(p, modifier.text))
            {
                spec.length = modifier.length;
                p += modifier.text.size();
                break;
            }
        }
        // Characters outside ASCII become '?', which Convert does not know, so Run echoes the
        // original text. The check precedes the cast so that a wide character cannot be cut down
        // to a valid type letter.
        spec.chType = *p >= 0 && *p < 0x80 ? static_cast<char>(*p) : '?';
        return spec;
    }

    // Appends one conversion; false when the conversion is unknown and consumed nothing.
    bool Convert(const CONVERSION_SPEC& spec)
    {
        switch (spec.chType)
        {
        case 'd':
        case 'i':
        {
            const long long value = ReadSigned(spec.length);
            // Negating in unsigned arithmetic gives the right magnitude even for the smallest long
            // long, whose positive value does not fit the signed type.
            const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                           : static_cast<unsigned long long>(value);
            AppendAscii(FormatInteger(spec, magnitude, value < 0));
            return true;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            AppendAscii(FormatInteger(spec, ReadUnsigned(spec.length), false));
            return true;
        case 'p':
        {
            // Upper-case digits at the full pointer width, as the Microsoft run time writes them.
            CONVERSION_SPEC pointer;
            // Only width and left alignment carry over from spec. The fixed precision supplies the
            // leading zeros.
            pointer.chType = 'X';
            pointer.nPrecision = static_cast<int>(kPointerDigits);
            pointer.nWidth = spec.nWidth;
            pointer.bLeft = spec.bLeft;
            const auto value = reinterpret_cast<std::uintptr_t>(va_arg(m_args, void*));
            AppendAscii(FormatInteger(pointer, value, false));
            return true;
        }
        case 's':
        case 'S':
            AppendText(spec);
            return true;
        case 'c':
        case 'C':
            AppendCharacter(spec);
            return true;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            AppendFloat(spec);
            return true;
        case 'n':
            // Writing through an argument is never wanted from a format; the pointer is skipped.
            (void)va_arg(m_args, void*);
            return true;
        default:
            return false;
        }
    }

    // Types narrower than int arrive promoted to int, so they are read as int and then cut down:
    // 255 with "%hhd" prints -1.
    long long ReadSigned(LENGTH_MODIFIER length)
    {
        switch (length)
        {
        case LENGTH_MODIFIER::Char:
            return static_cast<signed char>(va_arg(m_args, int));
        case LENGTH_MODIFIER::Short:
            return static_cast<short>(va_arg(m_args, int));
        case LENGTH_MODIFIER::Long:
            return va_arg(m_args, long);
        case LENGTH_MODIFIER::LongLong:
            return va_arg(m_args, long long);
        case LENGTH_MODIFIER::IntMax:
            return va_arg(m_args, std::intmax_t);
        case LENGTH_MODIFIER::Size:
        case LENGTH_MODIFIER::PtrDiff:
        case LENGTH_MODIFIER::IntPtr:
            return va_arg(m_args, std::ptrdiff_t);
        default:
            return va_arg(m_args, int);
        }
    }

    unsigned long long ReadUnsigned(LENGTH_MODIFIER length)
    {
        switch (length)
        {
        case LENGTH_MODIFIER::Char:
            return static_cast<unsigned char>(va_arg(m_args, unsigned));
        case LENGTH_MODIFIER::Short:
            return static_cast<unsigned short>(va_arg(m_args, unsigned));
        case LENGTH_MODIFIER::Long:
            return va_arg(m_args, unsigned long);
        case LENGTH_MODIFIER::LongLong:
            return va_arg(m_args, unsigned long long);
        case LENGTH_MODIFIER::IntMax:
            return va_arg(m_args, std::uintmax_t);
        case LENGTH_MODIFIER::Size:
        case LENGTH_MODIFIER::PtrDiff:
        case LENGTH_MODIFIER::IntPtr:
            return va_arg(m_args, std::size_t);
        default:
            return va_arg(m_args, unsigned);
        }
    }

    // Whether a text or character conversion takes a 16-bit argument.
    static bool TakesWide(const CONVERSION_SPEC& spec)
    {
        if (spec.length == LENGTH_MODIFIER::Short)
            return false;
        if (spec.length == LENGTH_MODIFIER::Long)
            return true;
        // Lower-case types take the output's own width and upper-case ones the other, so "%S"
        // takes narrow text in a wide format and wide text in a narrow one.
        const bool bOwnWidth = spec.chType == 's' || spec.chType == 'c';
        return bOwnWidth == kWide;
    }

    void AppendText(const CONVERSION_SPEC& spec)
    {
        if (TakesWide(spec))
            AppendTextOf(va_arg(m_args, const wchar_t*), spec);
        else
            AppendTextOf(va_arg(m_args, const char*), spec);
    }

    template <typename ARGCHAR> void AppendTextOf(const ARGCHAR* psz, const CONVERSION_SPEC& spec)
    {
        static constexpr ARGCHAR kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
        // The replacement text obeys the precision as well, so null with "%.3s" prints "(nu".
        if (!psz)
            psz = kNull;
        AppendConverted(std::basic_string_view<ARGCHAR>(psz, BoundedLength(psz, spec.nPrecision)), spec);
    }

    void AppendCharacter(const CONVERSION_SPEC& spec)
    {
        const int value = va_arg(m_args, int);
        CONVERSION_SPEC single = spec;
        // Precision does not apply to single characters; without this reset "%.0c" could lose its
        // character in AppendConverted.
        single.nPrecision = -1;
        if (TakesWide(spec))
        {
            const wchar_t ch = static_cast<wchar_t>(value);
            AppendConverted(std::wstring_view(&ch, 1), single);
        }
        else
        {
            const char ch = static_cast<char>(value);
            AppendConverted(std::string_view(&ch, 1), single);
        }
    }

    // Text of either width, converted to the output's width, cut to the precision and padded.
    template <typename ARGCHAR>
    void AppendConverted(std::basic_string_view<ARGCHAR> source, const CONVERSION_SPEC& spec)
    {
        if constexpr (std::same_as<ARGCHAR, XCHAR>)
            AppendPadded(source, spec);
        else
        {
            std::basic_string<XCHAR> converted = ToOtherWidth(source);
            // The precision has already limited the source, but conversion may change the number
            // of units, so the result is cut again in output units.
            if (spec.nPrecision >= 0 && converted.size() > static_cast<std::size_t>(spec.nPrecision))
                converted.resize(static_cast<std::size_t>(spec.nPrecision));
            AppendPadded(std::basic_string_view<XCHAR>(converted), spec);
        }
    }

    void AppendFloat(const CONVERSION_SPEC& spec)
    {
        // The run time may keep long double apart from double; passing a double is right for both.
        const double value = spec.length == LENGTH_MODIFIER::LongDouble
                                 ? static_cast<double>(va_arg(m_args, long double))
                                 : va_arg(m_args, double);
        // Rebuilds a narrow format from the parsed fields, with star values already resolved and
        // no length modifier, since value is now a plain double.
        std::string format = "%";
        format += spec.bLeft ? "-" : "";
        format += spec.bPlus ? "+" : "";
        format += spec.bSpace ? " " : "";
        format += spec.bAlternate ? "#" : "";
        format += spec.bZero ? "0" : "";
        if (spec.nWidth > 0)
            format += std::to_string(spec.nWidth);
        if (spec.nPrecision >= 0)
            format += "." + std::to_string(spec.nPrecision);
        format += spec.chType;
        // The first call only measures. The buffer gets one extra place for the terminator that
        // snprintf writes, and the later resize drops it.
        const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
        if (needed <= 0)
            return;
        std::string text(static_cast<std::size_t>(needed) + 1, '\0');
        std::snprintf(text.data(), text.size(), format.c_str(), value);
        text.resize(static_cast<std::size_t>(needed));
        AppendAscii(text);
    }

    // Pads with spaces only; the zero flag has no effect on text. Text longer than the width is
    // kept whole.
    void AppendPadded(std::basic_string_view<XCHAR> text, const CONVERSION_SPEC& spec)
    {
        const std::size_t width = static_cast<std::size_t>(spec.nWidth);
        const std::size_t fill = text.size() < width ? width - text.size() : 0;
        if (!spec.bLeft)
            m_out.append(fill, XCHAR(' '));
        m_out.append(text);
        if (spec.bLeft)
            m_out.append(fill, XCHAR(' '));
    }

    // Widens character by character, which suits the ASCII that the number conversions produce.
    void AppendAscii(const std::string& text)
    {
        for (const char ch : text)
            m_out.push_back(static_cast<XCHAR>(ch));
    }

    std::basic_string<XCHAR>& m_out;
    va_list m_args;
};
} // namespace

// Adds to whatever out already holds, and a null format leaves it unchanged. The formatter reads
// from its own copy, so the caller still has to end args.
template <typename XCHAR> void FormatText(std::basic_string<XCHAR>& out, const XCHAR* pszFormat, va_list args)
{
    if (!pszFormat)
        return;
    CFormatter<XCHAR> formatter(out, args);
    formatter.Run(pszFormat);
}

// The template body lives in this source file, so other sources can link only against the
// character types instantiated here.
template void FormatText<char>(std::string& out, const char* pszFormat, va_list args);
template void FormatText<wchar_t>(std::wstring& out, const wchar_t* pszFormat, va_list args);
