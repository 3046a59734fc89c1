// Automation calls, event sinks and the control host against a small object of the test's own: a
// hand-written IDispatch with one connection point, registered in this process.
#include "platform/control_host.h"
#include "platform/dispatch.h"
#include "platform/event_sink.h"
#include "rig/stand_in/class_factory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <string>
#include <vector>

namespace
{
// {6A1F3C52-4B7E-4C11-9D3A-0B1E2F3A4C5D}
const CLSID CLSID_TestObject = {0x6a1f3c52, 0x4b7e, 0x4c11, {0x9d, 0x3a, 0x0b, 0x1e, 0x2f, 0x3a, 0x4c, 0x5d}};
// {6A1F3C53-4B7E-4C11-9D3A-0B1E2F3A4C5D}
const IID IID_TestEvents = {0x6a1f3c53, 0x4b7e, 0x4c11, {0x9d, 0x3a, 0x0b, 0x1e, 0x2f, 0x3a, 0x4c, 0x5d}};
constexpr wchar_t kProgId[] = L"Velnor.TestObject";

enum : DISPID
{
    DISPID_ADD = 1,        // (long a, BSTR b) -> a + length of b
    DISPID_FILL = 2,       // (VARIANT* text, VARIANT* number) -> 0
    DISPID_NAMES = 3,      // (VARIANT* names, long count) -> 0: a safe array of count strings
    DISPID_LEVEL = 4,      // property
    DISPID_FAIL = 5,       // raises the object's own exception
    DISPID_FIRE = 6,       // (long value): raises event 3 with value, inside the call
    DISPID_ECHO_BYTES = 7, // (BSTR bytes) -> the same bytes reversed
};
constexpr DISPID kEventState = 3;
constexpr long kFailCode = 0x80040201;

// The test's object: methods by DISPID, one connection point for IID_TestEvents, and the class
// information that names it as the default source.
class CTestObject final : public IDispatch,
                          public IConnectionPointContainer,
                          public IConnectionPoint,
                          public IProvideClassInfo2
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
            *ppv = static_cast<IDispatch*>(this);
        else if (IsEqualIID(riid, IID_IConnectionPointContainer) && m_bEvents)
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
            *ppv = static_cast<IProvideClassInfo2*>(this);
        else
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG refs = InterlockedDecrement(&m_nRefs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* p) override
    {
        *p = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* pResult,
                                     EXCEPINFO* pInfo, UINT*) override
    {
        // Arguments come last first.
        auto arg = [p](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
        auto setLong = [pResult](long value)
        {
            if (pResult)
            {
                pResult->vt = VT_I4;
                pResult->lVal = value;
            }
        };
        switch (dispid)
        {
        case DISPID_ADD:
            setLong(arg(0).lVal + static_cast<long>(SysStringLen(arg(1).bstrVal)));
            return S_OK;
        case DISPID_FILL:
            if (arg(0).vt != (VT_BYREF | VT_VARIANT) || arg(0).pvarVal->vt != VT_EMPTY)
                return DISP_E_TYPEMISMATCH;
            arg(0).pvarVal->vt = VT_BSTR;
            arg(0).pvarVal->bstrVal = SysAllocString(L"filled");
            arg(1).pvarVal->vt = VT_I4;
            arg(1).pvarVal->lVal = 668;
            setLong(0);
            return S_OK;
        case DISPID_NAMES:
        {
            SAFEARRAY* pArray = SafeArrayCreateVector(VT_BSTR, 1, static_cast<ULONG>(arg(1).lVal));
            for (LONG i = 1; i <= arg(1).lVal; ++i)
            {
                const std::wstring name = L"profile " + std::to_wstring(i);
                BSTR text = SysAllocString(name.c_str());
                SafeArrayPutElement(pArray, &i, text);
                SysFreeString(text);
            }
            arg(0).pvarVal->vt = VT_ARRAY | VT_BSTR;
            arg(0).pvarVal->parray = pArray;
            setLong(0);
            return S_OK;
        }
        case DISPID_LEVEL:
            if (flags & DISPATCH_PROPERTYPUT)
            {
                if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                    return DISP_E_PARAMNOTFOUND;
                m_level = arg(0).lVal;
                return S_OK;
            }
            setLong(m_level);
            return S_OK;
        case DISPID_FAIL:
            pInfo->bstrSource = SysAllocString(L"TestObject");
            pInfo->bstrDescription = SysAllocString(L"no card");
            pInfo->scode = kFailCode;
            return DISP_E_EXCEPTION;
        case DISPID_FIRE:
            if (m_pSink)
            {
                VARIANT value;
                value.vt = VT_I4;
                value.lVal = arg(0).lVal;
                DISPPARAMS event{&value, nullptr, 1, 0};
                m_pSink->Invoke(kEventState, IID_NULL, 0, DISPATCH_METHOD, &event, nullptr, nullptr, nullptr);
            }
            return S_OK;
        case DISPID_ECHO_BYTES:
        {
            std::string bytes(reinterpret_cast<const char*>(arg(0).bstrVal),
                              SysStringByteLen(arg(0).bstrVal));
            bytes.assign(bytes.rbegin(), bytes.rend());
            pResult->vt = VT_BSTR;
            pResult->bstrVal = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override
    {
        if (!IsEqualIID(riid, IID_TestEvents))
        {
            *pp = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        *pp = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIid) override
    {
        *pIid = IID_TestEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** pp) override
    {
        *pp = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* pSink, DWORD* pCookie) override
    {
        if (m_pSink)
            return CONNECT_E_ADVISELIMIT;
        // A source asks the sink for the event interface, as a real one does.
        if (FAILED(pSink->QueryInterface(IID_TestEvents, reinterpret_cast<void**>(&m_pSink))))
            return CONNECT_E_CANNOTCONNECT;
        *pCookie = kCookie;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        if (cookie != kCookie || !m_pSink)
            return CONNECT_E_NOCONNECTION;
        std::exchange(m_pSink, nullptr)->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* pGuid) override
    {
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !m_bEvents)
            return E_INVALIDARG;
        *pGuid = IID_TestEvents;
        return S_OK;
    }

    bool m_bEvents = true;
    IDispatch* m_pSink = nullptr;

private:
    ~CTestObject() = default;
    static constexpr DWORD kCookie = 17;
    LONG m_nRefs = 1;
    long m_level = 0;
};

// COM on this thread, the test's class registered in it and its programmatic identifier in the machine's
// registry (the rig's sandbox removes the key after the test).
class DispatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_TestObject, &m_factory, CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &m_dwRegistration));
        wchar_t clsid[64];
        StringFromGUID2(CLSID_TestObject, clsid, 64);
        const std::wstring key = std::wstring(L"Software\\Classes\\") + kProgId + L"\\CLSID";
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &hKey, nullptr));
        RegSetValueExW(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                       static_cast<DWORD>((wcslen(clsid) + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
    void TearDown() override
    {
        CoRevokeClassObject(m_dwRegistration);
        CoUninitialize();
    }

    static CTestObject* NewObject()
    {
        return new CTestObject; // one reference, handed to the caller
    }

    stand_in::CClassFactory m_factory{[] { return static_cast<IDispatch*>(new CTestObject); }};
    DWORD m_dwRegistration = 0;
};

TEST_F(DispatchTest, CallsMethodsByDispidWithValuesReferencesAndProperties)
{
    CDispatchDriver driver;
    HRESULT hr = E_FAIL;
    ASSERT_TRUE(driver.CreateDispatch(kProgId, &hr));
    EXPECT_EQ(S_OK, hr);

    EXPECT_EQ(45, driver.CallLong(DISPID_ADD, {CComVariant(40L), CComVariant(L"hello")}));

    CComVariant text(L"stale");
    CComVariant number;
    EXPECT_EQ(0, driver.CallLong(DISPID_FILL, CDispatchArgs().AddRef(text).AddRef(number)));
    EXPECT_EQ(L"filled", text.ToWide());
    EXPECT_EQ(668, number.ToLong());
    EXPECT_EQ("filled", std::string(text.ToString().GetString()));

    driver.SetProperty(DISPID_LEVEL, CComVariant(3L));
    EXPECT_EQ(3, driver.GetProperty(DISPID_LEVEL).ToLong());

    CComVariant names;
    driver.Call(DISPID_NAMES, CDispatchArgs().AddRef(names).Add(CComVariant(3L)));
    EXPECT_EQ((std::vector<std::wstring>{L"profile 1", L"profile 2", L"profile 3"}), names.ToStringArray());
    driver.Call(DISPID_NAMES, CDispatchArgs().AddRef(names).Add(CComVariant(0L)));
    EXPECT_TRUE(names.ToStringArray().empty());
}

TEST_F(DispatchTest, ByteStringsKeepEveryByteOddLengthAndZerosIncluded)
{
    CDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch(CLSID_TestObject));
    std::string record(501, '\0');
    record[0] = 'A';
    record[499] = '\x7f';
    const std::string echoed =
        driver.Call(DISPID_ECHO_BYTES, {CComVariant::FromBytes(record.data(), 501)}).ToBytes();
    ASSERT_EQ(501u, echoed.size());
    EXPECT_EQ('A', echoed[500]);
    EXPECT_EQ('\x7f', echoed[1]);
}

TEST_F(DispatchTest, FailuresThrowWithTheObjectsStatusAndTexts)
{
    CDispatchDriver driver;
    EXPECT_FALSE(driver.CreateDispatch(L"Velnor.NoSuchObject"));
    try
    {
        driver.CallLong(DISPID_ADD);
        ADD_FAILURE() << "a call without an object returned";
    }
    catch (const COleException& e)
    {
        EXPECT_EQ(E_POINTER, e.m_sc);
    }

    ASSERT_TRUE(driver.CreateDispatch(kProgId));
    try
    {
        driver.Call(99);
        ADD_FAILURE() << "an unknown DISPID returned";
    }
    catch (const COleDispatchException&)
    {
        ADD_FAILURE() << "an unknown DISPID is no exception of the object's";
    }
    catch (const COleException& e)
    {
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, e.m_sc);
    }
    try
    {
        driver.Call(DISPID_FAIL);
        ADD_FAILURE() << "the object's exception was lost";
    }
    catch (const COleDispatchException& e)
    {
        EXPECT_EQ(kFailCode, e.m_sc);
        EXPECT_STREQ("TestObject", e.m_strSource.GetString());
        EXPECT_STREQ("no card", e.m_strDescription.GetString());
    }
}

struct EVENTS
{
    std::vector<std::pair<DISPID, long>> received;
    static void Handle(void* pContext, DISPID dispid, const DISPPARAMS& params)
    {
        static_cast<EVENTS*>(pContext)->received.emplace_back(dispid, EventArgLong(params));
    }
};

TEST_F(DispatchTest, SinkReceivesEventsRaisedInsideACallUntilDisconnected)
{
    CTestObject* pObject = NewObject();
    CDispatchDriver driver;
    driver.AttachDispatch(pObject);
    pObject->Release();

    EVENTS events;
    auto* pSink = new CEventSink(IID_TestEvents, &EVENTS::Handle, &events);
    ASSERT_TRUE(pSink->Connect(driver.GetDispatch()));
    driver.Call(DISPID_FIRE, {CComVariant(9L)});
    EXPECT_EQ((std::vector<std::pair<DISPID, long>>{{kEventState, 9}}), events.received);

    pSink->Disconnect();
    EXPECT_EQ(nullptr, pObject->m_pSink);
    driver.Call(DISPID_FIRE, {CComVariant(10L)});
    EXPECT_EQ(1u, events.received.size());

    pObject->m_bEvents = false;
    HRESULT hr = S_OK;
    EXPECT_FALSE(pSink->Connect(driver.GetDispatch(), &hr));
    EXPECT_EQ(E_NOINTERFACE, hr);
    EXPECT_FALSE(pSink->IsConnected());
    pSink->Release();
}

long g_lastState = -1;
void OnState(long value)
{
    g_lastState = value;
}

class CTestFrame : public CControlContainer
{
    DECLARE_EVENTSINK_MAP()
};
BEGIN_EVENTSINK_MAP(CTestFrame)
ON_EVENT_LONG(3000, kEventState, OnState)
END_EVENTSINK_MAP()

TEST_F(DispatchTest, HostedControlRaisesEventsIntoItsContainersMap)
{
    CTestFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr));
    const RECT empty{};
    for (UINT id : {3000u, 3001u})
    {
        g_lastState = -1;
        CControlWnd control;
        ASSERT_TRUE(control.CreateControl(CLSID_TestObject, "MyControl", WS_CHILD, empty, &frame, id));
        EXPECT_EQ(frame.GetSafeHwnd(), GetParent(control.GetSafeHwnd()));
        EXPECT_EQ(static_cast<int>(id), GetDlgCtrlID(control.GetSafeHwnd()));
        control.Control().Call(DISPID_FIRE, {CComVariant(6L)});
        // Only control 3000's event is in the map.
        EXPECT_EQ(id == 3000 ? 6 : -1, g_lastState) << id;
        control.DestroyWindow();
        EXPECT_FALSE(control.HasControl());
    }

    CControlWnd missing;
    const CLSID unknown = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 4}};
    HRESULT hr = S_OK;
    EXPECT_FALSE(missing.CreateControl(unknown, "Missing", WS_CHILD, empty, &frame, 3002, &hr));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
    EXPECT_EQ(nullptr, missing.GetSafeHwnd());
    frame.DestroyWindow();
}
} // namespace
