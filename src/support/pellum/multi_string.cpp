#include <support/pellum/multi_string.h>

#include <string>

namespace
{

template <typename CH> const CH* First(const CH* list)
{
    return list && *list ? list : nullptr;
}

template <typename CH> const CH* Next(const CH* current)
{
    if (!current || !*current)
        return nullptr;
    const CH* next = current + std::char_traits<CH>::length(current) + 1;
    return *next ? next : nullptr;
}

template <typename CH> size_t Length(const CH* list)
{
    if (!list)
        return 0;
    const CH* walk = list;
    while (*walk)
        walk += std::char_traits<CH>::length(walk) + 1;
    return static_cast<size_t>(walk - list) + 1;
}

} // namespace

const wchar_t* CMultiStringHelper::GetFirstMultiString(const wchar_t* list)
{
    return First(list);
}

const char* CMultiStringHelper::GetFirstMultiString(const char* list)
{
    return First(list);
}

const wchar_t* CMultiStringHelper::GetNextMultiString(const wchar_t* current)
{
    return Next(current);
}

const char* CMultiStringHelper::GetNextMultiString(const char* current)
{
    return Next(current);
}

size_t CMultiStringHelper::MultiLen(const wchar_t* list)
{
    return Length(list);
}

size_t CMultiStringHelper::MultiLen(const char* list)
{
    return Length(list);
}
