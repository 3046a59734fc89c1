// What the fuzz targets share: a check whose failure is a finding, and a reader that cuts one input
// into the arguments of a codec call.
#pragma once

#include "codec/gsm_alphabet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

// A property that must hold for every input. libFuzzer keeps the input that breaks it as a crash.
#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz
{

// Takes arguments from the front of an input; what is left is the body the codec reads.
class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_data(data, size) {}

    // One octet, or 0 once the input is spent.
    uint8_t Byte()
    {
        if (m_data.empty())
            return 0;
        const uint8_t byte = m_data.front();
        m_data = m_data.subspan(1);
        return byte;
    }
    std::span<const uint8_t> Rest() const { return m_data; }
    std::string_view RestText() const
    {
        return {reinterpret_cast<const char*>(m_data.data()), m_data.size()};
    }
    // The rest as UTF-16 units, two octets each, low octet first.
    std::u16string RestUtf16() const
    {
        std::u16string text;
        for (size_t i = 0; i + 1 < m_data.size(); i += 2)
            text.push_back(static_cast<char16_t>(m_data[i] | m_data[i + 1] << 8));
        return text;
    }

private:
    std::span<const uint8_t> m_data;
};

// Whether 7-bit coding gives the text back: every character is in the alphabet, and none is the page
// break, which reads back as '?'.
inline bool ReadsBackFromGsm7(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c != u'\f' && wan::codec::GsmCodeOf(c).has_value(); });
}

} // namespace fuzz
