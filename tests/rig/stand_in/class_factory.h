// The class factory of a stand-in automation class: it lives as long as its module or program (its
// references are not counted) and makes each object with make, handing out the interface asked for. A
// server that runs while it is locked overrides LockServer.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <functional>
#include <utility>

namespace stand_in
{

class CClassFactory : public IClassFactory
{
public:
    explicit CClassFactory(std::function<IDispatch*()> make) : m_Make(std::move(make)) {}
    virtual ~CClassFactory() = default;
    CClassFactory(const CClassFactory&) = delete;
    CClassFactory& operator=(const CClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory))
        {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IDispatch* object = m_Make(); // one reference, given up once the caller holds its own
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    const std::function<IDispatch*()> m_Make;
};

} // namespace stand_in
