// The stand-in ActiveX controls of the older cards (Blaze.ocx and prflMngr.ocx, one source built twice).
// Each is an in-process, apartment-threaded control that stands in front of its object in the local
// server: calls are passed on to it, and the Blaze control raises the server's events to its own
// container, from the container's thread, as a hosted control does.
#include "rig_com.h"
#include "stand_in/class_factory.h"

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <map>
#include <string>

using phoenix_rig::CSinkList;
using phoenix_rig::TRigDispatch;

namespace
{

// The class the driver creates, and the server object behind it.
#if defined(RIG_BLAZE_CONTROL)
const CLSID kControlClsid = {0x3080b77b, 0xd82b, 0x4004, {0xbc, 0xc8, 0xde, 0x34, 0x1a, 0xf7, 0xd3, 0x87}};
#define RIG_SERVER_PROGID L"NVTL.Generic.Blaze.1"
#elif defined(RIG_PROFILE_MANAGER_CONTROL)
const CLSID kControlClsid = {0x448c0e90, 0x792d, 0x469e, {0x9b, 0xe1, 0x29, 0x73, 0x5d, 0xc5, 0x84, 0x21}};
#define RIG_SERVER_PROGID L"NVTL.Generic.ProfileManagerCtrl.1"
#else
#error "build as the Blaze control or the profile manager control"
#endif
const IID DIID_BlazeEvents = {0xae2775f0, 0x0a91, 0x47b9, {0xba, 0xcb, 0x88, 0x77, 0x6e, 0x2b, 0x80, 0xf0}};

// DllRegisterServer needs this handle to find the control's own path; a null handle there would
// name the program that loaded it.
HMODULE g_module = nullptr;
LONG g_objects = 0;

// Passes the server object's events on to the control's own listeners.
class CControl;

class CRelay final : public TRigDispatch<IDispatch>
{
public:
    // The relay starts attached to the control that creates it and stays so until Detach.
    explicit CRelay(CControl* control) : m_control(control) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // A dispatch event interface has the same vtable as IDispatch, so one pointer answers for
        // both. The server's connection point deals in the event IID, so refusing it here could
        // leave the control without events.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID_BlazeEvents))
        {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override;
    void Detach() { m_control = nullptr; }

private:
    // A plain back pointer without a reference: the control already holds the relay, and a counted
    // pointer back would keep both alive for good.
    CControl* m_control;
};

class CControl final : public TRigDispatch<IDispatch>,
                       public IProvideClassInfo2,
                       public IConnectionPointContainer,
                       public IConnectionPoint
{
public:
    CControl()
    {
        ::InterlockedIncrement(&g_objects);
        CLSID clsid;
        // If the class is not registered or the server does not start, m_server stays null. The
        // control still exists then, and Invoke answers RPC_E_DISCONNECTED.
        if (SUCCEEDED(::CLSIDFromProgID(RIG_SERVER_PROGID, &clsid)) &&
            SUCCEEDED(::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                         reinterpret_cast<void**>(&m_server))))
        {
            IConnectionPointContainer* container = nullptr;
            // The server's profile manager object has no connection point container, so in that
            // build this query fails and m_serverPoint and m_relay stay null. The destructor
            // therefore tests each pointer on its own.
            if (SUCCEEDED(m_server->QueryInterface(IID_IConnectionPointContainer,
                                                   reinterpret_cast<void**>(&container))))
            {
                if (SUCCEEDED(container->FindConnectionPoint(DIID_BlazeEvents, &m_serverPoint)))
                {
                    m_relay = new CRelay(this);
                    m_serverPoint->Advise(m_relay, &m_serverCookie);
                }
                container->Release();
            }
        }
    }
    ~CControl() override
    {
        if (m_serverPoint)
        {
            // Unadvise comes first, while the relay is still attached. It is a call to another
            // process, and the apartment can take an event while it waits; m_sinks is still there
            // then, because members are destroyed after this body.
            m_serverPoint->Unadvise(m_serverCookie);
            m_serverPoint->Release();
        }
        if (m_relay)
        {
            // The server may still hold a reference to the relay, so the relay can outlive the
            // control. Once detached it drops late events instead of calling into a destroyed
            // control.
            m_relay->Detach();
            m_relay->Release();
        }
        if (m_server)
            m_server->Release();
        ::InterlockedDecrement(&g_objects);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // Each interface has its own vtable in the object, so each needs its own cast. IUnknown is
        // answered with the IDispatch pointer every time, because COM compares IUnknown pointers
        // to tell whether two interfaces belong to one object.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
            *ppv = static_cast<IDispatch*>(this);
        else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
            *ppv = static_cast<IProvideClassInfo2*>(this);
        else if (IsEqualIID(riid, IID_IConnectionPointContainer))
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (IsEqualIID(riid, IID_IConnectionPoint))
            *ppv = static_cast<IConnectionPoint*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Several bases declare AddRef and Release. These overrides send them all to the one count in
    // TRigDispatch, so a reference taken through any interface keeps the whole control alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return TRigDispatch::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TRigDispatch::Release(); }

    // IDispatch: every method is the server object's.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* argError) override
    {
        if (!m_server)
            return RPC_E_DISCONNECTED;
        // The arguments go through unchanged, so the DISPIDs a container uses are those of the
        // server object, and its result and error details come back as they are.
        return m_server->Invoke(dispid, riid, lcid, flags, params, result, info, argError);
    }

    // IProvideClassInfo2: the event interface is the one thing a container asks for.
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override
    {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override
    {
        // Only the default event interface can be asked for; another kind, or a null guid, is
        // E_INVALIDARG.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !guid)
            return E_INVALIDARG;
        *guid = DIID_BlazeEvents;
        return S_OK;
    }

    // IConnectionPointContainer and its one point.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        *point = nullptr;
        if (!IsEqualIID(riid, DIID_BlazeEvents))
            return CONNECT_E_NOCONNECTION;
        *point = static_cast<IConnectionPoint*>(this);
        // The control is its own connection point, so a client that holds just the point holds the
        // control as well.
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        *iid = DIID_BlazeEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        *container = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        // These cookies belong to the control's own listeners and are unrelated to m_serverCookie,
        // which stands for the single connection from the relay to the server.
        return m_sinks.Advise(sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return m_sinks.Unadvise(cookie); }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    void Raise(DISPID dispid, DISPPARAMS* params) { m_sinks.Fire(dispid, params); }

private:
    IDispatch* m_server = nullptr;
    IConnectionPoint* m_serverPoint = nullptr;
    DWORD m_serverCookie = 0;
    CRelay* m_relay = nullptr;
    CSinkList m_sinks;
};

HRESULT CRelay::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    // Only the DISPID and the arguments matter for an event. S_OK is returned even when the
    // control is gone, so the server sees no failure.
    if (m_control)
        m_control->Raise(dispid, params);
    return S_OK;
}

stand_in::CClassFactory g_factory{[] { return static_cast<IDispatch*>(new CControl); }};

std::wstring ClassKey()
{
    // A class id as text takes 38 characters and a terminator, 39 in all, so 64 leaves room.
    wchar_t clsid[64] = {};
    ::StringFromGUID2(kControlClsid, clsid, 64);
    return std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + clsid;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // The module handle is stored before any exported function can run.
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!IsEqualCLSID(clsid, kControlClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    // The count covers the live CControl objects; S_FALSE keeps the library loaded while one
    // exists.
    return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(g_module, path, MAX_PATH);
    const std::wstring key = ClassKey() + L"\\InprocServer32";
    // With this threading model COM creates the control directly in the apartment of the thread
    // that asks for it, provided that is a single-threaded one. Without the value, the control
    // would live in the process's first such apartment.
    const std::wstring apartment = L"Apartment";
    if (::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, path,
                          static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ThreadingModel", REG_SZ, apartment.c_str(),
                      static_cast<DWORD>((apartment.size() + 1) * sizeof(wchar_t)));
    return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey().c_str());
    // The result of the deletion is not looked at, so unregistering a control that was not
    // registered also succeeds.
    return S_OK;
}
