// The process-wide binding of RasApi32.dll that every CRasHelper shares: the module, one pointer per
// entry the helper calls, whether all required entries were found, and the "RasDialEvent" message.
//
// The first helper constructed binds the library; a later constructor tries again only while the
// binding is not ready (the library may have been missing). The module is never unloaded, so the
// pointers stay valid for the life of the process. A lock guards the binding while it is made, since
// devices may be constructed on the event processor and on the detection thread; once ready it is
// only read.
#pragma once

#include "platform/library.h"

#include <windows.h>

#include <ras.h>

#include <atomic>

// The entry that sets an entry's TCP receive window is private to the system, and no header declares
// it. We call it with the phone book, the entry name and the window in bytes; it answers a RAS error.
using DW_SET_ENTRY_PROPERTIES_PRIVATE = DWORD(WINAPI*)(LPCWSTR phoneBook, LPCWSTR entryName,
                                                       DWORD tcpWindowSize);

struct CRasApi
{
    decltype(&::RasDialW) m_RasDialW = nullptr;
    decltype(&::RasGetConnectStatusW) m_RasGetConnectStatusW = nullptr;
    decltype(&::RasGetErrorStringW) m_RasGetErrorStringW = nullptr;
    decltype(&::RasHangUpW) m_RasHangUpW = nullptr;
    decltype(&::RasGetProjectionInfoW) m_RasGetProjectionInfoW = nullptr;
    decltype(&::RasCreatePhonebookEntryW) m_RasCreatePhonebookEntryW = nullptr;
    decltype(&::RasSetEntryDialParamsW) m_RasSetEntryDialParamsW = nullptr;
    decltype(&::RasGetEntryDialParamsW) m_RasGetEntryDialParamsW = nullptr;
    decltype(&::RasGetEntryPropertiesW) m_RasGetEntryPropertiesW = nullptr;
    decltype(&::RasSetEntryPropertiesW) m_RasSetEntryPropertiesW = nullptr;
    decltype(&::RasValidateEntryNameW) m_RasValidateEntryNameW = nullptr;
    decltype(&::RasGetCredentialsW) m_RasGetCredentialsW = nullptr;
    decltype(&::RasSetCredentialsW) m_RasSetCredentialsW = nullptr;
    decltype(&::RasGetConnectionStatistics) m_RasGetConnectionStatistics = nullptr;
    decltype(&::RasClearConnectionStatistics) m_RasClearConnectionStatistics = nullptr;
    decltype(&::RasDeleteEntryW) m_RasDeleteEntryW = nullptr;
    DW_SET_ENTRY_PROPERTIES_PRIVATE m_DwSetEntryPropertiesPrivate = nullptr; // optional
    decltype(&::RasEnumDevicesA) m_RasEnumDevicesA = nullptr;                // optional

    // Set once, after every pointer and the message id: a helper that sees it may use them.
    std::atomic<bool> m_bReady = false;
    UINT m_nRasMsgID = 0; // 0 until registered, which needs a ready binding

    // The binding, made or completed on this call when it is not ready yet.
    static CRasApi& Bind();
    // The binding as it stands, for the operations, which never bind.
    static CRasApi& Instance();

private:
    CRasApi() = default;
    void TryBind();

    CLibrary m_library;
};
