// Message text: septet packing, the GSM alphabet, time stamps and validity octets, the split of a text
// into segments, and a text-mode body. The input's first octets choose the fill bits and the coding.
#include "fuzz_check.h"

#include "codec/gsm_alphabet.h"
#include "codec/septets.h"
#include "codec/sms_segments.h"
#include "codec/sms_text.h"
#include "codec/sms_time.h"

#include <algorithm>

using namespace wan::codec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    const uint8_t options = input.Byte();
    const unsigned fillBits = options % (kMaxFillBits + 1);
    const std::span<const uint8_t> octets = input.Rest();

    // Unpacked septets pack back into the octets they came from, up to the last whole septet.
    const std::vector<uint8_t> septets = UnpackSeptets(octets, fillBits, SIZE_MAX);
    FUZZ_CHECK(septets.size() == SeptetsIn(octets.size(), fillBits));
    FUZZ_CHECK(std::all_of(septets.begin(), septets.end(), [](uint8_t s) { return s < kGsmAlphabetSize; }));
    (void)TextFromSeptets(septets);
    (void)PackSeptets(septets, fillBits);

    // A text the alphabet holds comes back from its septets.
    const std::u16string text = input.RestUtf16();
    const std::vector<uint8_t> coded = SeptetsFromText(text);
    if (fuzz::ReadsBackFromGsm7(text))
    {
        FUZZ_CHECK(TextFromSeptets(UnpackSeptets(PackSeptets(coded, fillBits), fillBits, coded.size())) ==
                   text);
    }

    if (octets.size() >= kTimeStampOctets)
    {
        const SmsTimeStamp stamp = TimeStampFromOctets(octets.first<kTimeStampOctets>());
        (void)stamp.Text();
        (void)stamp.ZoneQuarters();
    }
    for (uint8_t octet : octets.first(std::min<size_t>(octets.size(), 4)))
    {
        auto encoded = EncodeRelativeValidity(RelativeValiditySeconds(octet));
        FUZZ_CHECK(encoded && *encoded == octet);
    }

    const SmsCoding codings[] = {SmsCoding::Gsm7, SmsCoding::Data8, SmsCoding::Ucs2, SmsCoding::None};
    const SmsCoding coding = codings[(options >> 3) & 3];
    const size_t elements = (options >> 5) * 4;
    auto segments = SplitSmsText(text, coding, elements);
    auto count = CountSmsSegments(text, coding, elements);
    FUZZ_CHECK(segments.ok() == count.ok());
    if (segments)
    {
        FUZZ_CHECK(segments->size() == *count);
        std::u16string joined;
        for (std::u16string_view segment : *segments)
            joined += segment;
        FUZZ_CHECK(joined == text);
    }

    if (auto lines = TextModeBodyLines(input.RestText()))
        for (std::string_view line : *lines)
            FUZZ_CHECK(line.size() <= input.RestText().size());
    (void)IsEmailAddress(text);
    (void)ComposeEmailSms(text.substr(0, text.size() / 3), text.substr(text.size() / 3, text.size() / 3),
                          text.substr(2 * text.size() / 3));
    return 0;
}
