// What the files of the CDMA drivers share and nobody else needs: the log category, the values the
// drivers put in GprsDevice's words, and small text helpers over the codec's checks.
#pragma once

#include "cdma/cdma_modem_generic.h"
#include "device/comm/at_text.h"

#include "device/action_ids.h"
#include "device/generic_requests.h"

#include <codec/at_argument.h>
#include <support/sondrel/diagnostic.h>

#include <string>
#include <string_view>
#include <vector>

namespace cdma
{

inline constexpr const char* LOG_CATEGORY = "CDMA DEVICE";

// The device events and generic requests that the drivers send.
using namespace VelnorFsmGprs;

// Service type words of a CDMA card (GprsDevice's service word).
enum SERVICE_WORD : DWORD
{
    SERVICE_NO_SERVICE = 0x101,
    SERVICE_IN_SERVICE = 0x106,
    SERVICE_CALL_BIT = 0x100, // added while a data call is made
    SERVICE_PACKET_BIT = 0x2, // added too when the profile is not a circuit one
    SERVICE_CIRCUIT_BIT = 0x4,
    SERVICE_PROVISIONING = 0x2100, // the access application holds the port for provisioning
};

// Registration values of GprsDevice's status words (the +CREG codes; 8 is a CDMA activation).
enum REGISTRATION : DWORD
{
    REG_STATUS_NONE = 0,
    REG_STATUS_HOME = 1,
    REG_STATUS_NOT_REGISTERED = 2,
    REG_STATUS_ROAMING = 5,
    REG_STATUS_ACTIVATION = 8,
};

// The statuses of GENERIC_IOTA_STATUS.
enum IOTA_STATUS : DWORD
{
    IOTA_NOT_AVAILABLE = 0,
    IOTA_IDLE = 1,
    IOTA_RUNNING = 2,
    IOTA_FAILED = 3,
    IOTA_SUCCEEDED = 4,
};

constexpr DWORD SIM_STATUS_NO_SIM = 0x4001; // ready, PIN check state not known: the card has no SIM
constexpr const char* NO_SID = "99999";

// Whether SetDeviceLock is asked to commit the provisioning (lock the store again, reset the card): the
// connection manager hands a caller's null code on as an empty text, and no MSL is empty, so both mean
// the commit.
inline bool IsProvisioningCommit(const char* code)
{
    return !code || !*code;
}

// Copies the Mobile IP fields of a profile (NAI to the secrets' flags, reverse tunnelling included).
void CopyMobileIpBlock(CUsrConnProfile& to, const CUsrConnProfile& from);

using wan::at::SplitTokens;
// The answer that a parser is given at the final OK, without that final result line.
std::string AnswerBody(std::string_view answer);
// The text upper-cased.
std::string UpperCase(std::string_view text);
// Logs format with the answer escaped (one %s) and answers AT_PARSER_ERROR.
AT_PARSER_RESULT_ENUM FormatError(const char* format, const char* answer);
// Whether a caller's or a profile's text may become an argument of kind; logs what was refused (never
// the value, which may be a secret) when not.
inline bool CheckArgument(wan::codec::AtArgument kind, const CString& value, const char* what,
                          wan::codec::AtQuoting quoting = wan::codec::AtQuoting::Quoted)
{
    return wan::at::CheckArgument(LOG_CATEGORY, "CdmaModemGeneric", kind, value, what, quoting);
}

} // namespace cdma
