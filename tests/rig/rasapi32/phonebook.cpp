// The stand-in's phone books: entries, their credentials and dial parameters, and name checks.
#include "stand_in.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace rasrig
{
namespace
{

// The properties Remote Access gives an entry that nobody has written yet: a PPP modem dial-up with
// the options its connection wizard switches on, some of which the library has to switch off again.
void FillDefaultEntry(RASENTRYW& entry, DWORD systemSize)
{
    // Clears the whole structure first, so that every field not set below reads as zero.
    entry = {};
    entry.dwSize = systemSize;
    entry.dwfOptions = RASEO_RemoteDefaultGateway | RASEO_ModemLights | RASEO_SwCompression |
                       RASEO_IpHeaderCompression | RASEO_UseCountryAndAreaCodes | RASEO_PreviewUserPw |
                       RASEO_ShowDialingProgress | RASEO_PromoteAlternates;
    entry.dwfOptions2 = RASEO2_Internet;
    entry.dwCountryID = 1;
    entry.dwCountryCode = 1;
    entry.dwfNetProtocols = RASNP_Ip;
    entry.dwFramingProtocol = RASFP_Ppp;
    entry.dwType = RASET_Phone;
    entry.dwEncryptionType = ET_Optional;
    entry.dwRedialCount = 3;
    entry.dwRedialPause = 60;
    ::wcscpy(entry.szDeviceType, L"modem");
}

// Builds the default entry as raw bytes of the reported size. If that size is larger than
// RASENTRYW the tail stays zero, and if it is smaller the structure is cut: at 8 bytes only dwSize
// and dwfOptions remain.
std::vector<BYTE> DefaultBlock(DWORD systemSize)
{
    RASENTRYW entry;
    FillDefaultEntry(entry, systemSize);
    std::vector<BYTE> block(systemSize, 0);
    ::memcpy(block.data(), &entry, std::min<size_t>(systemSize, sizeof(entry)));
    return block;
}

// Accepts a name of 1 to RAS_MaxEntryName characters that does not start with a dot and holds no
// character below the space. Null is refused too, so callers may go on to use the name as a
// string.
bool IsValidEntryName(LPCWSTR name)
{
    if (!name || !*name || name[0] == L'.')
        return false;
    const size_t length = ::wcslen(name);
    if (length > RAS_MaxEntryName)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (name[i] < L' ')
            return false;
    return true;
}

} // namespace

// Creates an empty phone book the first time a path is seen, even for a mere lookup, so an unknown
// path is never an error. Callers that pass null all share one book. The caller must hold Lock().
Phonebook& PhonebookAt(LPCWSTR path)
{
    return GetState().phonebooks[path ? path : L""];
}

// Returns a pointer into the phone book itself, not a copy. Use it only while holding Lock(),
// since a delete, rename or reset on another thread would leave it dangling.
Entry* FindEntry(LPCWSTR path, LPCWSTR name)
{
    if (!name)
        return nullptr;
    Phonebook& phonebook = PhonebookAt(path);
    const auto found = phonebook.find(name);
    return found == phonebook.end() ? nullptr : &found->second;
}

} // namespace rasrig

using namespace rasrig;

extern "C" DWORD WINAPI RasValidateEntryNameW(LPCWSTR phoneBook, LPCWSTR entryName)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasValidateEntryNameW"))
        return scripted;
    if (!IsValidEntryName(entryName))
        return ERROR_INVALID_NAME;
    return FindEntry(phoneBook, entryName) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
}

// Callers normally call twice: first to learn the size, then with a buffer whose dwSize is filled
// in. The entry must exist even for the size query, unless the defaults are asked for.
extern "C" DWORD WINAPI RasGetEntryPropertiesW(LPCWSTR phoneBook, LPCWSTR entryName, LPRASENTRYW entry,
                                               LPDWORD entrySize, LPBYTE deviceInfo, LPDWORD deviceInfoSize)
{
    (void)deviceInfo;
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasGetEntryPropertiesW"))
        return scripted;
    if (!entrySize)
        return ERROR_INVALID_PARAMETER;
    State& state = GetState();
    // A null or empty name asks for the properties of an entry not yet written, which DefaultBlock
    // supplies.
    const bool bDefaults = !entryName || !*entryName;
    const Entry* found = bDefaults ? nullptr : FindEntry(phoneBook, entryName);
    if (!bDefaults && !found)
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    // No device data is ever returned, and the caller learns this even when the call goes on to
    // report a small buffer.
    if (deviceInfoSize)
        *deviceInfoSize = 0;
    // With a reported size of 1000, a call offering 900 gets 1000 back and ERROR_BUFFER_TOO_SMALL;
    // a retry offering 1000 passes if the entry's dwSize is also exactly 1000.
    if (!entry || *entrySize < state.dwEntrySize)
    {
        *entrySize = state.dwEntrySize;
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (entry->dwSize != state.dwEntrySize)
        return ERROR_INVALID_SIZE;
    const std::vector<BYTE> block = found ? found->block : DefaultBlock(state.dwEntrySize);
    ::memcpy(entry, block.data(), state.dwEntrySize);
    *entrySize = state.dwEntrySize;
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasSetEntryPropertiesW(LPCWSTR phoneBook, LPCWSTR entryName, LPRASENTRYW entry,
                                               DWORD entrySize, LPBYTE deviceInfo, DWORD deviceInfoSize)
{
    (void)deviceInfo;
    (void)deviceInfoSize;
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasSetEntryPropertiesW"))
        return scripted;
    if (!IsValidEntryName(entryName))
        return ERROR_INVALID_NAME;
    if (!entry)
        return ERROR_INVALID_PARAMETER;
    State& state = GetState();
    // dwSize must match exactly, while the buffer may be larger; the extra bytes are not stored.
    if (entry->dwSize != state.dwEntrySize || entrySize < state.dwEntrySize)
        return ERROR_INVALID_SIZE;
    // Creates the entry if it is new. For an existing one only the block is replaced, so its
    // credentials and TCP window survive.
    Entry& stored = PhonebookAt(phoneBook)[entryName];
    if (stored.strName.empty())
        stored.strName = entryName;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(entry);
    // Kept as bytes rather than as a RASENTRYW, because the reported size can differ from the
    // structure's.
    stored.block.assign(bytes, bytes + state.dwEntrySize);
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasDeleteEntryW(LPCWSTR phoneBook, LPCWSTR entryName)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasDeleteEntryW"))
        return scripted;
    if (!entryName)
        return ERROR_INVALID_PARAMETER;
    // The erase yields the number of entries removed, so zero means that there was no such entry.
    return PhonebookAt(phoneBook).erase(entryName) ? ERROR_SUCCESS : ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
}

extern "C" DWORD WINAPI RasRenameEntryW(LPCWSTR phoneBook, LPCWSTR oldName, LPCWSTR newName)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasRenameEntryW"))
        return scripted;
    if (!IsValidEntryName(newName))
        return ERROR_INVALID_NAME;
    Phonebook& phonebook = PhonebookAt(phoneBook);
    // A null old name is treated as an entry that does not exist, which also keeps null out of the
    // lookup and the comparison below.
    const auto found = oldName ? phonebook.find(oldName) : phonebook.end();
    if (found == phonebook.end())
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    // A change of case only is a rename to the same entry.
    if (::_wcsicmp(oldName, newName) != 0 && phonebook.count(newName))
        return ERROR_ALREADY_EXISTS;
    // The entry is moved out before the erase destroys it, and erased before the insert so that a
    // rename changing only the case gets a key in the new spelling. Its properties, credentials
    // and TCP window go along with it.
    Entry moved = std::move(found->second);
    phonebook.erase(found);
    moved.strName = newName;
    phonebook[newName] = std::move(moved);
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasGetCredentialsW(LPCWSTR phoneBook, LPCWSTR entryName,
                                           LPRASCREDENTIALSW credentials)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasGetCredentialsW"))
        return scripted;
    if (!credentials)
        return ERROR_INVALID_PARAMETER;
    if (credentials->dwSize != sizeof(RASCREDENTIALSW))
        return ERROR_INVALID_SIZE;
    const Entry* found = FindEntry(phoneBook, entryName);
    if (!found)
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    // The mask asks for the parts wanted; what comes back says which of them are stored.
    const DWORD wanted = credentials->dwMask;
    const Credentials& stored = found->credentials;
    // If the name and password are asked for but only the name is stored, the mask comes back as
    // RASCM_UserName and szPassword is left as the caller had it.
    credentials->dwMask = wanted & stored.dwMask;
    if (credentials->dwMask & RASCM_UserName)
        CopyText(credentials->szUserName, std::size(credentials->szUserName), stored.strUserName.c_str());
    if (credentials->dwMask & RASCM_Password)
        CopyText(credentials->szPassword, std::size(credentials->szPassword), stored.strPassword.c_str());
    if (credentials->dwMask & RASCM_Domain)
        CopyText(credentials->szDomain, std::size(credentials->szDomain), stored.strDomain.c_str());
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasSetCredentialsW(LPCWSTR phoneBook, LPCWSTR entryName,
                                           LPRASCREDENTIALSW credentials, WINBOOL clearCredentials)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasSetCredentialsW"))
        return scripted;
    if (!credentials)
        return ERROR_INVALID_PARAMETER;
    if (credentials->dwSize != sizeof(RASCREDENTIALSW))
        return ERROR_INVALID_SIZE;
    Entry* found = FindEntry(phoneBook, entryName);
    if (!found)
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    Credentials& stored = found->credentials;
    const DWORD mask = credentials->dwMask;
    if (clearCredentials)
    {
        // Clearing looks only at the mask and ignores the texts passed in; parts not named in the
        // mask stay stored.
        stored.dwMask &= ~mask;
        if (mask & RASCM_UserName)
            stored.strUserName.clear();
        if (mask & RASCM_Password)
            stored.strPassword.clear();
        if (mask & RASCM_Domain)
            stored.strDomain.clear();
        return ERROR_SUCCESS;
    }
    // Adds to what is stored, so setting a password alone keeps an earlier user name. Only these
    // three bits are recorded, and an empty text still counts as stored.
    stored.dwMask |= mask & (RASCM_UserName | RASCM_Password | RASCM_Domain);
    if (mask & RASCM_UserName)
        stored.strUserName = credentials->szUserName;
    if (mask & RASCM_Password)
        stored.strPassword = credentials->szPassword;
    if (mask & RASCM_Domain)
        stored.strDomain = credentials->szDomain;
    return ERROR_SUCCESS;
}

// Writes to the same Credentials that RasSetCredentialsW and RasGetCredentialsW use, so a change
// made through one is seen through the other. There is no mask here: the user name and domain are
// replaced on every successful call, even by empty texts.
extern "C" DWORD WINAPI RasSetEntryDialParamsW(LPCWSTR phoneBook, LPRASDIALPARAMSW params,
                                               WINBOOL removePassword)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasSetEntryDialParamsW"))
        return scripted;
    if (!params)
        return ERROR_INVALID_PARAMETER;
    if (params->dwSize != sizeof(RASDIALPARAMSW))
        return ERROR_INVALID_SIZE;
    Entry* found = FindEntry(phoneBook, params->szEntryName);
    if (!found)
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    Credentials& stored = found->credentials;
    stored.strUserName = params->szUserName;
    stored.strDomain = params->szDomain;
    stored.dwMask |= RASCM_UserName | RASCM_Domain;
    // When the password is to be removed, szPassword is ignored. Otherwise it is stored and marked
    // as present even if it is empty.
    if (removePassword)
    {
        stored.strPassword.clear();
        stored.dwMask &= ~RASCM_Password;
    }
    else
    {
        stored.strPassword = params->szPassword;
        stored.dwMask |= RASCM_Password;
    }
    return ERROR_SUCCESS;
}

// The caller names the entry in params->szEntryName, and the other fields are filled in. All three
// texts are copied whether or not their mask bits are set; hasPassword comes from the mask, which
// tells a stored empty password from none.
extern "C" DWORD WINAPI RasGetEntryDialParamsW(LPCWSTR phoneBook, LPRASDIALPARAMSW params, LPBOOL hasPassword)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasGetEntryDialParamsW"))
        return scripted;
    if (!params || !hasPassword)
        return ERROR_INVALID_PARAMETER;
    if (params->dwSize != sizeof(RASDIALPARAMSW))
        return ERROR_INVALID_SIZE;
    const Entry* found = FindEntry(phoneBook, params->szEntryName);
    if (!found)
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    const Credentials& stored = found->credentials;
    CopyText(params->szUserName, std::size(params->szUserName), stored.strUserName.c_str());
    CopyText(params->szPassword, std::size(params->szPassword), stored.strPassword.c_str());
    CopyText(params->szDomain, std::size(params->szDomain), stored.strDomain.c_str());
    *hasPassword = (stored.dwMask & RASCM_Password) != 0;
    return ERROR_SUCCESS;
}

// Remote Access would show its new-entry wizard; here the user always cancels it.
extern "C" DWORD WINAPI RasCreatePhonebookEntryW(HWND owner, LPCWSTR phoneBook)
{
    (void)owner;
    (void)phoneBook;
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasCreatePhonebookEntryW"))
        return scripted;
    return ERROR_CANCELLED;
}

// Sets a value that RasRigGetTcpWindow reads back. The entry must already exist, so its properties
// have to be written first.
extern "C" DWORD WINAPI DwSetEntryPropertiesPrivate(LPCWSTR phoneBook, LPCWSTR entryName, DWORD tcpWindowSize)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("DwSetEntryPropertiesPrivate"))
        return scripted;
    Entry* found = FindEntry(phoneBook, entryName);
    if (!found)
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    // A separate flag marks the window as set, so a size of 0 can be told from one never given.
    found->bHasTcpWindow = true;
    found->dwTcpWindow = tcpWindowSize;
    return ERROR_SUCCESS;
}
