#include "device/comm/at_text.h"

#include <support/sondrel/diagnostic.h>

namespace wan::at
{

std::vector<std::string> SplitKeepEmpty(std::string_view text, const char* separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find_first_of(separators, start);
        pieces.emplace_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

std::vector<std::string> SplitTokens(std::string_view text, const char* separators)
{
    std::vector<std::string> pieces;
    for (std::string& piece : SplitKeepEmpty(text, separators))
        if (!piece.empty())
            pieces.push_back(std::move(piece));
    return pieces;
}

bool CheckArgument(const char* logCategory, const char* driver, wan::codec::AtArgument kind,
                   const CString& value, const char* what, wan::codec::AtQuoting quoting)
{
    if (wan::codec::IsSafeAtArgument(kind, std::string_view(value.GetString(), value.GetLength()), quoting))
        return true;
    CDiagnostic::Logf(logCategory, "%s: refused %s, nothing sent", driver, what);
    return false;
}

} // namespace wan::at
