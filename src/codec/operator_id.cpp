#include "codec/operator_id.h"

#include "codec/hex.h"

#include <algorithm>
#include <cstdio>

namespace wan::codec
{

namespace
{
constexpr size_t kMccDigits = 3;
constexpr size_t kMaxMncDigits = 3;
constexpr size_t kFullIdDigits = kMccDigits + kMaxMncDigits;
constexpr uint32_t kMncScale = 1000;
constexpr uint32_t kPadFactor = 10;

// Countries whose network codes have three digits, and the exceptions inside two of them.
struct MncRange
{
    uint32_t m_first;
    uint32_t m_last;
};
constexpr MncRange kThreeDigitCountries[] = {
    {310, 316}, {330, 330}, {332, 332}, {334, 334}, {342, 342}, {346, 346},
    {348, 348}, {352, 352}, {654, 654}, {732, 732}, {748, 748},
};
constexpr uint32_t kCanada = 302;
constexpr uint32_t kCanadaTwoDigitNetwork = 30200; // first five digits
constexpr uint32_t kSenegal = 616;
constexpr uint32_t kSenegalThreeDigitNetwork = 616004;

bool HasThreeDigitNetwork(uint32_t network)
{
    uint32_t mcc = network / kMncScale;
    if (mcc == kCanada)
        return network / kPadFactor != kCanadaTwoDigitNetwork;
    if (mcc == kSenegal)
        return network == kSenegalThreeDigitNetwork;
    return std::any_of(std::begin(kThreeDigitCountries), std::end(kThreeDigitCountries),
                       [mcc](const MncRange& r) { return mcc >= r.m_first && mcc <= r.m_last; });
}
} // namespace

OperatorId SplitOperatorId(std::string_view id)
{
    OperatorId split;
    split.m_strMcc = id.substr(0, std::min(id.size(), kMccDigits));
    if (id.size() > kMccDigits)
    {
        split.m_strMnc = id.substr(kMccDigits, kMaxMncDigits);
        if (split.m_strMnc.size() < kMaxMncDigits)
            split.m_strMnc += '0';
    }
    return split;
}

std::optional<uint32_t> OperatorIdNumber(std::string_view id)
{
    auto number = ParseDecimalNumber(id);
    if (!number || id.size() > kFullIdDigits)
        return std::nullopt;
    return id.size() < kFullIdDigits ? *number * kPadFactor : *number;
}

std::optional<uint32_t> HomeNetworkFromImsi(std::string_view imsi)
{
    size_t start = imsi.find_first_of("0123456789");
    if (start == std::string_view::npos || imsi.size() - start < kFullIdDigits)
        return std::nullopt;
    auto network = ParseDecimalNumber(imsi.substr(start, kFullIdDigits));
    if (!network)
        return std::nullopt;
    return HasThreeDigitNetwork(*network) ? *network : *network / kPadFactor * kPadFactor;
}

std::string OperatorIdText(uint32_t network)
{
    std::string text = std::to_string(network);
    if (text.size() == kFullIdDigits && !HasThreeDigitNetwork(network))
        text.pop_back();
    return text;
}

} // namespace wan::codec

namespace wan::codec
{

std::optional<uint32_t> DecodeBcd3(uint32_t value)
{
    if (value > 0xFFF)
        return std::nullopt;
    uint32_t number = 0;
    for (int shift = 8; shift >= 0; shift -= 4)
    {
        const uint32_t digit = (value >> shift) & 0xF;
        if (digit > 9)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

namespace
{

// Where the MNC of a known pair takes three characters: in the listed countries; in Canada except for its
// network 0; in Senegal for network 4; and wherever the MNC has three digits.
bool HasThreeDigitMnc(uint32_t mcc, uint32_t mnc)
{
    if (mcc == kCanada)
        return mnc != 0;
    if (mcc == kSenegal)
        return mcc * kMncScale + mnc == kSenegalThreeDigitNetwork || mnc > 99;
    return mnc > 99 || std::any_of(std::begin(kThreeDigitCountries), std::end(kThreeDigitCountries),
                                   [mcc](const MncRange& r) { return mcc >= r.m_first && mcc <= r.m_last; });
}

} // namespace

std::optional<std::string> FormatOperatorText(uint32_t mcc, uint32_t mnc)
{
    if (mcc > 999 || mnc > 999)
        return std::nullopt;
    char text[8];
    if (HasThreeDigitMnc(mcc, mnc))
        std::snprintf(text, sizeof(text), "%03u%03u", static_cast<unsigned>(mcc), static_cast<unsigned>(mnc));
    else
        std::snprintf(text, sizeof(text), "%03u%02u0", static_cast<unsigned>(mcc),
                      static_cast<unsigned>(mnc));
    return std::string(text);
}

} // namespace wan::codec
