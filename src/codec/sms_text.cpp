#include "codec/sms_text.h"

#include <iterator>

namespace wan::codec
{

Result<std::vector<std::string_view>> TextModeBodyLines(std::string_view body)
{
    constexpr char kBodyEnds[] = {kCtrlZ, kEscape};
    if (body.find_first_of(std::string_view(kBodyEnds, std::size(kBodyEnds))) != std::string_view::npos)
        return CodecError::InvalidArgument;
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t end; (end = body.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.push_back(body.substr(start, end - start));
    lines.push_back(body.substr(start));
    return lines;
}

bool IsEmailAddress(std::u16string_view text)
{
    for (size_t at = text.find(u'@', 1); at != std::u16string_view::npos; at = text.find(u'@', at + 1))
    {
        // The first full stop past the one that may follow the at sign; when it ends the text, none follows.
        size_t dot = text.find(u'.', at + 2);
        if (dot != std::u16string_view::npos && dot + 1 < text.size())
            return true;
    }
    return false;
}

Result<std::u16string> ComposeEmailSms(std::u16string_view address, std::u16string_view subject,
                                       std::u16string_view text)
{
    if (address.find(u'@') == std::u16string_view::npos)
        return CodecError::InvalidAddress;
    std::u16string composed(address);
    if (subject.empty())
        composed += u' ';
    else
    {
        composed += u'(';
        composed += subject;
        composed += u')';
    }
    composed += text;
    return composed;
}

} // namespace wan::codec
