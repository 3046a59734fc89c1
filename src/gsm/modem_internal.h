// What the capability files of GprsModemGeneric share and nobody else needs: the log category, the
// device events it reports and small text helpers over the codec's field reader.
#pragma once

#include "device/action_ids.h"
#include "device/comm/at_text.h"
#include "gsm/gprs_modem_generic.h"

#include <codec/at_argument.h>
#include <codec/at_fields.h>
#include <support/sondrel/diagnostic.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gsm
{

// The device events that the driver reports are the connection manager's action ids.
using namespace VelnorFsmGprs;

// The service-type bits live with the devices; the GSM drivers name them from here too.
using ::SERVICE_BIT;
using ::SERVICE_CIRCUIT;
using ::SERVICE_EDGE;
using ::SERVICE_GSM;
using ::SERVICE_GSM_NONE;
using ::SERVICE_HSDPA;
using ::SERVICE_HSPA;
using ::SERVICE_NONE;
using ::SERVICE_PACKET;
using ::SERVICE_UTRAN;

inline constexpr const char* LOG_CATEGORY = "GSM DEVICE";

// The generic request that tells the caller no PDP context fits the profile.
constexpr DWORD GENERIC_NO_PDP_CONTEXT = 32;
// The RAS state that a failed dial reports with its error.
constexpr DWORD RAS_DISCONNECTED_STATE = 8193;
// How long a run of exchanges waits for the transport's data lock, which keeps other senders out
// until the run is done.
constexpr DWORD DATA_LOCK_MS = 2000;

// Access-technology selections (SERVICE_FEATURES_ENUM values) of the vendor drivers, and the mask of
// all the cards accept.
enum SERVICE_SELECTION : DWORD
{
    SELECTION_ANY = 1,
    SELECTION_GSM_ONLY = 2,
    SELECTION_UMTS_ONLY = 4,
    SELECTION_GSM_FIRST = 8,
    SELECTION_UMTS_FIRST = 16,
};

inline bool IsRegistered(DWORD status)
{
    return status == REG_HOME || status == REG_ROAMING;
}

// The first line of an answer, without its line end.
inline std::string_view FirstLine(std::string_view text)
{
    const size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

using wan::at::SplitKeepEmpty;
using wan::at::SplitTokens;

// The fields of the first line that begins with prefix and a colon; Malformed when there is none.
wan::codec::Result<std::vector<wan::codec::AtField>> ReadResponseFields(std::string_view text,
                                                                        std::string_view prefix);
// Whether that line is a test-form answer ("+CSQ: (0-31,99),(0-7,99)").
bool IsTestAnswer(std::string_view text, std::string_view prefix);

// Holds the transport's data mutex for a scope. A parser takes it on the receiver thread, so a sender
// releases it before it sends anything.
class CDataLock
{
public:
    CDataLock(CAtModemComm* comm, DWORD timeoutMs)
        : m_pComm(comm && comm->LockData(timeoutMs) ? comm : nullptr)
    {
    }
    ~CDataLock() { Release(); }
    CDataLock(const CDataLock&) = delete;
    CDataLock& operator=(const CDataLock&) = delete;

    bool Held() const { return m_pComm != nullptr; }
    void Release()
    {
        if (m_pComm)
            m_pComm->UnlockData();
        m_pComm = nullptr;
    }

private:
    CAtModemComm* m_pComm;
};

// Card-type bits (the feature record's CardType and the model bits the driver adds) that the SMS and
// phonebook code reads.
constexpr DWORD CARD_TYPE_NO_MT_LISTING = 0x04;    // the combined storage MT is not listed
constexpr DWORD CARD_TYPE_PHONEBOOK_UCS2 = 0x20;   // phonebook transfers run in UCS2
constexpr DWORD CARD_TYPE_PHONEBOOK_SUFFIX = 0x40; // the entry text ends in "/H", "/M", "/W", "/F" or "/O"
// The tokens of an answer's first line cut at any of the separators, empty pieces dropped; the vendor
// answers "_OCTI: 0,3" give the prefix, then the values.
inline std::vector<std::string> FirstLineTokens(std::string_view text, const char* separators = " :,")
{
    return SplitTokens(FirstLine(text), separators);
}
// A token's decimal value; none for a token that is no number.
std::optional<long> DecimalValue(std::string_view token);
// The value at index of the tokens, when it is there and a number.
inline std::optional<long> TokenValue(const std::vector<std::string>& tokens, size_t index)
{
    return index < tokens.size() ? DecimalValue(tokens[index]) : std::nullopt;
}
// The text with the characters of trim removed from both ends.
std::string Trimmed(std::string_view text, const char* trim = " ");
// The text after marker ("^SYSINFO:"), or the whole text when it holds none.
std::string_view TextAfter(std::string_view text, std::string_view marker);
// A subscriber number in groups of four digits counted from the right: "09012345678" is
// "090-1234-5678"; four characters or fewer stay as they are.
CString GroupInFours(const CString& number);

// Whether a caller's text may go into a command as the given kind; logs which kind was refused.
inline bool CheckArgument(wan::codec::AtArgument kind, const CString& value, const char* what,
                          wan::codec::AtQuoting quoting = wan::codec::AtQuoting::Quoted)
{
    return wan::at::CheckArgument(LOG_CATEGORY, "GprsModemGeneric", kind, value, what, quoting);
}

} // namespace gsm
