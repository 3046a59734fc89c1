#pragma once

// The check that every text from a caller, a profile or a file passes before it becomes part of an AT
// command. A double quote or a control character could end a string or the command itself, and in an
// unquoted argument a ';' or ',' could chain a command or add an argument, so such a text is refused and
// nothing is sent. Kinds with a form of their own (codes, numbers, RAND, QoS) must also have that form.
// Raw and generic commands, which the caller writes whole, are not checked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wan::codec
{

enum class AtArgument : uint8_t
{
    Text,          // a phonebook name, any printable text
    Apn,           // up to 100 characters
    Nai,           // a Mobile IP network access identifier
    Ussd,          // a USSD request, not empty
    Pin,           // 4 to 8 digits, also PIN2 and the SIM lock password
    Puk,           // 8 digits
    Control,       // 4 to 16 digits: a personalisation key (network, subset, provider, corporate) or
                   // the phone's own lock code
    Msl,           // the CDMA master subsidy lock: 6 digits
    Rand,          // 32 hexadecimal digits
    PhoneNumber,   // '+' first, then digits, '*', '#', A-D and the dial modifiers
    DialString,    // a phone number after ATD, where ',' is a pause
    IpAddress,     // dotted IPv4, or IPv6 hexadecimal digits and colons
    Spi,           // a security parameter index: decimal, 32 bits
    Secret,        // a Mobile IP shared secret
    Decimal,       // a decimal number, such as a bearer service type
    Qos,           // up to five numbers separated by commas or blanks
    ParameterList, // a vendor's parameter text: quotes balanced, no ';' outside them
};

enum class AtQuoting : uint8_t
{
    Quoted,   // the text goes between double quotes
    Unquoted, // the text stands as it is among the arguments
};

enum class AtArgumentError : uint8_t
{
    None,
    Length,    // too short or too long for its kind
    Character, // a character that would change what the command does
    Form,      // the characters are harmless, but not of the kind's form
};

AtArgumentError CheckAtArgument(AtArgument kind, std::string_view value,
                                AtQuoting quoting = AtQuoting::Quoted);
AtArgumentError CheckAtArgument(AtArgument kind, std::u16string_view value,
                                AtQuoting quoting = AtQuoting::Quoted);

inline bool IsSafeAtArgument(AtArgument kind, std::string_view value, AtQuoting quoting = AtQuoting::Quoted)
{
    return CheckAtArgument(kind, value, quoting) == AtArgumentError::None;
}

// A QoS text with commas between its numbers ("2 4 3" becomes "2,4,3"); nothing when it is not up to
// five numbers separated by commas or blanks. An empty text stays empty.
std::optional<std::string> NormalizeQos(std::string_view text);

// A phone number as people write it in an address book, "+49 (171) 123-45.67", without the blanks,
// '-', '.', '(' and ')' that only group its digits; every other character stays for the check.
std::string WithoutNumberSeparators(std::string_view number);
std::u16string WithoutNumberSeparators(std::u16string_view number);

} // namespace wan::codec
