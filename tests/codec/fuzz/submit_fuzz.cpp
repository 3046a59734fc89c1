// The PDUs built for a message to send, read back: each segment must decode as the submit it was built
// as, and the segments' texts must join into the text given. The input is options, then the text.
#include "fuzz_check.h"

#include "codec/gsm_alphabet.h"
#include "codec/sms_pdu.h"
#include "codec/sms_segments.h"

#include <algorithm>

namespace
{
using namespace wan::codec;

// A number of up to 21 digits, '+' first when asked: one past what an address holds, so that the
// refusal is reached too.
std::u16string Number(fuzz::CInput& input)
{
    const uint8_t form = input.Byte();
    std::u16string number = form & 0x80 ? u"+" : u"";
    for (int i = 0, count = form % 22; i < count; ++i)
        number.push_back(static_cast<char16_t>(u'0' + input.Byte() % 10));
    return number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    const uint8_t options = input.Byte();
    const std::u16string destination = Number(input);
    const std::u16string serviceCentre = options & 0x04 ? Number(input) : u"";
    const std::u16string replyAddress = options & 0x08 ? Number(input) : u"";
    const uint8_t reference = input.Byte();
    const uint8_t validity = input.Byte();
    const std::u16string text = input.RestUtf16();

    const SmsCoding codings[] = {SmsCoding::None, SmsCoding::Gsm7, SmsCoding::Ucs2, SmsCoding::Ucs2};
    SubmitRequest request;
    request.m_text = text;
    request.m_coding = codings[options & 0x03];
    request.m_destination = destination;
    request.m_serviceCentre = serviceCentre;
    request.m_replyAddress = replyAddress;
    request.m_nClassMask = options >> 4;
    request.m_validity.m_nRelativeSeconds = validity * 600u;
    request.m_nReference = reference;

    auto pdus = BuildSubmitPdus(request);
    auto count = CountSubmitSegments(request);
    // The count reads the text alone; the build also refuses a bad address.
    if (!pdus)
        return 0;
    FUZZ_CHECK(count.ok() && *count == pdus->size());
    FUZZ_CHECK(!pdus->empty() && pdus->size() <= kMaxSegments);

    std::u16string joined;
    for (size_t i = 0; i < pdus->size(); ++i)
    {
        const SubmitPdu& pdu = (*pdus)[i];
        auto listed = SplitServiceCentre(pdu.m_bytes);
        FUZZ_CHECK(listed.ok());
        FUZZ_CHECK(listed->m_tpdu.size() == pdu.m_nTpduOctets);
        FUZZ_CHECK(listed->m_strServiceCentre == serviceCentre);
        auto submit = DecodeSubmit(listed->m_tpdu);
        FUZZ_CHECK(submit.ok());
        FUZZ_CHECK(submit->m_strDestination == destination);
        FUZZ_CHECK(submit->m_userData.m_strReplyAddress == (i == 0 ? replyAddress : u""));
        if (pdus->size() > 1)
        {
            FUZZ_CHECK(submit->m_userData.m_concat.has_value());
            FUZZ_CHECK(submit->m_userData.m_concat->m_nCount == pdus->size());
            FUZZ_CHECK(submit->m_userData.m_concat->m_nNumber == i + 1);
            FUZZ_CHECK(submit->m_userData.m_concat->m_nReference == reference);
        }
        joined += submit->m_userData.m_strText;
    }
    // UCS2 carries any text; 7-bit coding, chosen or forced, gives back the text the alphabet holds.
    const SmsCoding used = request.m_coding == SmsCoding::None ? ChooseCoding(text) : request.m_coding;
    if (used == SmsCoding::Ucs2 || fuzz::ReadsBackFromGsm7(text))
        FUZZ_CHECK(joined == text);
    return 0;
}
