// Addresses as a card sends them (originator, recipient, service centre, reply address). A decoded
// address that the encoder takes back must encode to a field that decodes to it again; the input's
// first octet chooses the encoder's options.
#include "fuzz_check.h"

#include "codec/byte_reader.h"
#include "codec/gsm_alphabet.h"
#include "codec/sms_address.h"

#include <algorithm>

namespace
{
using namespace wan::codec;

void RoundTrip(const std::u16string& address, AddressOptions options)
{
    auto field = EncodeAddress(address, options);
    if (!field)
        return;
    ByteReader reader(*field);
    auto again = DecodeAddress(reader);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(reader.AtEnd());
    if ((*field)[1] != kTypeAlphanumeric)
    {
        // The operator's e-mail relay is a network-specific number, without the international '+'.
        const bool bPlusDropped = options.m_bEmailRelay && address.front() == u'+';
        FUZZ_CHECK(*again == (bPlusDropped ? address.substr(1) : address));
        return;
    }
    // A text goes without a '+' before it, '?' stands in for what the alphabet lacks, and a trailing
    // '@' (septet 0) cannot be told from padding.
    std::u16string_view text = address;
    if (text.front() == u'+')
        text.remove_prefix(1);
    if (text.back() != u'@' && fuzz::ReadsBackFromGsm7(text))
        FUZZ_CHECK(*again == text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    const uint8_t flags = input.Byte();
    const AddressOptions options{(flags & 1) != 0, (flags & 2) != 0};
    {
        ByteReader reader(input.Rest());
        if (auto address = DecodeAddress(reader))
            RoundTrip(*address, options);
    }
    {
        ByteReader reader(input.Rest());
        if (auto address = DecodeServiceCentreAddress(reader); address && !address->empty())
        {
            auto field = EncodeServiceCentreAddress(*address);
            if (field)
            {
                ByteReader again(*field);
                auto decoded = DecodeServiceCentreAddress(again);
                FUZZ_CHECK(decoded.ok() && *decoded == *address);
            }
        }
    }
    // The caller's side: a number typed in, as UTF-16.
    RoundTrip(input.RestUtf16(), options);
    return 0;
}
