// CEventSink: an object that receives one source interface's events through a connection point.
//
// The source calls Invoke on the thread of the apartment that advised the sink (for an object of
// another apartment or process, while that thread pumps messages); the sink hands the DISPID and the
// arguments to its handler on that thread. The handler's context must outlive the connection.
//
// The sink answers IUnknown, IDispatch and the event interface, counts its references with interlocked
// operations and answers the type-information and name-lookup calls with E_NOTIMPL: sources call
// events by DISPID only.
#pragma once

#include <wan/wan_com_ptr.h>

#include <ocidl.h>
#include <windows.h>

class CEventSink final : public IDispatch
{
public:
    using HANDLER = void (*)(void* pContext, DISPID dispid, const DISPPARAMS& params);

    // Created with one reference, which the creator releases.
    CEventSink(REFIID eventIid, HANDLER pfnHandler, void* pContext) noexcept;
    CEventSink(const CEventSink&) = delete;
    CEventSink& operator=(const CEventSink&) = delete;

    // Finds the source's connection point for the event interface and advises it. False, with
    // nothing held, when the source has no such point or refuses the sink.
    bool Connect(IUnknown* pSource, HRESULT* pResult = nullptr);
    // Unadvises and lets the connection point go; harmless when not connected.
    void Disconnect() noexcept;
    bool IsConnected() const noexcept { return static_cast<bool>(m_pPoint); }

    // Called by the source only.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* pParams, VARIANT*,
                                     EXCEPINFO*, UINT*) override;

private:
    // Only Release deletes; no virtual destructor, so that the interface table is COM's alone.
    ~CEventSink() { Disconnect(); }

    LONG m_nRefs = 1;
    IID m_eventIid;
    HANDLER m_pfnHandler;
    void* m_pContext;
    TComPtr<IConnectionPoint> m_pPoint;
    DWORD m_dwCookie = 0;
};

// The first argument of an event as a number, 0 when there is none; events carry their arguments
// last first.
long EventArgLong(const DISPPARAMS& params, UINT index = 0);
