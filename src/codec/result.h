#pragma once

// The outcome of a codec operation: a value, or the reason there is none. Codecs never throw and never
// read past what they were given; every failure comes back as one of these errors.

#include <cstdint>
#include <utility>
#include <variant>

namespace wan::codec
{

enum class CodecError : uint8_t
{
    Truncated,         // the data ends before a length read from it says it should
    Malformed,         // the data is complete but breaks its format
    WrongMessageType,  // a PDU of another kind than the decoder reads
    InvalidAddress,    // an address that cannot be coded, or whose digits are not digits
    TextTooLong,       // a message that needs more segments than a concatenated SMS can carry
    UnsupportedCoding, // a data coding that the operation does not build or count
    InvalidValidity,   // a validity period outside what TP-VP can express
    InvalidArgument,   // an argument outside the operation's range
};

template <class T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(CodecError error) : m_value(error) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_value); }
    T& value() & { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    CodecError error() const { return std::get<1>(m_value); }

private:
    std::variant<T, CodecError> m_value;
};

// For operations that produce nothing but may fail.
struct Done
{
};

} // namespace wan::codec
