#include <support/pellum/qd_exception.h>

namespace
{

std::string SystemText(LONG error)
{
    char buffer[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(error), 0, buffer, sizeof(buffer), nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

CQDException::CQDException(const std::string& context, LONG error)
    : m_text(context + ": " + SystemText(error) + " (" + std::to_string(error) + ")"), m_error(error)
{
}
