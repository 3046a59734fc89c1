// GprsModemGeneric: the names of the phonebook and SMS storages, and the SMS and phonebook slots of
// this class. Until the card's storages are read over AT, those slots answer as for a card without
// SMS and phonebook support, and their answers complete their exchanges without being read.
#include "gsm/modem_internal.h"

#include <cstring>

using namespace gsm;

namespace
{

struct STORAGE_NAME
{
    const char* name;
    DWORD storage;
};

// In the order in which a mask is named: the first bit set wins.
constexpr STORAGE_NAME STORAGE_NAMES[] = {
    {"SM", WAN_DEV_MEM_SM}, {"ME", WAN_DEV_MEM_ME}, {"MT", WAN_DEV_MEM_MT}, {"LD", WAN_DEV_MEM_LD},
    {"MC", WAN_DEV_MEM_MC}, {"RC", WAN_DEV_MEM_RC}, {"SD", WAN_DEV_MEM_SD}, {"EN", WAN_DEV_MEM_EN},
    {"ON", WAN_DEV_MEM_ON}, {"FD", WAN_DEV_MEM_FD},
};
constexpr size_t STORAGE_NAME_CHARS = 2;

// An answer that completes its exchange and is not read.
AT_PARSER_RESULT_ENUM Unread(AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response, [] { return AT_PARSER_DONE; });
}

} // namespace

const char* GprsModemGeneric::TranslateMemType(DWORD storage)
{
    for (const STORAGE_NAME& entry : STORAGE_NAMES)
        if (storage & entry.storage)
            return entry.name;
    return nullptr;
}

DWORD GprsModemGeneric::TranslateMemType(const char* name)
{
    if (!name)
        return 0;
    name += std::strspn(name, "\" ");
    for (const STORAGE_NAME& entry : STORAGE_NAMES)
        if (std::strncmp(name, entry.name, STORAGE_NAME_CHARS) == 0)
            return entry.storage;
    return 0;
}

bool GprsModemGeneric::SelectSmsMemory(DWORD)
{
    return false;
}

WAN_RESULT_ENUM GprsModemGeneric::SmsSendPdu(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsModemGeneric::SmsSendText(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsModemGeneric::DecodeSmsDeliver(CGsmSmsMsg&, BYTE*, int)
{
    return false;
}

bool GprsModemGeneric::DecodeSmsSubmit(CGsmSmsMsg&, BYTE*, int)
{
    return false;
}

int GprsModemGeneric::DecodeSmsAddress(CStringW&, BYTE*, int)
{
    return 0;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParsePROMPT(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPMS(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMGL(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMGR(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPBS(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPBR(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCSCS(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMGW(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCNMI(const char*, AT_RESPONSE_ENUM response)
{
    return Unread(response);
}

// A new-message indication arrives on its own: it is taken so that it never joins another answer.
AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMTI(const char*, AT_RESPONSE_ENUM response)
{
    return (response & AT_RESPONSE_ERROR) ? AT_PARSER_ERROR : AT_PARSER_CONSUMED;
}
