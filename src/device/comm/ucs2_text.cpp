#include "device/comm/ucs2_text.h"

#include "codec/ucs2_hex.h"
#include "platform/string_convert.h"

#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide strings are UTF-16 on this platform");

CUcs2Decoder::CUcs2Decoder(const char* text, bool bQuotedOnly)
{
    if (!text)
        return;
    const std::u16string decoded =
        bQuotedOnly ? wan::codec::DecodeUcs2QuotedStrings(text) : wan::codec::DecodeUcs2HexRuns(text);
    m_wide.emplace(decoded.begin(), decoded.end());
}

const char* CUcs2Decoder::GetText()
{
    if (!m_wide)
        return nullptr;
    if (!m_narrow)
        m_narrow = WideToMultiByte(*m_wide);
    return m_narrow->c_str();
}

CUcs2Encoder::CUcs2Encoder(const char* text)
{
    if (text)
        m_encoded = wan::codec::EncodeUcs2QuotedStrings(std::string_view(text));
}

CUcs2Encoder::CUcs2Encoder(const wchar_t* text)
{
    if (text)
        m_encoded =
            wan::codec::EncodeUcs2QuotedStrings(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}
