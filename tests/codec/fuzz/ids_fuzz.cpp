// The identities a card reports: the ICCID (hex and BCD), operator ids and their numbers, the home
// network of an IMSI, BCD-coded network codes, and the signal readings derived from card numbers. An
// operator number that prints must read back as the same number.
#include "fuzz_check.h"

#include "codec/iccid.h"
#include "codec/operator_id.h"
#include "codec/signal.h"

#include <algorithm>

namespace
{
using namespace wan::codec;

uint32_t Word(fuzz::CInput& input)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | input.Byte();
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    const uint32_t word = Word(input);
    const std::string_view text = input.RestText();
    const std::span<const uint8_t> octets = input.Rest();

    if (auto iccid = IccidFromHex(text))
    {
        FUZZ_CHECK(iccid->size() <= text.size());
    }
    (void)IccidFromBcdHighFirst(octets.data(), octets.size());

    const OperatorId id = SplitOperatorId(text);
    // A two-digit network code is padded with a zero.
    FUZZ_CHECK(id.m_strMcc.size() + id.m_strMnc.size() <= text.size() + 1);
    // A five-digit id (two-digit network code) prints as it came.
    const bool bFiveDigits =
        text.size() == 5 && text[0] != '0' &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (auto number = OperatorIdNumber(text); number && bFiveDigits)
    {
        const std::string printed = OperatorIdText(*number);
        if (!printed.empty())
        {
            FUZZ_CHECK(OperatorIdNumber(printed) == number);
        }
    }
    (void)HomeNetworkFromImsi(text);
    (void)OperatorIdText(word);
    (void)DecodeBcd3(word);
    (void)FormatOperatorText(word >> 16, word & 0xFFFF);

    const int value = static_cast<int>(word);
    const int dbm = CsqToDbm(value);
    (void)GsmSignalPercent(dbm);
    (void)GsmSignalPercent(value);
    (void)CdmaCsqPercent(value);
    (void)PercentToDbm(value);
    (void)SteppedSignalPercent(value);
    return 0;
}
