#include "platform/control_host.h"

#include <ocidl.h>
#include <olectl.h>

// The client site that a hosted control asks for its container. A control that is never shown needs
// no more than an object to hold: every service is declined.
class CControlSite final : public IOleClientSite
{
public:
    explicit CControlSite(HWND hWnd) noexcept : m_hWnd(hWnd) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
        {
            *ppv = static_cast<IOleClientSite*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG refs = InterlockedDecrement(&m_nRefs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** ppmk) override
    {
        if (ppmk)
            *ppmk = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) override
    {
        if (ppContainer)
            *ppContainer = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    HWND Window() const noexcept { return m_hWnd; }

private:
    ~CControlSite() = default;

    LONG m_nRefs = 1;
    HWND m_hWnd;
};

bool CControlContainer::OnControlEvent(UINT nControlId, DISPID dispid, const DISPPARAMS& params) const
{
    for (const AFX_EVENTSINKMAP_ENTRY* pEntry = GetEventSinkMap(); pEntry && pEntry->pfnHandler; ++pEntry)
    {
        if (pEntry->nControlId == nControlId && pEntry->dispid == dispid)
        {
            pEntry->pfnHandler(EventArgLong(params));
            return true;
        }
    }
    return false;
}

CControlWnd::~CControlWnd()
{
    ReleaseControl();
}

bool CControlWnd::CreateControl(REFCLSID clsid, LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                                CControlContainer* pParent, UINT nId, HRESULT* pResult)
{
    HRESULT hr = E_FAIL;
    auto finish = [&](bool ok)
    {
        if (pResult)
            *pResult = hr;
        if (!ok)
            DestroyWindow();
        return ok;
    };

    if (!CreateEx(0, nullptr, pszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParent ? pParent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId))))
    {
        hr = HRESULT_FROM_WIN32(::GetLastError());
        return finish(false);
    }
    m_pContainer = pParent;
    m_nId = nId;

    TComPtr<IUnknown> pUnknown;
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(pUnknown.Receive()));
    if (FAILED(hr))
        return finish(false);

    m_pOleObject = pUnknown.Query<IOleObject>(IID_IOleObject);
    if (m_pOleObject)
    {
        m_pSite = new CControlSite(m_hWnd);
        m_pOleObject->SetClientSite(m_pSite);
    }
    if (auto pInit = pUnknown.Query<IPersistStreamInit>(IID_IPersistStreamInit))
        pInit->InitNew();

    auto pDispatch = pUnknown.Query<IDispatch>(IID_IDispatch);
    if (!pDispatch)
    {
        hr = E_NOINTERFACE;
        return finish(false);
    }
    m_control.AttachDispatch(pDispatch.Get());

    // A control without a default event interface still works; it only raises nothing.
    IID eventIid;
    auto pClassInfo = pUnknown.Query<IProvideClassInfo2>(IID_IProvideClassInfo2);
    if (pParent && pClassInfo && SUCCEEDED(pClassInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &eventIid)))
    {
        m_pSink = new CEventSink(eventIid, &CControlWnd::OnEvent, this);
        if (!m_pSink->Connect(pUnknown.Get()))
        {
            m_pSink->Release();
            m_pSink = nullptr;
        }
    }
    hr = S_OK;
    return finish(true);
}

BOOL CControlWnd::DestroyWindow()
{
    ReleaseControl();
    return m_hWnd ? CWnd::DestroyWindow() : FALSE;
}

void CControlWnd::OnEvent(void* pContext, DISPID dispid, const DISPPARAMS& params)
{
    auto* pThis = static_cast<CControlWnd*>(pContext);
    if (pThis->m_pContainer)
        pThis->m_pContainer->OnControlEvent(pThis->m_nId, dispid, params);
}

void CControlWnd::ReleaseControl() noexcept
{
    if (m_pSink)
    {
        m_pSink->Disconnect();
        m_pSink->Release();
        m_pSink = nullptr;
    }
    if (m_pOleObject)
    {
        m_pOleObject->Close(OLECLOSE_NOSAVE);
        m_pOleObject->SetClientSite(nullptr);
        m_pOleObject.Release();
    }
    if (m_pSite)
    {
        m_pSite->Release();
        m_pSite = nullptr;
    }
    m_control.ReleaseDispatch();
    m_pContainer = nullptr;
}
