// Hexadecimal as cards send it: octets in hex, UCS2 hex text, quoted UCS2 strings inside answers and
// commands, and hexadecimal and decimal numbers. Where text decodes, encoding it back must give the
// same value again.
#include "fuzz_check.h"

#include "codec/hex.h"
#include "codec/ucs2_hex.h"

using namespace wan::codec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    const size_t maxOctets = input.Byte();
    const std::string_view text = input.RestText();

    if (auto bytes = FromHex(text))
    {
        FUZZ_CHECK(bytes->size() * 2 == text.size());
        auto again = FromHex(ToHex(*bytes));
        FUZZ_CHECK(again && *again == *bytes);
    }
    FUZZ_CHECK(FromHexPrefix(text, maxOctets).size() <= maxOctets);

    if (auto units = Ucs2HexToUtf16(text))
    {
        auto again = Ucs2HexToUtf16(Utf16ToUcs2Hex(*units));
        FUZZ_CHECK(again && *again == *units);
    }
    // Any UTF-16 text goes out as UCS2 hex and comes back whole.
    const std::u16string wide = input.RestUtf16();
    auto back = Ucs2HexToUtf16(Utf16ToUcs2Hex(wide));
    FUZZ_CHECK(back && *back == wide);

    (void)DecodeUcs2QuotedStrings(text);
    (void)DecodeUcs2HexRuns(text);
    (void)EncodeUcs2QuotedStrings(text);
    (void)EncodeUcs2QuotedStrings(std::u16string_view(wide));

    if (auto number = ParseHexNumber(text))
    {
        (void)*number;
    }
    if (auto number = ParseDecimalNumber(text))
    {
        FUZZ_CHECK(ParseDecimalNumber(std::to_string(*number)) == number);
    }
    return 0;
}
