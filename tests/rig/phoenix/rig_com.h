// What the stand-in server and the stand-in controls share: reference counting with the name-free half
// of IDispatch, and the list of sinks that one connection point calls.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <map>

namespace phoenix_rig
{

// An automation object that is reached by DISPID only: no type information, no names.
template <class INTERFACE> class TRigDispatch : public INTERFACE
{
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG refs = ::InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }

protected:
    virtual ~TRigDispatch() = default;

private:
    LONG m_refs = 1;
};

// The sinks advised to one connection point, asked for IDispatch, which COM marshals without a proxy of
// the event interface.
class CSinkList
{
public:
    CSinkList() = default;
    CSinkList(const CSinkList&) = delete;
    CSinkList& operator=(const CSinkList&) = delete;
    ~CSinkList() { DropAll(); }

    HRESULT Advise(IUnknown* sink, DWORD* cookie)
    {
        IDispatch* dispatch = nullptr;
        if (!sink || !cookie ||
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        m_sinks[++m_lastCookie] = dispatch;
        *cookie = m_lastCookie;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie)
    {
        const auto sink = m_sinks.find(cookie);
        if (sink == m_sinks.end())
            return CONNECT_E_NOCONNECTION;
        IDispatch* dispatch = sink->second;
        m_sinks.erase(sink);
        dispatch->Release();
        return S_OK;
    }
    // Calls every sink; one that goes during an event is held until its call returns.
    void Fire(DISPID dispid, DISPPARAMS* params)
    {
        std::map<DWORD, IDispatch*> sinks = m_sinks;
        for (auto& [cookie, sink] : sinks)
            sink->AddRef();
        for (auto& [cookie, sink] : sinks)
        {
            sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
            sink->Release();
        }
    }
    void DropAll()
    {
        for (auto& [cookie, sink] : m_sinks)
            sink->Release();
        m_sinks.clear();
    }

private:
    std::map<DWORD, IDispatch*> m_sinks;
    DWORD m_lastCookie = 0;
};

} // namespace phoenix_rig
