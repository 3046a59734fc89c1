// AT answers and the text around commands: the quote-aware field reader, the response finder, the line
// splitter, range lists, the echo filter, the masking of logged lines and the checks of caller text that
// goes into a command. The input's first octet chooses where the echo is cut and the largest range bit.
#include "fuzz_check.h"

#include "codec/at_argument.h"
#include "codec/at_echo.h"
#include "codec/at_fields.h"
#include "codec/at_mask.h"

#include <algorithm>

namespace
{
using namespace wan::codec;

bool Inside(std::string_view part, std::string_view whole)
{
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void CheckFields(const std::vector<AtField>& fields, std::string_view body, unsigned maxBit)
{
    for (const AtField& field : fields)
    {
        FUZZ_CHECK(Inside(field.m_text, body));
        FUZZ_CHECK(field.m_bList || field.m_items.empty());
        (void)field.Number();
        (void)field.HexNumber();
        bool malformed = false;
        const uint32_t bits = ScanAtValueList(field.m_text, maxBit, malformed);
        FUZZ_CHECK(maxBit >= 31 || (bits >> (maxBit + 1)) == 0);
        CheckFields(field.m_items, body, maxBit);
    }
}

bool HasLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A vendor's parameter list stands unquoted among the arguments: its own strings close, and no ';'
// stands outside them.
bool QuotesBalancedWithoutChaining(std::string_view text)
{
    bool bInside = false;
    for (char c : text)
    {
        if (c == '"')
            bInside = !bInside;
        else if (c == ';' && !bInside)
            return false;
    }
    return !bInside;
}

constexpr AtArgument kKinds[] = {
    AtArgument::Text,        AtArgument::Apn,        AtArgument::Nai,       AtArgument::Ussd,
    AtArgument::Pin,         AtArgument::Puk,        AtArgument::Msl,       AtArgument::Rand,
    AtArgument::PhoneNumber, AtArgument::DialString, AtArgument::IpAddress, AtArgument::Spi,
    AtArgument::Secret,      AtArgument::Decimal,    AtArgument::Qos,       AtArgument::ParameterList,
};

void CheckArguments(std::string_view text)
{
    const bool bAscii = std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c < 0x7F; });
    const std::u16string wide(text.begin(), text.end());
    for (AtArgument kind : kKinds)
        for (AtQuoting quoting : {AtQuoting::Quoted, AtQuoting::Unquoted})
        {
            const AtArgumentError error = CheckAtArgument(kind, text, quoting);
            // What is let into a command can neither end it, nor chain another, nor leave its quotes.
            if (error == AtArgumentError::None)
            {
                FUZZ_CHECK(text.find_first_of(std::string_view("\r\n\x1a\x1b\0", 5)) ==
                           std::string_view::npos);
                if (kind == AtArgument::ParameterList)
                    FUZZ_CHECK(QuotesBalancedWithoutChaining(text));
                else if (quoting == AtQuoting::Quoted)
                    FUZZ_CHECK(text.find('"') == std::string_view::npos);
                else
                    FUZZ_CHECK(text.find(';') == std::string_view::npos);
            }
            if (bAscii)
                FUZZ_CHECK(CheckAtArgument(kind, wide, quoting) == error);
        }
    if (auto qos = NormalizeQos(text))
    {
        auto again = NormalizeQos(*qos);
        FUZZ_CHECK(again && *again == *qos);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    const uint8_t cut = input.Byte();
    const std::string_view text = input.RestText();
    const unsigned maxBit = cut % 40;

    size_t consumed = 0;
    if (auto fields = ReadAtFields(text, &consumed))
    {
        FUZZ_CHECK(consumed <= text.size());
        CheckFields(*fields, text, maxBit);
    }
    if (auto body = FindAtResponse(text, "+CSQ"))
    {
        FUZZ_CHECK(Inside(*body, text));
        if (auto fields = ReadAtFields(*body))
            CheckFields(*fields, text, maxBit);
    }
    for (std::string_view line : SplitAtLines(text))
    {
        FUZZ_CHECK(!line.empty() && !HasLineEnd(line) && Inside(line, text));
    }

    FUZZ_CHECK(!HasLineEnd(EscapeLineEnds(text)));
    FUZZ_CHECK(!HasLineEnd(LoggableAtText(text)));
    (void)MaskSecrets(text);

    // The echo of a command, arriving in two reads.
    const size_t split = std::min<size_t>(cut, text.size());
    EchoFilter echo;
    echo.Expect(text.substr(0, split));
    const std::string_view received = text.substr(split);
    const size_t half = received.size() / 2;
    const std::string first = echo.Strip(received.substr(0, half));
    const std::string second = echo.Strip(received.substr(half));
    FUZZ_CHECK(first.size() + second.size() <= received.size());

    CheckArguments(text);
    return 0;
}
