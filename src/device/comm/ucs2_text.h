// Text to and from the hexadecimal UCS2 form of a card whose character set is "UCS2", in the shapes
// the transport and the drivers hold it: the decoded wide text with its narrow copy, and the encoded
// command.
#pragma once

#include <optional>
#include <string>

class CUcs2Decoder
{
public:
    // bQuotedOnly: only the contents of double-quoted strings are UCS2 hex (an answer line); else the
    // whole text is read as hex runs, anything else in it copied as it stands. A null text decodes to
    // null.
    CUcs2Decoder(const char* text, bool bQuotedOnly);

    const wchar_t* GetWideText() const { return m_wide ? m_wide->c_str() : nullptr; }
    // The decoded text in the ANSI code page, converted on first use and kept for later calls.
    const char* GetText();

private:
    std::optional<std::wstring> m_wide;
    std::optional<std::string> m_narrow;
};

class CUcs2Encoder
{
public:
    // The contents of each double-quoted string become UCS2 hex ("+1" is "002B0031"), the rest is copied;
    // a quote never closed runs to the end. A null text encodes to an empty one.
    explicit CUcs2Encoder(const char* text);
    explicit CUcs2Encoder(const wchar_t* text);

    const char* GetBuffer() const { return m_encoded.c_str(); }

private:
    std::string m_encoded;
};
