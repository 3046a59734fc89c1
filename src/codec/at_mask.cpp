#include "codec/at_mask.h"

#include "codec/ascii.h"

#include <algorithm>
#include <limits>

namespace wan::codec
{

namespace
{
constexpr size_t kToEnd = std::numeric_limits<size_t>::max();

enum class Form
{
    Command, // NAME=arguments, after "AT" or a ';'
    Answer,  // NAME: arguments, as a card answers
};

// Which arguments of a command or an answer hold secrets, counted from 0.
struct SecretRule
{
    std::string_view m_name;
    Form m_form;
    size_t m_first;
    size_t m_last;
};

constexpr SecretRule kSecretRules[] = {
    {"+CPIN", Form::Command, 0, 1},        // PIN, or PUK and new PIN
    {"+CPIN2", Form::Command, 0, 1},       // PIN2, or PUK2 and new PIN2
    {"+CPWD", Form::Command, 1, 2},        // facility, old password, new password
    {"+CLCK", Form::Command, 2, 2},        // facility, mode, password, class
    {"+CGAUTH", Form::Command, 3, 3},      // context, protocol, user, password
    {"^SGAUTH", Form::Command, 2, kToEnd}, // context, protocol, then the credentials
    {"$QCMIPMASS", Form::Command, 0, 0},   // MN-AAA shared secret
    {"$QCMIPMHSS", Form::Command, 0, 0},   // MN-HA shared secret
    {"$QCMIPMASSX", Form::Command, 0, 0},  // the same in hexadecimal
    {"$QCMIPMHSSX", Form::Command, 0, 0},    {"+NCODE", Form::Command, 2, 2}, // the MSL check
    {"$QCMIPMASS", Form::Answer, 0, kToEnd}, {"$QCMIPMHSS", Form::Answer, 0, kToEnd},
    {"+CSIM", Form::Answer, 1, 1}, // the response carries SRES and Kc after authentication
};

const SecretRule* FindRule(std::string_view name, Form form)
{
    for (const auto& rule : kSecretRules)
        if (rule.m_form == form && EqualsIgnoringCase(rule.m_name, name))
            return &rule;
    return nullptr;
}

// Appends arguments, masking those the rule names. A quoted argument keeps its quotes. Returns where
// the arguments end: the ';' that chains the next command, or the end.
size_t AppendArguments(std::string& out, std::string_view text, size_t position, const SecretRule* rule,
                       bool command)
{
    size_t index = 0;
    while (true)
    {
        size_t start = position;
        bool quoted = false;
        while (position < text.size())
        {
            char c = text[position];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ',' || (command && c == ';')))
                break;
            ++position;
        }
        std::string_view argument = text.substr(start, position - start);
        size_t valueStart = argument.find_first_not_of(" \t");
        if (rule && index >= rule->m_first && index <= rule->m_last && valueStart != std::string_view::npos)
        {
            size_t open = argument.find('"');
            if (open == std::string_view::npos)
            {
                size_t valueEnd = argument.find_last_not_of(" \t") + 1;
                out += argument.substr(0, valueStart);
                out += kMask;
                out += argument.substr(valueEnd);
            }
            else
            {
                out += argument.substr(0, open + 1);
                out += kMask;
                size_t close = argument.rfind('"');
                if (close > open)
                    out += argument.substr(close);
            }
        }
        else
            out += argument;
        if (position >= text.size() || text[position] == ';')
            return position;
        out += ',';
        ++position;
        ++index;
    }
}

// A command's name runs to its '=', its '?' or the next command.
size_t NameEnd(std::string_view text, size_t position)
{
    while (position < text.size() && text[position] != '=' && text[position] != ';' && text[position] != '?')
        ++position;
    return position;
}

void AppendMaskedLine(std::string& out, std::string_view line)
{
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    std::string_view text = line.substr(start);
    out += line.substr(0, start);

    if (text.size() >= 2 && EqualsIgnoringCase(text.substr(0, 2), "AT"))
    {
        out += text.substr(0, 2);
        size_t position = 2;
        while (position < text.size())
        {
            size_t nameEnd = NameEnd(text, position);
            std::string_view name = text.substr(position, nameEnd - position);
            out += name;
            position = nameEnd;
            bool testForm = position + 1 < text.size() && text[position + 1] == '?';
            if (position < text.size() && text[position] == '=' && !testForm)
            {
                out += '=';
                position = AppendArguments(out, text, position + 1, FindRule(name, Form::Command), true);
            }
            else
            {
                // A query or test form carries nothing secret; copy it up to the next command.
                size_t next = std::min(text.find(';', position), text.size());
                out += text.substr(position, next - position);
                position = next;
            }
            if (position < text.size())
            {
                out += ';';
                ++position;
            }
        }
        return;
    }

    size_t colon = text.find(':');
    const SecretRule* rule =
        colon == std::string_view::npos ? nullptr : FindRule(text.substr(0, colon), Form::Answer);
    if (!rule)
    {
        out += text;
        return;
    }
    out += text.substr(0, colon + 1);
    AppendArguments(out, text, colon + 1, rule, false);
}
} // namespace

std::string MaskSecrets(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = start;
        while (end < text.size() && !IsLineEnd(text[end]))
            ++end;
        AppendMaskedLine(out, text.substr(start, end - start));
        while (end < text.size() && IsLineEnd(text[end]))
            out += text[end++];
        start = end;
    }
    return out;
}

std::string EscapeLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string LoggableAtText(std::string_view text)
{
    return EscapeLineEnds(MaskSecrets(text));
}

} // namespace wan::codec
