#include "codec/at_argument.h"

#include "codec/hex.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace wan::codec
{

namespace
{
constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
constexpr size_t kMaxQosNumbers = 5;
constexpr size_t kIpv4Parts = 4;
constexpr uint32_t kMaxIpv4Part = 255;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;

enum class Alphabet : uint8_t
{
    Printable, // anything but control characters
    Digits,
    HexDigits,
    Dial, // digits, * # + A-D and the modifiers T P W ! @ ,
    Ip,   // digits, hexadecimal letters, '.' and ':'
    Qos,  // digits, ',' and blanks
};

struct Rule
{
    AtArgument m_kind;
    size_t m_minLength;
    size_t m_maxLength;
    Alphabet m_alphabet;
    bool m_bOwnCommas; // commas belong to the form and cannot add an argument
};

// clang-format off
constexpr Rule kRules[] = {
    {AtArgument::Text,          0,  kUnlimited, Alphabet::Printable, false},
    {AtArgument::Apn,           0,  100,        Alphabet::Printable, false},
    {AtArgument::Nai,           0,  kUnlimited, Alphabet::Printable, false},
    {AtArgument::Ussd,          1,  kUnlimited, Alphabet::Printable, false},
    {AtArgument::Pin,           4,  8,          Alphabet::Digits,    false},
    {AtArgument::Puk,           8,  8,          Alphabet::Digits,    false},
    {AtArgument::Control,       4,  16,         Alphabet::Digits,    false},
    {AtArgument::Msl,           6,  6,          Alphabet::Digits,    false},
    {AtArgument::Rand,          32, 32,         Alphabet::HexDigits, false},
    {AtArgument::PhoneNumber,   1,  kUnlimited, Alphabet::Dial,      false},
    {AtArgument::DialString,    1,  kUnlimited, Alphabet::Dial,      true},
    {AtArgument::IpAddress,     1,  kUnlimited, Alphabet::Ip,        false},
    {AtArgument::Spi,           1,  10,         Alphabet::Digits,    false},
    {AtArgument::Secret,        0,  kUnlimited, Alphabet::Printable, false},
    {AtArgument::Decimal,       1,  9,          Alphabet::Digits,    false},
    {AtArgument::Qos,           0,  kUnlimited, Alphabet::Qos,       true},
    {AtArgument::ParameterList, 0,  kUnlimited, Alphabet::Printable, true},
};
// clang-format on

const Rule& RuleOf(AtArgument kind)
{
    return *std::find_if(std::begin(kRules), std::end(kRules),
                         [kind](const Rule& r) { return r.m_kind == kind; });
}

bool IsDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool InAlphabet(Alphabet alphabet, char32_t c)
{
    constexpr std::string_view kDialSigns = "*#+ABCDabcdTtPpWw!@,";
    switch (alphabet)
    {
    case Alphabet::Printable:
        return true; // control characters are refused for every kind
    case Alphabet::Digits:
        return IsDigit(c);
    case Alphabet::HexDigits:
        return c < kDelete && IsHexDigit(static_cast<char>(c));
    case Alphabet::Dial:
        return IsDigit(c) || (c < kDelete && kDialSigns.find(static_cast<char>(c)) != std::string_view::npos);
    case Alphabet::Ip:
        return c == '.' || c == ':' || (c < kDelete && IsHexDigit(static_cast<char>(c)));
    case Alphabet::Qos:
        return IsDigit(c) || c == ',' || c == ' ';
    }
    return false;
}

// Quotes balanced, and no ';' outside them: the text may carry its own quoted strings.
bool IsParameterList(std::u32string_view text)
{
    bool quoted = false;
    for (char32_t c : text)
    {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return false;
    }
    return !quoted;
}

bool IsIpAddress(std::string_view text)
{
    if (text.find(':') != std::string_view::npos)
        return text.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
    size_t parts = 0;
    for (size_t start = 0; start <= text.size(); ++parts)
    {
        size_t end = std::min(text.find('.', start), text.size());
        auto value = ParseDecimalNumber(text.substr(start, end - start));
        if (!value || *value > kMaxIpv4Part || end - start > 3)
            return false;
        start = end + 1;
    }
    return parts == kIpv4Parts;
}

bool HasForm(AtArgument kind, std::u32string_view text, std::string_view narrow)
{
    switch (kind)
    {
    case AtArgument::PhoneNumber:
    case AtArgument::DialString:
        // '+' only in front.
        return std::find(text.begin() + 1, text.end(), U'+') == text.end();
    case AtArgument::IpAddress:
        return IsIpAddress(narrow);
    case AtArgument::Spi:
    case AtArgument::Decimal:
        return ParseDecimalNumber(narrow).has_value();
    case AtArgument::Qos:
        return NormalizeQos(narrow).has_value();
    case AtArgument::ParameterList:
        return IsParameterList(text);
    default:
        return true;
    }
}

AtArgumentError Check(AtArgument kind, std::u32string_view text, AtQuoting quoting)
{
    const Rule& rule = RuleOf(kind);
    if (text.size() < rule.m_minLength || text.size() > rule.m_maxLength)
        return AtArgumentError::Length;
    bool listQuotes = kind == AtArgument::ParameterList;
    for (char32_t c : text)
    {
        if (c < kFirstPrintable || c == kDelete || (c == '"' && !listQuotes))
            return AtArgumentError::Character;
        if (quoting == AtQuoting::Unquoted && !listQuotes && (c == ';' || (c == ',' && !rule.m_bOwnCommas)))
            return AtArgumentError::Character;
    }
    for (char32_t c : text)
        if (!InAlphabet(rule.m_alphabet, c))
            return AtArgumentError::Form;
    // Forms are read in ASCII; a kind with a form has refused every other character above.
    std::string narrow;
    for (char32_t c : text)
        narrow.push_back(static_cast<char>(c));
    return HasForm(kind, text, narrow) ? AtArgumentError::None : AtArgumentError::Form;
}
} // namespace

AtArgumentError CheckAtArgument(AtArgument kind, std::string_view value, AtQuoting quoting)
{
    std::u32string text;
    for (char c : value)
        text.push_back(static_cast<unsigned char>(c));
    return Check(kind, text, quoting);
}

AtArgumentError CheckAtArgument(AtArgument kind, std::u16string_view value, AtQuoting quoting)
{
    return Check(kind, std::u32string(value.begin(), value.end()), quoting);
}

std::optional<std::string> NormalizeQos(std::string_view text)
{
    auto skipBlanks = [&](size_t& position)
    {
        while (position < text.size() && text[position] == ' ')
            ++position;
    };
    std::vector<std::string_view> numbers;
    size_t position = 0;
    skipBlanks(position);
    while (position < text.size())
    {
        size_t start = position;
        while (position < text.size() && IsDecimalDigit(text[position]))
            ++position;
        std::string_view number = text.substr(start, position - start);
        skipBlanks(position);
        if (position < text.size() && text[position] == ',')
        {
            // An empty number before a comma leaves that parameter to the card.
            ++position;
            skipBlanks(position);
            if (position == text.size())
                return std::nullopt;
        }
        else if (number.empty())
            return std::nullopt;
        numbers.push_back(number);
    }
    if (numbers.size() > kMaxQosNumbers)
        return std::nullopt;
    std::string normalized;
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        if (i > 0)
            normalized += ',';
        normalized += numbers[i];
    }
    return normalized;
}

namespace
{
template <typename Char> std::basic_string<Char> DropSeparators(std::basic_string_view<Char> number)
{
    constexpr std::string_view kSeparators = " -.()";
    std::basic_string<Char> kept;
    for (Char c : number)
        if (static_cast<char32_t>(c) >= kDelete ||
            kSeparators.find(static_cast<char>(c)) == std::string_view::npos)
            kept.push_back(c);
    return kept;
}
} // namespace

std::string WithoutNumberSeparators(std::string_view number)
{
    return DropSeparators(number);
}

std::u16string WithoutNumberSeparators(std::u16string_view number)
{
    return DropSeparators(number);
}

} // namespace wan::codec
