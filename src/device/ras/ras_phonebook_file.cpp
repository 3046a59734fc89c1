#include "device/ras/ras_phonebook_file.h"

#include "platform/string_convert.h"
#include "support/pellum/atomic_file.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{

constexpr char kBlanks[] = " \t";

std::string_view TrimLeft(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text)
{
    const size_t last = text.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

} // namespace

PHONEBOOK_EDIT_RESULT SetPhonebookTextValue(std::string& text, const char* section, const char* key,
                                            DWORD value)
{
    if (!section || !key || !*key)
        return PHONEBOOK_EDIT_NOT_FOUND;
    const std::string header = std::string("[") + section + "]";
    bool bInSection = false;
    for (size_t pos = 0; pos < text.size();)
    {
        const size_t newline = text.find('\n', pos);
        const size_t lineEnd = newline == std::string::npos ? text.size() : newline;
        size_t contentEnd = lineEnd;
        if (contentEnd > pos && text[contentEnd - 1] == '\r')
            --contentEnd;
        const std::string_view line = TrimLeft(std::string_view(text).substr(pos, contentEnd - pos));

        if (!line.empty() && line.front() == '[')
        {
            // The next section ends the one we looked in.
            if (bInSection)
                return PHONEBOOK_EDIT_NOT_FOUND;
            bInSection = TrimRight(line) == header;
        }
        else if (bInSection && line.substr(0, std::strlen(key)) == key)
        {
            const std::string_view rest = TrimLeft(line.substr(std::strlen(key)));
            if (!rest.empty() && rest.front() == '=')
            {
                const size_t valueStart = contentEnd - (rest.size() - 1);
                const std::string oldValue = text.substr(valueStart, contentEnd - valueStart);
                if (static_cast<DWORD>(std::atoi(oldValue.c_str())) == value)
                    return PHONEBOOK_EDIT_UNCHANGED;
                text.replace(valueStart, contentEnd - valueStart, std::to_string(value));
                return PHONEBOOK_EDIT_CHANGED;
            }
        }
        pos = lineEnd + 1;
    }
    return PHONEBOOK_EDIT_NOT_FOUND;
}

PHONEBOOK_EDIT_RESULT SetPhonebookFileValue(const char* path, const char* section, const char* key,
                                            DWORD value)
{
    if (!path || !*path)
        return PHONEBOOK_EDIT_FAILED;
    std::vector<BYTE> bytes;
    if (!ReadFileBytes(MultiByteToWide(path).c_str(), bytes))
        return PHONEBOOK_EDIT_FAILED;
    std::string text(bytes.begin(), bytes.end());
    const PHONEBOOK_EDIT_RESULT result = SetPhonebookTextValue(text, section, key, value);
    if (result != PHONEBOOK_EDIT_CHANGED)
        return result;
    return WriteFileAtomically(path, text.data(), static_cast<DWORD>(text.size())) ? PHONEBOOK_EDIT_CHANGED
                                                                                   : PHONEBOOK_EDIT_FAILED;
}
