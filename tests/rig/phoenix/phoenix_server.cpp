// The stand-in automation server Phoenix.exe: a real local COM server in a process of its own, with
// its own card state, so that the driver's calls cross the apartment and process boundary the way they
// do on a real card. "/Regserver" writes its classes below HKEY_LOCAL_MACHINE\SOFTWARE\Classes of the
// prefix and ends; started by COM ("-Embedding") it serves until its last object goes.
//
// The Blaze object raises its events from inside the client's own calls (device state while a
// connection comes up) and from the server's timer, so that they re-enter the caller while it waits.
// The server runs on one apartment thread; every call and every event is made on it.
#include "phoenix_rig_keys.h"
#include "rig_com.h"
#include "stand_in/class_factory.h"

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>
#include <shellapi.h>

#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace phoenix_rig;

namespace
{

// The Blaze event interface, as the server's clients listen to it.
const IID DIID_BlazeEvents = {0xae2775f0, 0x0a91, 0x47b9, {0xba, 0xcb, 0x88, 0x77, 0x6e, 0x2b, 0x80, 0xf0}};

// The DISPIDs under which FireEvent calls the listeners, each with a single long as its argument.
enum EVENT_DISPID : DISPID
{
    EVENT_SIGNAL = 1,
    EVENT_ROAMING = 2,
    EVENT_DEVICE_STATE = 3,
    EVENT_NETWORK = 7,
    EVENT_ACTIVATION = 8,
};

// The order of the values matters: the client's method 3 compares with STATE_SEARCHING, so 5 and
// above report a network while 2 and 4 report none.
enum STATE : long
{
    STATE_INITIALIZING = 2,
    STATE_LOCKED = 4,
    STATE_SEARCHING = 5,
    STATE_IDLE = 6,
    STATE_CONNECTING = 7,
    STATE_AUTHENTICATING = 8,
    STATE_CONNECTED = 9,
    STATE_ACTIVATION = 11,
};

// Activation statuses that the Blaze object reports.
constexpr long kActivationSucceeded = 14;

// SetTimer ignores this id when it is given no window and makes up its own, so the callbacks stop
// their timer by the id they are handed.
constexpr UINT_PTR kInitialiseTimer = 1;
constexpr UINT kInitialiseMs = 300;
// A card that comes up activating finishes a moment after its client has started to follow it.
constexpr UINT kActivationMs = 300;

// --- the registry channel ---------------------------------------------------------------------------

DWORD ReadDword(const wchar_t* name, DWORD fallback)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type filter makes a value of another type fail like an absent one, and both give the
    // fallback.
    if (::RegGetValueW(HKEY_CURRENT_USER, kRigKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return fallback;
    return value;
}

std::wstring ReadText(const wchar_t* name, const wchar_t* fallback)
{
    // Room for 511 characters and a terminator. A longer value makes the read fail, so the caller
    // gets the fallback and not a shortened text.
    wchar_t text[512] = {};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, kRigKey, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return fallback;
    return text;
}

// RegSetKeyValueW creates the key when it is absent, so neither kRigKey nor kCallsKey has to exist
// beforehand.
void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

void WriteText(const wchar_t* name, const std::wstring& text)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kRigKey, name, REG_SZ, text.c_str(),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void CountCall(const wchar_t* name)
{
    // The count stays 0 when there is no value yet, so the first call writes 1. Reading and
    // writing are separate steps; this holds together because the server answers its calls on one
    // thread.
    DWORD count = 0;
    DWORD size = sizeof count;
    ::RegGetValueW(HKEY_CURRENT_USER, kCallsKey, name, RRF_RT_REG_DWORD, nullptr, &count, &size);
    WriteDword(kCallsKey, name, count + 1);
}

// --- arguments ----------------------------------------------------------------------------------------

// The arguments of one call, in the order of the method's signature.
class CArgs
{
public:
    explicit CArgs(DISPPARAMS* params) : m_params(params) {}
    UINT Count() const { return m_params ? m_params->cArgs : 0; }
    VARIANT* At(UINT i) const
    {
        if (i >= Count())
            return nullptr;
        // COM passes arguments last first. With three arguments, At(0) reads rgvarg[2] and At(2)
        // reads rgvarg[0].
        VARIANT* v = &m_params->rgvarg[m_params->cArgs - 1 - i];
        // Script-style callers wrap a value in a variant by reference; unwrapping it here lets the
        // readers below treat both forms alike.
        return (v->vt == (VT_BYREF | VT_VARIANT)) ? v->pvarVal : v;
    }
    long Long(UINT i) const
    {
        VARIANT* v = At(i);
        VARIANT converted;
        ::VariantInit(&converted);
        // A missing argument and one that cannot be converted both read as 0, while the text "7"
        // reads as 7. The converted value is a plain integer, so it needs no clearing.
        if (!v || FAILED(::VariantChangeType(&converted, v, 0, VT_I4)))
            return 0;
        return converted.lVal;
    }
    std::wstring Text(UINT i) const
    {
        VARIANT* v = At(i);
        if (!v)
            return {};
        // The length comes from the BSTR itself, so embedded nulls are kept, and a null BSTR is
        // the empty text. Other types are not converted: a number reads as empty.
        if (v->vt == VT_BSTR)
            return v->bstrVal ? std::wstring(v->bstrVal, ::SysStringLen(v->bstrVal)) : std::wstring();
        if (v->vt == (VT_BYREF | VT_BSTR))
            return *v->pbstrVal ? std::wstring(*v->pbstrVal, ::SysStringLen(*v->pbstrVal)) : std::wstring();
        return {};
    }
    std::string Bytes(UINT i) const
    {
        VARIANT* v = At(i);
        if (!v || v->vt != VT_BSTR || !v->bstrVal)
            return {};
        // A raw record is bytes carried in a BSTR, so its length is taken in bytes. For a record
        // of 3 bytes SysStringLen would report 1 character and lose the last byte.
        return std::string(reinterpret_cast<const char*>(v->bstrVal), ::SysStringByteLen(v->bstrVal));
    }
    IDispatch* Dispatch(UINT i) const
    {
        VARIANT* v = At(i);
        // The pointer is borrowed from the caller's argument and holds for the duration of the
        // call; a method that kept it would need its own reference.
        return v && v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
    }
    // Writes an out argument: the caller passes a variant by reference.
    void Out(UINT i, long value) const
    {
        // When the caller passed no variant by reference in this place, the value is dropped and
        // the call goes on.
        if (VARIANT* v = OutSlot(i))
        {
            v->vt = VT_I4;
            v->lVal = value;
        }
    }
    void Out(UINT i, const std::wstring& text) const
    {
        if (VARIANT* v = OutSlot(i))
        {
            v->vt = VT_BSTR;
            // The new string belongs to the caller's variant from here on, and the caller frees it
            // by clearing the variant.
            v->bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        }
    }
    void OutBytes(UINT i, const std::string& bytes) const
    {
        if (VARIANT* v = OutSlot(i))
        {
            v->vt = VT_BSTR;
            // Allocated by byte count so that a record of odd length, or with nulls in it, arrives
            // whole.
            v->bstrVal = ::SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
        }
    }
    void Out(UINT i, const std::vector<std::wstring>& texts) const
    {
        VARIANT* v = OutSlot(i);
        if (!v)
            return;
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
        for (LONG k = 0; k < static_cast<LONG>(texts.size()); ++k)
        {
            BSTR text = ::SysAllocString(texts[k].c_str());
            ::SafeArrayPutElement(array, &k, text);
            ::SysFreeString(text);
        }
        v->vt = VT_ARRAY | VT_BSTR;
        v->parray = array;
    }

private:
    // Unlike At, this accepts nothing but a variant by reference, as there is no other place to
    // write to. The old content is cleared first, so a string the caller left in it is released
    // and not overwritten.
    VARIANT* OutSlot(UINT i) const
    {
        if (i >= Count())
            return nullptr;
        VARIANT* v = &m_params->rgvarg[m_params->cArgs - 1 - i];
        if (v->vt != (VT_BYREF | VT_VARIANT))
            return nullptr;
        ::VariantClear(v->pvarVal);
        return v->pvarVal;
    }
    DISPPARAMS* m_params;
};

// --- the server's life --------------------------------------------------------------------------------

LONG g_objects = 0;
// The server ends when both this and g_objects are 0. That is tested only when one of them falls,
// so a server that has not yet handed out an object keeps waiting.
LONG g_locks = 0;
DWORD g_mainThread = 0;

// Which of the clients' threads made the calls: COM carries the calling thread's logical id with each
// call. A call nested in one of the server's own events carries the server's id, and is left out.
GUID g_ownLogicalThread = {};
// One entry for each distinct caller; its size is what the tests read. Calls arrive on the
// apartment thread alone, so the list has no lock.
std::vector<GUID> g_callingThreads;

void NoteCallingThread()
{
    GUID caller = {};
    if (FAILED(::CoGetCurrentLogicalThreadId(&caller)) || IsEqualGUID(caller, g_ownLogicalThread))
        return;
    // Two client threads that make fifty calls between them leave CallingThreads at 2, because a
    // known id returns before the count is written again.
    for (const GUID& known : g_callingThreads)
    {
        if (IsEqualGUID(known, caller))
            return;
    }
    g_callingThreads.push_back(caller);
    WriteDword(kRigKey, kCallingThreads, static_cast<DWORD>(g_callingThreads.size()));
}

void ObjectGone()
{
    // The quit message is posted, not acted on here, so the release that led to it can still
    // return to its client before the message loop ends.
    if (::InterlockedDecrement(&g_objects) == 0 && g_locks == 0)
        ::PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
}

// One automation object: IDispatch over a table of methods by DISPID.
class CAutomation : public TRigDispatch<IDispatch>
{
public:
    using METHOD = std::function<void(const CArgs&, VARIANT* result)>;

    // Counting in the constructor and destructor covers every automation object, whichever class
    // makes it.
    CAutomation() { ::InterlockedIncrement(&g_objects); }
    ~CAutomation() override { ObjectGone(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
            *ppv = static_cast<IDispatch*>(this);
        else
            *ppv = Extra(riid);
        // Interfaces beyond IDispatch come from Extra, so a derived class adds one without
        // repeating this method.
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override;

protected:
    // The result must already be cast to the interface asked for: it passes through void*, and no
    // adjustment between base classes can happen afterwards.
    virtual void* Extra(REFIID) { return nullptr; }
    // The name under which calls of this object are counted: a prefix and the DISPID.
    virtual const wchar_t* Family() const { return L""; }

    std::map<DISPID, METHOD> m_methods;
    // Values written to the object by property puts, copied so that they outlast the call that
    // brought them.
    std::map<DISPID, VARIANT> m_properties;
};

void SetLong(VARIANT* result, long value)
{
    // A caller that does not want the result passes null. Otherwise the variant is overwritten
    // without being cleared, since by COM's rules the caller hands in an empty one.
    if (result)
    {
        result->vt = VT_I4;
        result->lVal = value;
    }
}

void SetText(VARIANT* result, const std::wstring& text)
{
    if (result)
    {
        result->vt = VT_BSTR;
        // The caller owns the string and frees it with the variant.
        result->bstrVal = ::SysAllocString(text.c_str());
    }
}

// Each call to any object of the server comes through here: the thread is noted, a property put is
// stored, and another call is counted, checked against the fault switches and then answered from
// m_methods or m_properties.
HRESULT CAutomation::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO*, UINT*)
{
    NoteCallingThread();
    const CArgs args(params);
    // The client's family is empty, so its method 17 is counted as "17"; the same DISPID on the
    // Blaze object is "Blaze17".
    std::wstring name = Family() + std::to_wstring(dispid);
    // Puts return from this block, so they are neither counted below kCallsKey nor subject to the
    // fault switches.
    if (flags & DISPATCH_PROPERTYPUT)
    {

        VARIANT copy;
        ::VariantInit(&copy);
        if (VARIANT* value = args.At(0))
            ::VariantCopy(&copy, value);
        ::VariantClear(&m_properties[dispid]);
        // The map takes over the copy, strings and references included, after the previous value
        // has been cleared.
        m_properties[dispid] = copy;
        VARIANT number;
        ::VariantInit(&number);
        // A value with no numeric form is still stored on the object but leaves no "put" value in
        // the registry.
        if (SUCCEEDED(::VariantChangeType(&number, &copy, 0, VT_I4)))
            WriteDword(kRigKey, (L"put" + name).c_str(), static_cast<DWORD>(number.lVal));
        return S_OK;
    }
    CountCall(name.c_str());
    // The switches name a DISPID without a family, so they apply to the client objects alone.
    // Otherwise FailOn 4 would hit the profile manager's method 4 as well as the client's. They
    // are read again at each call, so a test can change them while the server runs.
    if (*Family() == 0)
    {
        // The call has been counted by now, so a test can see that the call that ended the server
        // did arrive.
        if (ReadDword(kDieOn, 0) == static_cast<DWORD>(dispid))
            ::ExitProcess(3);
        // This blocks the server's only apartment thread, so calls to its other objects wait too,
        // and no timer or event runs.
        if (ReadDword(kHangOn, 0) == static_cast<DWORD>(dispid))
            ::Sleep(INFINITE);
        // One flag for the whole process: after the first stall, a second client object calling
        // the same method is answered without delay.
        static bool stalled = false;
        if (!stalled && ReadDword(kStallOn, 0) == static_cast<DWORD>(dispid))
        {
            stalled = true;
            ::Sleep(ReadDword(kStallMs, 0));
        }
        if (ReadDword(kFailOn, 0) == static_cast<DWORD>(dispid))
        {
            // The method itself does not run, so the card's state is left as it was and no event
            // is raised.
            SetLong(result, 1);
            return S_OK;
        }
    }
    const auto method = m_methods.find(dispid);
    // A method wins over a stored property of the same DISPID.
    if (method != m_methods.end())
    {
        method->second(args, result);
        return S_OK;
    }
    const auto property = m_properties.find(dispid);
    if (property != m_properties.end() && result)
        return ::VariantCopy(result, &property->second);
    // A DISPID that is neither a method nor a stored property succeeds with 0, which clients take
    // as success. A method missing from the table therefore shows up only in the call counts.
    SetLong(result, 0);
    return S_OK;
}

// --- the card -----------------------------------------------------------------------------------------

struct CARD
{
    long technology = 5;
    // The card starts here and leaves this state when the initialise timer fires.
    long state = STATE_INITIALIZING;
    // Where the card settles after coming up, after its PIN is accepted and after a disconnect.
    long readyState = STATE_IDLE;
    bool pinLocked = false;
    bool pinEnabled = true;
    std::wstring pin = L"1234";
    long rssi = 4;
    bool roaming = false;
    bool connected = false;
    long powerMode = 5;
    // Raw SMS records by storage, and the SIM's contacts by slot (name, number).
    std::map<long, std::vector<std::string>> messages;
    std::map<long, std::pair<std::wstring, std::wstring>> contacts{{0, {L"Alice", L"+4930111"}}};
    // The number of the next part. It starts at 0 with each server process, so a restarted server
    // writes over "Sent0".
    long sentParts = 0;
    // Set once the activation timer has been started, so that further reads of the dormancy do not
    // start another.
    bool activationEnding = false;
};

// Valid slots are 0 to 9.
constexpr long kContactSlots = 10;

// The text of a part the card sends, read through the codec that wrote it: the server itself only
// stores raw records. Null when it cannot be read.
std::optional<std::wstring> SentPartText(const std::string& raw)
{
    using DECODE = int(WINAPI*)(const BYTE*, BYTE*, int*, int*, int);
    // Loaded at the first sent part and kept until the process ends. A failed load is remembered
    // too, and then every part is unreadable.
    static HMODULE codec = ::LoadLibraryW(L"NwtPhoenixSMSCodecWrapper.dll");
    const auto decode = codec ? reinterpret_cast<DECODE>(reinterpret_cast<void (*)()>(
                                    ::GetProcAddress(codec, "DecodeToFormatedData")))
                              : nullptr;
    // The codec is given no length, so a record shorter than 500 bytes is refused before it could
    // be read past its end.
    if (!decode || raw.size() < 500)
        return std::nullopt;
    BYTE formatted[816] = {};
    int part = 0;
    int total = 0;
    decode(reinterpret_cast<const BYTE*>(raw.data()), formatted, &part, &total, 0);
    // The text starts at byte 144 of the formatted record. At most 161 characters are looked at,
    // which ends at byte 466 of 816, so a text without a terminator stays inside the buffer.
    const auto* text = reinterpret_cast<const wchar_t*>(formatted + 144);
    return std::wstring(text, wcsnlen(text, 161));
}

// The one card behind all objects. Each client object works on it, so a connection made through
// one is seen through the others.
CARD g_card;

class CBlaze;
// Plain pointers that hold no references, or no Blaze object would ever go. The constructor and
// destructor of CBlaze keep the list in step.
std::vector<CBlaze*> g_blazes;

void FireEvent(DISPID dispid, long value);

void SetState(long state)
{
    // The state is stored before the event goes out, so a listener that asks for the state from
    // inside the event gets the new one.
    g_card.state = state;
    FireEvent(EVENT_DEVICE_STATE, state);
}

// The connection point of one Blaze object: the sinks that listen to its events.
class CConnectionPoint : public IConnectionPoint
{
public:
    // The point is a member of its container, so a plain pointer is enough and the two are
    // destroyed together.
    explicit CConnectionPoint(IConnectionPointContainer* container) : m_container(container) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint))
        {
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The point has no count of its own. Its references are counted on the Blaze object, which
    // therefore stays alive for a client that holds only the point.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_container->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_container->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        *iid = DIID_BlazeEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        *container = m_container;
        m_container->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        // Connections are counted by name and not by DISPID, so a test can compare how many were
        // made and how many were ended.
        CountCall(L"Advise");
        return m_sinks.Advise(sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        CountCall(L"Unadvise");
        return m_sinks.Unadvise(cookie);
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    void Fire(DISPID dispid, long value)
    {
        VARIANT arg;
        arg.vt = VT_I4;
        arg.lVal = value;
        // One positional argument and no named ones. It lives on the stack, which is enough for a
        // call that returns before the variant goes.
        DISPPARAMS params{&arg, nullptr, 1, 0};
        m_sinks.Fire(dispid, &params);
    }
    void DropAll() { m_sinks.DropAll(); }

private:
    IConnectionPointContainer* m_container;
    CSinkList m_sinks;
};

// The Blaze object: the source of the card's events.
class CBlaze : public CAutomation, public IConnectionPointContainer
{
public:
    CBlaze() : m_point(this) { g_blazes.push_back(this); }
    ~CBlaze() override
    {
        // The object leaves the list before its sinks are dropped, so no event raised in the
        // meantime can reach it. The base destructor runs last and may then end the server.
        std::erase(g_blazes, this);
        m_point.DropAll();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // Both bases declare this method; one implementation answers for both, and Extra adds the
        // container interface.
        return CAutomation::QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CAutomation::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CAutomation::Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        if (!IsEqualIID(riid, DIID_BlazeEvents))
        {
            *point = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        *point = &m_point;
        // This counts on the Blaze object, as the point passes its references on.
        m_point.AddRef();
        return S_OK;
    }
    void Fire(DISPID dispid, long value) { m_point.Fire(dispid, value); }

protected:
    void* Extra(REFIID riid) override
    {
        return IsEqualIID(riid, IID_IConnectionPointContainer) ? static_cast<IConnectionPointContainer*>(this)
                                                               : nullptr;
    }
    const wchar_t* Family() const override { return L"Blaze"; }

private:
    CConnectionPoint m_point;
};

void FireEvent(DISPID dispid, long value)
{
    // The loop runs over a copy, because a listener can call back into the server during an event
    // and create or release Blaze objects, which changes g_blazes.
    const std::vector<CBlaze*> blazes = g_blazes;
    for (CBlaze* blaze : blazes)
    {
        // The reference keeps the object alive while its listeners run, even if a client lets go
        // of it inside the event.
        blaze->AddRef();
        blaze->Fire(dispid, value);
        blaze->Release();
    }
}

// The card comes up a moment after the server starts, and says so through its Blaze objects.
void CALLBACK OnInitialised(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // With the defaults the listeners get device state 6, signal 4 and roaming 0. A locked card
    // reports state 4 and goes on to readyState only when method 21 accepts the PIN.
    SetState(g_card.pinLocked ? STATE_LOCKED : g_card.readyState);
    FireEvent(EVENT_SIGNAL, g_card.rssi);
    FireEvent(EVENT_ROAMING, g_card.roaming ? 1 : 0);
}

// The activation the card came up in succeeds, and the card falls idle.
void CALLBACK OnActivated(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // Changed before the events, so that a later disconnect or PIN entry goes to idle and does not
    // bring the activation state back.
    g_card.readyState = STATE_IDLE;
    // The activation result goes out while the state still reads 11; the move to idle follows as
    // an event of its own.
    FireEvent(EVENT_ACTIVATION, kActivationSucceeded);
    SetState(STATE_IDLE);
}

// The client object: the card's methods.
class CClient : public CAutomation
{
public:
    // The table maps each DISPID to its answer. The handlers capture nothing and work on g_card,
    // so all client objects behave as one card. Where a method returns a status, 0 is success.
    CClient()
    {
        m_methods[2] = [](const CArgs&, VARIANT* r) { SetLong(r, g_card.technology); };
        m_methods[4] = [](const CArgs&, VARIANT* r) { SetLong(r, g_card.rssi); };
        m_methods[6] = [](const CArgs&, VARIANT* r)
        {
            // Only a connected card changes state and raises an event here; disconnecting twice is
            // harmless and silent. The flag is cleared before the event, so a listener already
            // sees the card as disconnected.
            const bool was = g_card.connected;
            g_card.connected = false;
            if (was)
                SetState(g_card.readyState);
            SetLong(r, 0);
        };
        // The dial: the card goes through its connection states while the caller still waits for the
        // call, so that their events reach it inside the call.
        m_methods[5] = [](const CArgs& a, VARIANT* r)
        {
            WriteText(L"LastDial", a.Text(2));
            // A dial set to end idle still returns 0 but goes through no states and raises no
            // events, so the client can learn of the missing connection only by asking.
            if (ReadDword(kConnectEndState, STATE_CONNECTED) == STATE_IDLE)
            {
                SetLong(r, 0);
                return;
            }
            // By default the listeners get the states 7, 8 and 9, in this order, before the dial
            // returns.
            SetState(STATE_CONNECTING);
            SetState(STATE_AUTHENTICATING);
            // Set before the last state is announced, so that a client asking for the connection
            // from inside that event finds it up.
            g_card.connected = true;
            SetState(static_cast<long>(ReadDword(kConnectEndState, STATE_CONNECTED)));
            SetLong(r, 0);
        };
        m_methods[8] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, g_card.connected ? 1L : 0L);
            a.Out(1, 0L);
            a.Out(2, 2000L);
            a.Out(3, 1000L);
            a.Out(4, 0L);
            SetLong(r, 0);
        };
        m_methods[79] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(1, 236800L);
            SetLong(r, 0);
        };
        // The spaces around the version are part of the answer; a client that wants the bare text
        // has to trim it.
        m_methods[10] = [](const CArgs&, VARIANT* r) { SetText(r, L" 1.2.3 "); };
        m_methods[11] = [](const CArgs&, VARIANT* r) { SetText(r, L"HW-4"); };
        m_methods[12] = [](const CArgs&, VARIANT* r) { SetText(r, L"Rig Phoenix"); };
        m_methods[14] = [](const CArgs&, VARIANT* r) { SetText(r, L"351234567890123"); };
        m_methods[17] = [](const CArgs&, VARIANT* r) { SetLong(r, g_card.state); };
        m_methods[19] = [](const CArgs&, VARIANT* r) { SetLong(r, g_card.roaming ? 1 : 0); };
        // The dormancy is the last value a client reads as it starts to follow the card; an activation
        // the card came up in ends only after that, so that the client has seen it running.
        m_methods[20] = [](const CArgs&, VARIANT* r)
        {
            // A read while the card is still initialising starts nothing. The client must read
            // again once the state is 11, or the activation goes on without end.
            if (g_card.state == STATE_ACTIVATION && !g_card.activationEnding)
            {
                g_card.activationEnding = true;
                ::SetTimer(nullptr, 0, kActivationMs, &OnActivated);
            }
            SetLong(r, 0);
        };
        m_methods[53] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, g_card.connected ? 2L : 0L);
            SetLong(r, 0);
        };
        m_methods[82] = [](const CArgs&, VARIANT* r) { SetLong(r, 0); };
        // The CDMA card's stored profile, as comma-separated fields: the own number (6), the name
        // servers (20, 21) and the dial number (22).
        m_methods[48] = [](const CArgs& a, VARIANT* r)
        {
            std::wstring fields;
            // All 27 fields are written, empty ones too, since a field is known only by its place.
            // The text begins with six commas and then 5551230000, which makes that field 6.
            for (int i = 0; i < 27; ++i)
            {
                static const std::map<int, const wchar_t*> kFields = {
                    {6, L"5551230000"}, {20, L"10.0.0.1"}, {21, L"10.0.0.2"}, {22, L"#777"}};
                const auto field = kFields.find(i);
                fields += (i ? L"," : L"") + std::wstring(field == kFields.end() ? L"" : field->second);
            }
            a.Out(0, fields);
            SetLong(r, 0);
        };
        // The Mobile IP identity of the CDMA card's profile, read and written.
        m_methods[75] = [](const CArgs&, VARIANT* r) { SetText(r, ReadText(L"Nai", L"rig@velnor.invalid")); };
        // The identity lives in the registry and not in g_card, so a test can set it beforehand
        // and a written one outlasts the server.
        m_methods[76] = [](const CArgs& a, VARIANT* r)
        {
            WriteText(L"Nai", a.Text(1));
            SetLong(r, 0);
        };
        m_methods[3] = [](const CArgs&, VARIANT* r)
        { SetText(r, g_card.state >= STATE_SEARCHING ? L"GPRS" : L""); };
        m_methods[13] = [](const CArgs&, VARIANT* r) { SetText(r, L"+15551230000"); };
        m_methods[27] = [](const CArgs&, VARIANT* r) { SetText(r, L"Rig Phoenix Adapter"); };
        m_methods[49] = [](const CArgs&, VARIANT* r) { SetText(r, L"Rig Net"); };
        m_methods[102] = [](const CArgs&, VARIANT* r) { SetText(r, L"Rig Wireless"); };
        m_methods[26] = [](const CArgs& a, VARIANT* r)
        {
            // Two networks in the form of an AT+COPS=? answer: the first with status 2 (current),
            // the second with status 1 (available). After them come an empty element and two lists
            // that are not networks. The code 26201 agrees with the answer of method 87.
            a.Out(0, std::wstring(
                         L"+COPS: (2,\"Rig "
                         L"Net\",\"Rig\",\"26201\",0),(1,\"Other\",\"Oth\",\"310410\",2),,(0,1,2),(0,1,2)"));
            SetLong(r, 0);
        };
        m_methods[25] = [](const CArgs& a, VARIANT* r)
        {
            // Only the third argument is kept, for the test to read; the card does not change its
            // network.
            WriteText(L"LastOperator", a.Text(2));
            SetLong(r, 0);
        };
        m_methods[70] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, std::wstring(L"262011234567890"));
            a.Out(1, std::wstring(L"8949000000000000001"));
            SetLong(r, 0);
        };
        // The lock value is 2 (PIN) + 1 while the SIM waits for its PIN; 0 once it is open.
        m_methods[23] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, g_card.pinLocked ? 1L : 0L);
            a.Out(1, g_card.pinEnabled ? 1L : 0L);
            SetLong(r, 0);
        };
        m_methods[21] = [](const CArgs& a, VARIANT* r)
        {
            // A wrong PIN gives status 12 and changes nothing. There is no count of attempts, so a
            // right PIN works after any number of wrong ones.
            if (a.Text(1) != g_card.pin)
            {
                SetLong(r, 12);
                return;
            }
            // The lock is opened before the state event, so a listener that asks about the PIN at
            // once finds it open. The card then goes to readyState, which is 11 when it was set up
            // to come up activating.
            g_card.pinLocked = false;
            SetLong(r, 0);
            SetState(g_card.readyState);
        };
        m_methods[22] = [](const CArgs& a, VARIANT* r)
        {
            if (a.Text(1) != g_card.pin)
            {
                SetLong(r, 12);
                return;
            }
            // Turning the PIN request on or off does not touch pinLocked, so it has no effect on
            // the current lock.
            g_card.pinEnabled = a.Long(0) != 0;
            SetLong(r, 0);
        };
        m_methods[24] = [](const CArgs& a, VARIANT* r)
        {
            if (a.Text(0) != g_card.pin)
            {
                SetLong(r, 12);
                return;
            }
            // The new PIN lives in this process only; a restarted server reads its PIN from the
            // registry again.
            g_card.pin = a.Text(1);
            SetLong(r, 0);
        };
        m_methods[66] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, g_card.powerMode);
            a.Out(1, 0L);
            SetLong(r, 0);
        };
        m_methods[62] = [](const CArgs& a, VARIANT* r)
        {
            // A request of 6 is reported by method 66 as mode 4, and any other request as 5.
            g_card.powerMode = a.Long(0) == 6 ? 4 : 5;
            SetLong(r, 0);
        };
        m_methods[57] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, 0xFFFFL);
            SetLong(r, 0);
        };
        m_methods[80] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, 1L);
            SetLong(r, 0);
        };
        m_methods[71] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, std::wstring(L"+491710760000"));
            SetLong(r, 0);
        };
        m_methods[36] = [](const CArgs& a, VARIANT* r)
        { SetLong(r, static_cast<long>(g_card.messages[a.Long(0)].size())); };
        m_methods[32] = [](const CArgs& a, VARIANT* r)
        {
            const auto& stored = g_card.messages[a.Long(0)];
            const long index = a.Long(1);
            // The index runs from 0 to the count less one; anything outside gives status 1 and
            // leaves the out arguments unwritten.
            if (index < 0 || index >= static_cast<long>(stored.size()))
            {
                SetLong(r, 1);
                return;
            }
            a.Out(2, 0xEA61L);
            a.OutBytes(3, stored[static_cast<size_t>(index)]);
            SetLong(r, 0);
        };
        m_methods[33] = [](const CArgs& a, VARIANT* r)
        {
            auto& stored = g_card.messages[a.Long(0)];
            const long index = a.Long(1);
            if (index < 0 || index >= static_cast<long>(stored.size()))
            {
                SetLong(r, 1);
                return;
            }
            // Later records move down by one. After index 0 is deleted, the former record 1 is
            // record 0, so a client that deletes several by index has to start from the highest.
            stored.erase(stored.begin() + index);
            SetLong(r, 0);
        };
        // Each part sent is kept as "Sent<n>", its text length, and "SentText<n>", its text.
        m_methods[37] = [](const CArgs& a, VARIANT* r)
        {
            const std::optional<std::wstring> text = SentPartText(a.Bytes(0));
            const std::wstring part = std::to_wstring(g_card.sentParts++);
            // A part that could not be read is stored with the length 0xFFFFFFFF and an empty
            // text, which tells it apart from a part that really is empty and has length 0.
            WriteDword(kRigKey, (std::wstring(kSentPrefix) + part).c_str(),
                       text ? static_cast<DWORD>(text->size()) : static_cast<DWORD>(-1));
            WriteText((std::wstring(kSentTextPrefix) + part).c_str(), text.value_or(L""));
            SetLong(r, 0);
        };
        m_methods[39] = [](const CArgs& a, VARIANT* r)
        {
            a.Out(0, kContactSlots);
            a.Out(1, 14L);
            a.Out(2, 40L);
            SetLong(r, 0);
        };
        m_methods[40] = [](const CArgs& a, VARIANT* r)
        {
            const long slot = a.Long(0);
            if (slot < 0 || slot >= kContactSlots)
            {
                SetLong(r, 1);
                return;
            }
            const auto contact = g_card.contacts.find(slot);
            // An empty slot is not an error: it returns 0 with an empty name and number. Only a
            // slot outside 0 to 9 gives status 1.
            a.Out(1, contact == g_card.contacts.end() ? std::wstring() : contact->second.first);
            a.Out(2, contact == g_card.contacts.end() ? std::wstring() : contact->second.second);
            SetLong(r, 0);
        };
        // Contacts are kept as "Contact<slot>", the name.
        m_methods[41] = [](const CArgs& a, VARIANT* r)
        {
            const long slot = a.Long(0);
            if (slot < 0 || slot >= kContactSlots)
            {
                SetLong(r, 1);
                return;
            }
            // An empty name clears the slot, whatever number comes with it. The "Contact" value is
            // then written as empty rather than removed.
            if (a.Text(1).empty())
                g_card.contacts.erase(slot);
            else
                g_card.contacts[slot] = {a.Text(1), a.Text(2)};
            WriteText((L"Contact" + std::to_wstring(slot)).c_str(), a.Text(1));
            SetLong(r, 0);
        };
        // The card's AT port: the numeric operator and its format.
        m_methods[87] = [](const CArgs& a, VARIANT* r)
        {
            const std::wstring command = a.Text(0);
            // Commands are matched by their beginning, so a trailing carriage return does not
            // matter. The query is answered in numeric form whether or not the format was set
            // first; a command known to neither test gets ERROR.
            if (command.rfind(L"AT+COPS=3,2", 0) == 0)
                a.Out(1, std::wstring(L"OK\r\n"));
            else if (command.rfind(L"AT+COPS?", 0) == 0)
                a.Out(1, std::wstring(L"\r\n+COPS: 0,2,\"26201\",2\r\nOK\r\n"));
            else
                a.Out(1, std::wstring(L"ERROR\r\n"));
            SetLong(r, 0);
        };
    }
};

class CProfileManager : public CAutomation
{
public:
    CProfileManager()
    {
        m_methods[2] = [](const CArgs&, VARIANT* r) { SetLong(r, 0); };
        m_methods[4] = [](const CArgs&, VARIANT* r) { SetText(r, L"Rig Profile"); };
        m_methods[6] = [](const CArgs& a, VARIANT* r)
        {
            // The stored profile: rate class 2, and its name on the card.
            if (IDispatch* profile = a.Dispatch(2))
            {
                VARIANT value;
                value.vt = VT_I4;
                value.lVal = 2;
                // A property put must name its value with this DISPID, which is why the argument
                // list has one named argument.
                DISPID put = DISPID_PROPERTYPUT;
                DISPPARAMS params{&value, &put, 1, 1};
                // The profile is filled in by calling back the object the client passed. If that
                // is one of this server's own Profile objects, the call ends in
                // CAutomation::Invoke, which stores property 9 and writes "putProfile9" as 2.
                profile->Invoke(9, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
            }
            SetLong(r, 0);
        };
    }

protected:
    const wchar_t* Family() const override { return L"ProfileManager"; }
};

// An object with no methods: what is put can be read back, and any other call returns 0. That is
// enough for objects that only carry values.
class CPlain : public CAutomation
{
public:
    explicit CPlain(const wchar_t* family) : m_family(family) {}

protected:
    const wchar_t* Family() const override { return m_family; }

private:
    // Not copied, so the text must outlive the object; the literals in kClasses do.
    const wchar_t* m_family;
};

// --- classes ------------------------------------------------------------------------------------------

struct SERVER_CLASS
{
    const wchar_t* progId;
    CLSID clsid;
    // Makes a new object of the class; the factory calls it on behalf of the clients.
    std::function<IDispatch*()> make;
};

// The stand-in's own class ids: the driver finds them only by programmatic identifier.
const SERVER_CLASS kClasses[] = {
    {L"Phoenix.Generic.Client",
     {0x5e1d0001, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CClient; }},
    {L"Phoenix.Client",
     {0x5e1d0002, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CClient; }},
    {L"NVTL.Generic.Blaze.1",
     {0x5e1d0003, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return static_cast<IDispatch*>(new CBlaze); }},
    {L"NVTL.Generic.ProfileManagerCtrl.1",
     {0x5e1d0004, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CProfileManager; }},
    {L"NVTL.Generic.Profile",
     {0x5e1d0005, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CPlain(L"Profile"); }},
    {L"NVTL.Profile",
     {0x5e1d0006, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CPlain(L"Profile"); }},
    {L"NVTL.Generic.QoS",
     {0x5e1d0007, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CPlain(L"QoS"); }},
    {L"NVTL.Qos",
     {0x5e1d0008, 0x7a11, 0x4c0e, {0x9a, 0x51, 0x76, 0x65, 0x6c, 0x6e, 0x6f, 0x72}},
     [] { return new CPlain(L"QoS"); }},
};

// The server runs while a caller holds a lock on it or an object of it.
class CFactory final : public stand_in::CClassFactory
{
public:
    explicit CFactory(const SERVER_CLASS& serverClass) : CClassFactory(serverClass.make) {}
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        // The unlock makes the same test as ObjectGone from the other side, so the server ends
        // whether the last lock or the last object goes last.
        if (lock)
            ::InterlockedIncrement(&g_locks);
        else if (::InterlockedDecrement(&g_locks) == 0 && g_objects == 0)
            ::PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
        return S_OK;
    }
};

std::wstring ClsidText(const CLSID& clsid)
{
    wchar_t text[64] = {};
    ::StringFromGUID2(clsid, text, 64);
    return text;
}

// A null name writes the key's default value, which is where COM looks for a class id, a server
// path or a programmatic identifier.
void SetKey(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Classes\\" + key).c_str(), name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

int Register()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    for (const SERVER_CLASS& serverClass : kClasses)
    {
        // Both directions are written: from the identifier to the class id, which CLSIDFromProgID
        // follows, and from the class id to this program's path, which COM starts when an object
        // is asked for.
        const std::wstring clsid = ClsidText(serverClass.clsid);
        SetKey(serverClass.progId, nullptr, serverClass.progId);
        SetKey(std::wstring(serverClass.progId) + L"\\CLSID", nullptr, clsid);
        SetKey(L"CLSID\\" + clsid, nullptr, serverClass.progId);
        SetKey(L"CLSID\\" + clsid + L"\\LocalServer32", nullptr, path);
        SetKey(L"CLSID\\" + clsid + L"\\ProgID", nullptr, serverClass.progId);
    }
    // Counted like a call, so a test can see how often registration has run.
    CountCall(L"Regserver");
    return 0;
}

int Serve()
{
    // Stored before any class is registered, because the release of the last object or lock posts
    // its quit message to this thread.
    g_mainThread = ::GetCurrentThreadId();
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    ::CoGetCurrentLogicalThreadId(&g_ownLogicalThread);
    // The card is set up before the class objects are registered, so the first client cannot find
    // it with the built-in defaults.
    g_card.technology = static_cast<long>(ReadDword(kTechnology, 5));
    g_card.readyState = static_cast<long>(ReadDword(kInitialState, STATE_IDLE));
    g_card.pinLocked = ReadDword(kPinLocked, 0) != 0;
    g_card.roaming = ReadDword(kRoaming, 0) != 0;
    g_card.rssi = static_cast<long>(ReadDword(kRssi, 4));
    g_card.pin = ReadText(kPin, L"1234");
    // Contact 0 exists from the start, so its name is published here; later changes are published
    // by method 41.
    WriteText(L"Contact0", g_card.contacts[0].first);
    WriteDword(kRigKey, kProcessId, ::GetCurrentProcessId());

    std::vector<CFactory*> factories;
    std::vector<DWORD> cookies;
    for (const SERVER_CLASS& serverClass : kClasses)
    {
        auto* factory = new CFactory(serverClass);
        DWORD cookie = 0;
        // One registration serves any number of clients, so they all reach this process and its
        // one card. A factory whose registration fails has no cookie but is still deleted at the
        // end.
        if (SUCCEEDED(::CoRegisterClassObject(serverClass.clsid, factory, CLSCTX_LOCAL_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie)))
            cookies.push_back(cookie);
        factories.push_back(factory);
    }
    ::SetTimer(nullptr, kInitialiseTimer, kInitialiseMs, &OnInitialised);

    MSG msg;
    // The loop also delivers the clients' calls and the timers, which is why both run on this
    // thread. It ends at WM_QUIT, where GetMessageW returns 0, and on an error, where it returns
    // -1.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // COM holds the factories until they are revoked, so this has to come before they are deleted,
    // and both before COM is shut down.
    for (DWORD cookie : cookies)
        ::CoRevokeClassObject(cookie);
    for (CFactory* factory : factories)
        delete factory;
    ::CoUninitialize();
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    const std::wstring line = commandLine ? commandLine : L"";
    // Found anywhere in the line, so the leading slash or dash does not matter, but its case does.
    // Any other command line, such as COM's "-Embedding" or an empty one, starts serving.
    if (line.find(L"Regserver") != std::wstring::npos)
        return Register();
    return Serve();
}
