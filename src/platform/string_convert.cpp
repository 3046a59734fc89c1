#include "platform/string_convert.h"

#include <climits>
#include <new>

namespace
{
UINT ResolveCodePage(UINT codePage)
{
    return codePage == WAN_CP_ANSI ? CP_ACP : codePage;
}

int CheckedLength(std::size_t length)
{
    if (length > INT_MAX)
        throw std::bad_alloc();
    return static_cast<int>(length);
}
} // namespace

std::wstring MultiByteToWide(std::string_view text, UINT codePage)
{
    if (text.empty())
        return {};
    const UINT cp = ResolveCodePage(codePage);
    const int length = CheckedLength(text.size());
    const int needed = ::MultiByteToWideChar(cp, 0, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(cp, 0, text.data(), length, result.data(), needed);
    return result;
}

std::string WideToMultiByte(std::wstring_view text, UINT codePage, const char* pDefaultChar)
{
    if (text.empty())
        return {};
    const UINT cp = ResolveCodePage(codePage);
    const int length = CheckedLength(text.size());
    // UTF-7 and UTF-8 refuse a default character.
    const bool takesDefault = cp != CP_UTF7 && cp != CP_UTF8;
    const char* pDefault = takesDefault ? pDefaultChar : nullptr;
    const int needed = ::WideCharToMultiByte(cp, 0, text.data(), length, nullptr, 0, pDefault, nullptr);
    if (needed <= 0)
        return {};
    std::string result(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(cp, 0, text.data(), length, result.data(), needed, pDefault, nullptr);
    return result;
}
