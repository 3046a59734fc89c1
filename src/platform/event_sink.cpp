#include "platform/event_sink.h"

#include <oleauto.h>

CEventSink::CEventSink(REFIID eventIid, HANDLER pfnHandler, void* pContext) noexcept
    : m_eventIid(eventIid), m_pfnHandler(pfnHandler), m_pContext(pContext)
{
}

bool CEventSink::Connect(IUnknown* pSource, HRESULT* pResult)
{
    Disconnect();
    HRESULT hr = E_POINTER;
    if (pSource)
    {
        TComPtr<IConnectionPointContainer> pContainer;
        hr = pSource->QueryInterface(IID_IConnectionPointContainer,
                                     reinterpret_cast<void**>(pContainer.Receive()));
        TComPtr<IConnectionPoint> pPoint;
        if (SUCCEEDED(hr))
            hr = pContainer->FindConnectionPoint(m_eventIid, pPoint.Receive());
        pContainer.Release();
        if (SUCCEEDED(hr))
            hr = pPoint->Advise(static_cast<IDispatch*>(this), &m_dwCookie);
        if (SUCCEEDED(hr))
            m_pPoint = pPoint;
    }
    if (pResult)
        *pResult = hr;
    return SUCCEEDED(hr);
}

void CEventSink::Disconnect() noexcept
{
    if (!m_pPoint)
        return;
    m_pPoint->Unadvise(m_dwCookie);
    m_dwCookie = 0;
    m_pPoint.Release();
}

HRESULT CEventSink::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, m_eventIid))
    {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CEventSink::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_nRefs));
}

ULONG CEventSink::Release()
{
    const LONG refs = InterlockedDecrement(&m_nRefs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

HRESULT CEventSink::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo)
        *pctinfo = 0;
    return E_NOTIMPL;
}

HRESULT CEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT CEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT CEventSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* pParams, VARIANT*, EXCEPINFO*,
                           UINT*)
{
    static const DISPPARAMS kNoArguments{};
    if (m_pfnHandler)
        m_pfnHandler(m_pContext, dispid, pParams ? *pParams : kNoArguments);
    return S_OK;
}

long EventArgLong(const DISPPARAMS& params, UINT index)
{
    if (index >= params.cArgs || !params.rgvarg)
        return 0;
    VARIANT converted;
    ::VariantInit(&converted);
    if (FAILED(::VariantChangeType(&converted, &params.rgvarg[params.cArgs - 1 - index], 0, VT_I4)))
        return 0;
    return converted.lVal;
}
