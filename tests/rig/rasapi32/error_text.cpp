// RasGetErrorStringW: the texts of the Remote Access errors that the stand-in and the library meet.
#include "stand_in.h"

#include <cwchar>
#include <iterator>

namespace
{

// Turns a Remote Access error code into text by searching a constant table, with a numbered
// generic sentence for codes in range that the table lacks. The lock covers just the call count
// and the scripted error, because the table never changes.
struct ERROR_TEXT
{
    DWORD dwError;
    const WCHAR* pszText;
};

constexpr ERROR_TEXT kErrorTexts[] = {
    {ERROR_BUFFER_TOO_SMALL, L"The buffer is too small."},
    {ERROR_PORT_NOT_FOUND, L"The port was not found."},
    {ERROR_PORT_DISCONNECTED, L"The port was disconnected."},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, L"The phone book entry does not exist."},
    {ERROR_USER_DISCONNECTION, L"The connection was closed by the user."},
    {ERROR_INVALID_SIZE, L"The structure size is incorrect."},
    {ERROR_PORT_NOT_AVAILABLE, L"The modem is already in use or is not configured properly."},
    {ERROR_REQUEST_TIMEOUT, L"The request has timed out."},
    {ERROR_NO_CONNECTION, L"The connection was lost."},
    {ERROR_NO_ANSWER, L"The remote computer did not respond."},
    {ERROR_NO_CARRIER, L"There is no carrier."},
    {ERROR_AUTHENTICATION_FAILURE, L"The user name or password was not accepted."},
    {ERROR_PPP_TIMEOUT, L"The remote computer did not respond in time."},
    {ERROR_PROJECTION_NOT_COMPLETE, L"The projection is not complete."},
};

// Remote Access knows the errors from 600 on; below that it refuses the code.
constexpr DWORD kFirstRasError = 600;
constexpr DWORD kLastRasError = 999;

} // namespace

extern "C" DWORD WINAPI RasGetErrorStringW(UINT error, LPWSTR buffer, DWORD bufferChars)
{
    {
        std::lock_guard lock(rasrig::Lock());
        if (const DWORD scripted = rasrig::EnterCall("RasGetErrorStringW"))
            return scripted;
    }
    if (!buffer || error < kFirstRasError || error > kLastRasError)
        return ERROR_INVALID_PARAMETER;
    // Declared outside the branch that fills it, because text may still point into it when the
    // copy is made.
    WCHAR generic[64];
    const WCHAR* text = nullptr;
    for (const ERROR_TEXT& row : kErrorTexts)
        if (row.dwError == error)
            text = row.pszText;
    if (!text)
    {
        // Code 777, for example, gives "Remote Access error 777.", which is 24 characters and fits
        // easily, as the range check allows three digits at most.
        std::swprintf(generic, std::size(generic), L"Remote Access error %u.", error);
        text = generic;
    }
    // The text is never cut: "There is no carrier." has 20 characters and needs a buffer of 21,
    // and with 20 the call fails and leaves the buffer untouched.
    if (::wcslen(text) + 1 > bufferChars)
        return ERROR_INSUFFICIENT_BUFFER;
    ::wcscpy(buffer, text);
    return ERROR_SUCCESS;
}
