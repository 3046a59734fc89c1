// Received PDUs: the service-centre split of a listing's PDU and the three TPDU decoders. Whatever the
// card sends, a decoder answers a message or an error, and what it answers is consistent.
#include "fuzz_check.h"

#include "codec/sms_pdu.h"

namespace
{
using namespace wan::codec;

void CheckUserData(const SmsUserData& data)
{
    if (data.m_concat)
    {
        FUZZ_CHECK(data.m_concat->m_nNumber >= 1);
        FUZZ_CHECK(data.m_concat->m_nNumber <= data.m_concat->m_nCount);
    }
    FUZZ_CHECK(data.m_coding == CodingFromDcs(data.m_nDcs));
    FUZZ_CHECK(!data.m_bReplyAddressInvalid || data.m_strReplyAddress.empty());
}

void DecodeAll(std::span<const uint8_t> tpdu)
{
    if (auto deliver = DecodeDeliver(tpdu))
    {
        FUZZ_CHECK(MessageTypeOf(deliver->m_nFirstOctet) == SmsMessageType::Deliver);
        CheckUserData(deliver->m_userData);
        (void)deliver->m_serviceCentreTime.Text();
    }
    if (auto submit = DecodeSubmit(tpdu))
    {
        FUZZ_CHECK(MessageTypeOf(submit->m_nFirstOctet) == SmsMessageType::Submit);
        CheckUserData(submit->m_userData);
    }
    if (auto report = DecodeStatusReport(tpdu))
    {
        FUZZ_CHECK(MessageTypeOf(report->m_nFirstOctet) == SmsMessageType::StatusReport);
        if (report->m_userData)
            CheckUserData(*report->m_userData);
        (void)report->m_dischargeTime.Text();
        (void)report->m_dischargeTime.ZoneQuarters();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> pdu(data, size);
    DecodeAll(pdu);
    if (auto listed = SplitServiceCentre(pdu))
    {
        // The TPDU lies inside the listed PDU, after the service-centre part.
        FUZZ_CHECK(listed->m_tpdu.data() >= data);
        FUZZ_CHECK(listed->m_tpdu.data() + listed->m_tpdu.size() == data + size);
        DecodeAll(listed->m_tpdu);
    }
    return 0;
}
