#include "codec/at_fields.h"

#include "codec/ascii.h"
#include "codec/hex.h"

#include <algorithm>

namespace wan::codec
{

namespace
{
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kOpen = '(';
constexpr char kClose = ')';
constexpr char kRange = '-';
constexpr unsigned kMaxListDepth = 8;
constexpr unsigned kMaxBit = 31;

class FieldParser
{
public:
    explicit FieldParser(std::string_view text) : m_text(text) {}

    // Fields up to the closing parenthesis (depth > 0) or the line end (depth 0).
    Result<std::vector<AtField>> Fields(unsigned depth)
    {
        std::vector<AtField> fields;
        SkipBlanks();
        if (AtLineEnd() || (depth > 0 && Peek() == kClose))
            return fields;
        while (true)
        {
            auto field = Field(depth);
            if (!field)
                return field.error();
            fields.push_back(std::move(field).value());
            SkipBlanks();
            if (AtLineEnd())
                return depth == 0 ? Result<std::vector<AtField>>(std::move(fields)) : CodecError::Malformed;
            char next = Peek();
            if (next == kClose && depth > 0)
                return fields;
            if (next != kComma)
                return CodecError::Malformed;
            ++m_position;
            SkipBlanks();
        }
    }

    size_t Position() const { return m_position; }

private:
    Result<AtField> Field(unsigned depth)
    {
        AtField field;
        if (AtLineEnd())
            return field;
        if (Peek() == kQuote)
            return Quoted(depth);
        if (Peek() == kOpen)
        {
            if (depth >= kMaxListDepth)
                return CodecError::Malformed;
            size_t start = ++m_position;
            auto items = Fields(depth + 1);
            if (!items)
                return items.error();
            if (AtLineEnd() || Peek() != kClose)
                return CodecError::Malformed;
            field.m_bList = true;
            field.m_items = std::move(items).value();
            field.m_text = m_text.substr(start, m_position - start);
            ++m_position;
            return field;
        }
        size_t start = m_position;
        while (!AtLineEnd() && Peek() != kComma && !(depth > 0 && Peek() == kClose))
            ++m_position;
        field.m_text = TrimBlanks(m_text.substr(start, m_position - start));
        return field;
    }

    // A quote closes the string only where blanks and then a separator, a line end or the end follow.
    Result<AtField> Quoted(unsigned depth)
    {
        size_t start = m_position + 1;
        for (size_t close = m_text.find(kQuote, start); close != std::string_view::npos;
             close = m_text.find(kQuote, close + 1))
        {
            size_t after = close + 1;
            while (after < m_text.size() && IsBlank(m_text[after]))
                ++after;
            if (after == m_text.size() || IsLineEnd(m_text[after]) || m_text[after] == kComma ||
                (depth > 0 && m_text[after] == kClose))
            {
                AtField field;
                field.m_bQuoted = true;
                field.m_text = m_text.substr(start, close - start);
                m_position = close + 1;
                return field;
            }
        }
        return CodecError::Malformed;
    }

    bool AtLineEnd() const { return m_position >= m_text.size() || IsLineEnd(m_text[m_position]); }
    char Peek() const { return m_text[m_position]; }
    void SkipBlanks()
    {
        while (m_position < m_text.size() && IsBlank(m_text[m_position]))
            ++m_position;
    }

    std::string_view m_text;
    size_t m_position = 0;
};

} // namespace

std::optional<int64_t> AtField::Number() const
{
    if (m_bList)
        return std::nullopt;
    std::string_view text = TrimBlanks(m_text);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    auto value = ParseDecimalNumber(text);
    if (!value)
        return std::nullopt;
    return negative ? -static_cast<int64_t>(*value) : static_cast<int64_t>(*value);
}

std::optional<uint32_t> AtField::HexNumber() const
{
    if (m_bList)
        return std::nullopt;
    return ParseHexNumber(TrimBlanks(m_text));
}

Result<std::vector<AtField>> ReadAtFields(std::string_view body, size_t* consumed)
{
    FieldParser parser(body);
    auto fields = parser.Fields(0);
    if (consumed)
        *consumed = parser.Position();
    return fields;
}

std::optional<std::string_view> FindAtResponse(std::string_view text, std::string_view prefix)
{
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t start = lineStart;
        while (start < text.size() && IsBlank(text[start]))
            ++start;
        std::string_view rest = text.substr(start);
        if (rest.size() > prefix.size() && EqualsIgnoringCase(rest.substr(0, prefix.size()), prefix) &&
            rest[prefix.size()] == ':')
        {
            rest.remove_prefix(prefix.size() + 1);
            while (!rest.empty() && IsBlank(rest.front()))
                rest.remove_prefix(1);
            return rest;
        }
        size_t end = text.find_first_of("\r\n", lineStart);
        if (end == std::string_view::npos)
            break;
        lineStart = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string_view> SplitAtLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

uint32_t ScanAtValueList(std::string_view text, unsigned maxBit, bool& malformed)
{
    // Values past the highest bit only need to stay past it.
    constexpr unsigned kValueCap = 1000;
    maxBit = std::min(maxBit, kMaxBit);
    uint32_t bits = 0;
    int depth = 0;
    bool range = false;
    unsigned previous = 0;
    malformed = false;
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (IsDigit(c))
        {
            unsigned value = 0;
            for (; i < text.size() && IsDigit(text[i]); ++i)
                value = std::min(value * 10 + unsigned(text[i] - '0'), kValueCap);
            for (unsigned bit = range ? previous : value; bit <= value && bit <= maxBit; ++bit)
                bits |= 1u << bit;
            previous = value;
            range = false;
            continue;
        }
        if (c == kOpen)
            ++depth;
        else if (c == kClose)
        {
            if (--depth <= 0)
                break;
        }
        else if (c == kRange)
            range = true;
        else if (c != ' ' && c != kComma)
            malformed = true;
        ++i;
    }
    return bits;
}

} // namespace wan::codec
