// The per-command time-out table "Wan\Timeouts". Each value other than "Default" is named by a command
// prefix as the command text begins (up to its first '=', '?', CR or LF, "AT+COPS") and holds up to four
// comma-separated numbers in milliseconds, in the order set, read, exec, test, each in C notation; an
// empty or missing field takes the default. "Default" holds the default time-out.
#include "device/comm/at_modem_comm.h"

#include <support/pellum/app_settings.h>
#include <support/pellum/reg_entry.h>
#include <support/sondrel/diagnostic.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Where a command's prefix ends.
constexpr const char* PREFIX_ENDS = "=?\r\n";
constexpr const char* BLANKS = " \t";

// Fills the fields present in text, in the order set, read, exec, test.
void ParseTimeoutFields(const char* text, COMM_TIMEOUT_STRUCT& row)
{
    long* const fields[] = {&row.set, &row.read, &row.exec, &row.test};
    for (long* field : fields)
    {
        const size_t length = strcspn(text, ",");
        const size_t lead = strspn(text, BLANKS);
        if (lead < length)
            *field = strtol(text + lead, nullptr, 0);
        if (text[length] != ',')
            break;
        text += length + 1;
    }
}

// The application's own root: the one chosen through CAppSettings when it differs from the user's.
HKEY ApplicationRoot()
{
    const HKEY root = CAppSettings::RegRoot();
    return root ? root : HKEY_CURRENT_USER;
}
} // namespace

void CAtModemComm::LoadTimeouts()
{
    try
    {
        int defaultTimeout = 0;
        if (CQDRegEntry(TIMEOUTS_KEY, HKEY_CURRENT_USER).GetValue(DEFAULT_TIMEOUT_VALUE, defaultTimeout) ||
            CQDRegEntry(TIMEOUTS_KEY, HKEY_LOCAL_MACHINE).GetValue(DEFAULT_TIMEOUT_VALUE, defaultTimeout))
            m_nDefaultTimeout = defaultTimeout;
        // The machine's rows first; the application's replace those of the same name.
        LoadTimeoutRows(HKEY_LOCAL_MACHINE);
        LoadTimeoutRows(ApplicationRoot());
    }
    catch (const CQDException& e)
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm load comm timeouts FAILED - %s", e.GetErrorText());
    }
}

void CAtModemComm::LoadTimeoutRows(HKEY root)
{
    const CQDRegEntry key(TIMEOUTS_KEY, root);
    for (DWORD index = key.GetValueCount(); index-- > 0;)
    {
        const CString name = key.GetValueNameAt(index);
        if (name.CompareNoCase(DEFAULT_TIMEOUT_VALUE) == 0)
            continue;
        CString data;
        key.GetValue(name, data);
        std::unique_ptr<COMM_TIMEOUT_STRUCT> row(new (std::nothrow) COMM_TIMEOUT_STRUCT{
            m_nDefaultTimeout, m_nDefaultTimeout, m_nDefaultTimeout, m_nDefaultTimeout});
        if (!row)
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: new COMM_TIMEOUT_STRUCT failed!!!");
            return;
        }
        ParseTimeoutFields(data, *row);
        m_TimeoutMap.SetAt(name, std::move(row));
    }
}

long CAtModemComm::ChooseTimeout(const char* cmd, long timeout) const
{
    if (timeout >= 0)
    {
        const size_t prefixLength = strcspn(cmd, PREFIX_ENDS);
        const COMM_TIMEOUT_STRUCT* row =
            prefixLength > 0 ? m_TimeoutMap.Lookup(CString(cmd, static_cast<int>(prefixLength))) : nullptr;
        long candidate = m_nDefaultTimeout;
        if (row)
        {
            const char* form = cmd + prefixLength;
            if (form[0] == '=')
                candidate = form[1] == '?' ? row->test : row->set;
            else if (form[0] == '?')
                candidate = row->read;
            else
                candidate = row->exec;
        }
        if (candidate >= 0)
            timeout = candidate;
    }
    if (timeout == NO_WAIT)
        return 0;
    return timeout < 0 ? -timeout : timeout;
}
