// Feeds one input to every codec that reads what a card sends, as PDU octets and as answer text.
// Built only with the fuzz option (scripts/fuzz); a crash or a sanitizer report is a finding.

#include "codec/at_argument.h"
#include "codec/at_echo.h"
#include "codec/at_fields.h"
#include "codec/at_mask.h"
#include "codec/hex.h"
#include "codec/iccid.h"
#include "codec/operator_id.h"
#include "codec/sms_pdu.h"
#include "codec/ucs2_hex.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace
{
using namespace wan::codec;

void Pdus(std::span<const uint8_t> octets)
{
    auto listed = SplitServiceCentre(octets);
    for (std::span<const uint8_t> tpdu : {octets, listed ? listed->m_tpdu : octets})
    {
        (void)DecodeDeliver(tpdu);
        (void)DecodeSubmit(tpdu);
        (void)DecodeStatusReport(tpdu);
    }
}

void Text(std::string_view text)
{
    if (auto fields = ReadAtFields(text); fields)
        for (const AtField& field : *fields)
        {
            (void)field.Number();
            (void)field.HexNumber();
            (void)BitsFromAtRanges(field, 31);
        }
    (void)FindAtResponse(text, "+CSQ");
    (void)SplitAtLines(text);
    (void)LoggableAtText(text);
    (void)DecodeUcs2QuotedStrings(text);
    (void)EncodeUcs2QuotedStrings(text);
    (void)IccidFromHex(text);
    (void)HomeNetworkFromImsi(text);
    (void)SplitOperatorId(text);
    (void)NormalizeQos(text);
    for (AtArgument kind : {AtArgument::PhoneNumber, AtArgument::IpAddress, AtArgument::ParameterList})
        (void)CheckAtArgument(kind, text, AtQuoting::Unquoted);
    EchoFilter echo;
    echo.Expect(text.substr(0, text.size() / 2));
    (void)echo.Strip(text.substr(text.size() / 2));
    // The PDU a listing line carries.
    Pdus(FromHexPrefix(text, 256));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pdus({data, size});
    Text({reinterpret_cast<const char*>(data), size});
    return 0;
}
