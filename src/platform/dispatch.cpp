#include "platform/dispatch.h"

#include <oleauto.h>

#include <algorithm>

namespace
{
void ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr))
        throw COleException(hr);
}

CString FromBstr(BSTR text)
{
    return text ? CString(text, static_cast<int>(::SysStringLen(text))) : CString();
}
} // namespace

COleDispatchException::COleDispatchException(const EXCEPINFO& info)
    : COleException(info.scode ? info.scode : DISP_E_EXCEPTION), m_wCode(info.wCode),
      m_strSource(FromBstr(info.bstrSource)), m_strDescription(FromBstr(info.bstrDescription))
{
}

CComVariant::CComVariant(long value) noexcept
{
    ::VariantInit(this);
    vt = VT_I4;
    lVal = value;
}

CComVariant::CComVariant(std::wstring_view text)
{
    ::VariantInit(this);
    bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!bstrVal)
        throw COleException(E_OUTOFMEMORY);
    vt = VT_BSTR;
}

CComVariant::CComVariant(IDispatch* pDispatch) noexcept
{
    ::VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = pDispatch;
    if (pDispatch)
        pDispatch->AddRef();
}

CComVariant::CComVariant(const CComVariant& other)
{
    ::VariantInit(this);
    ThrowIfFailed(::VariantCopy(this, const_cast<CComVariant*>(&other)));
}

CComVariant& CComVariant::operator=(const CComVariant& other)
{
    if (this != &other)
        ThrowIfFailed(::VariantCopy(this, const_cast<CComVariant*>(&other)));
    return *this;
}

CComVariant CComVariant::FromBytes(const void* pData, UINT nBytes)
{
    CComVariant value;
    value.bstrVal = ::SysAllocStringByteLen(static_cast<const char*>(pData), nBytes);
    if (!value.bstrVal)
        throw COleException(E_OUTOFMEMORY);
    value.vt = VT_BSTR;
    return value;
}

long CComVariant::ToLong() const
{
    VARIANT converted;
    ::VariantInit(&converted);
    if (FAILED(::VariantChangeType(&converted, const_cast<CComVariant*>(this), 0, VT_I4)))
        return 0;
    return converted.lVal;
}

std::wstring CComVariant::ToWide() const
{
    VARIANT converted;
    ::VariantInit(&converted);
    if (FAILED(::VariantChangeType(&converted, const_cast<CComVariant*>(this), 0, VT_BSTR)))
        return {};
    std::wstring text;
    if (converted.bstrVal)
        text.assign(converted.bstrVal, ::SysStringLen(converted.bstrVal));
    ::VariantClear(&converted);
    return text;
}

CString CComVariant::ToString() const
{
    const std::wstring text = ToWide();
    return CString(text.c_str(), static_cast<int>(text.size()));
}

std::string CComVariant::ToBytes() const
{
    const VARIANT* pValue = this;
    if (vt == (VT_BYREF | VT_VARIANT) && pvarVal)
        pValue = pvarVal;
    if (pValue->vt != VT_BSTR || !pValue->bstrVal)
        return {};
    return std::string(reinterpret_cast<const char*>(pValue->bstrVal), ::SysStringByteLen(pValue->bstrVal));
}

std::vector<std::wstring> CComVariant::ToStringArray() const
{
    std::vector<std::wstring> items;
    if (!(vt & VT_ARRAY))
        return items;
    SAFEARRAY* pArray = (vt & VT_BYREF) ? (pparray ? *pparray : nullptr) : parray;
    if (!pArray || ::SafeArrayGetDim(pArray) != 1)
        return items;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(::SafeArrayGetLBound(pArray, 1, &lower)) || FAILED(::SafeArrayGetUBound(pArray, 1, &upper)))
        return items;
    const VARTYPE element = vt & VT_TYPEMASK;
    for (LONG i = lower; i <= upper; ++i)
    {
        CComVariant item;
        if (element == VT_BSTR)
        {
            BSTR text = nullptr;
            if (FAILED(::SafeArrayGetElement(pArray, &i, &text)))
                continue;
            item.vt = VT_BSTR;
            item.bstrVal = text;
        }
        else if (element == VT_VARIANT)
        {
            if (FAILED(::SafeArrayGetElement(pArray, &i, static_cast<VARIANT*>(&item))))
                continue;
        }
        else
            break;
        items.push_back(item.ToWide());
    }
    return items;
}

CDispatchArgs::CDispatchArgs(std::initializer_list<CComVariant> values)
{
    for (const CComVariant& value : values)
        Add(value);
}

CDispatchArgs& CDispatchArgs::Add(const CComVariant& value)
{
    m_values.push_back({value, nullptr});
    return *this;
}

CDispatchArgs& CDispatchArgs::AddRef(CComVariant& out)
{
    out.Clear();
    m_values.push_back({CComVariant(), &out});
    return *this;
}

bool CDispatchDriver::CreateDispatch(LPCWSTR pszProgId, HRESULT* pResult)
{
    CLSID clsid;
    const HRESULT hr = ::CLSIDFromProgID(pszProgId, &clsid);
    if (FAILED(hr))
    {
        if (pResult)
            *pResult = hr;
        return false;
    }
    return CreateDispatch(clsid, pResult);
}

bool CDispatchDriver::CreateDispatch(REFCLSID clsid, HRESULT* pResult)
{
    ReleaseDispatch();
    TComPtr<IUnknown> pUnknown;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                    reinterpret_cast<void**>(pUnknown.Receive()));
    if (SUCCEEDED(hr))
        hr = pUnknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(m_pDispatch.Receive()));
    if (pResult)
        *pResult = hr;
    return SUCCEEDED(hr) && m_pDispatch;
}

void CDispatchDriver::AttachDispatch(IDispatch* pDispatch)
{
    if (pDispatch)
        pDispatch->AddRef();
    m_pDispatch = TComPtr<IDispatch>(pDispatch);
}

CComVariant CDispatchDriver::Call(DISPID dispid, const CDispatchArgs& args) const
{
    return Invoke(dispid, DISPATCH_METHOD, args);
}

CComVariant CDispatchDriver::GetProperty(DISPID dispid) const
{
    return Invoke(dispid, DISPATCH_PROPERTYGET, {});
}

void CDispatchDriver::SetProperty(DISPID dispid, const CComVariant& value) const
{
    Invoke(dispid, DISPATCH_PROPERTYPUT, CDispatchArgs{value});
}

CComVariant CDispatchDriver::Invoke(DISPID dispid, WORD wFlags, const CDispatchArgs& args) const
{
    if (!m_pDispatch)
        throw COleException(E_POINTER);

    // Automation takes the arguments last first. A reference argument points at the caller's own
    // variant, so the object's answer lands there.
    std::vector<VARIANT> reversed(args.m_values.size());
    for (size_t i = 0; i < args.m_values.size(); ++i)
    {
        const CDispatchArgs::ARG& arg = args.m_values[args.m_values.size() - 1 - i];
        VARIANT& slot = reversed[i];
        ::VariantInit(&slot);
        if (arg.pRef)
        {
            slot.vt = VT_BYREF | VT_VARIANT;
            slot.pvarVal = arg.pRef;
        }
        else
            slot = arg.value; // shallow: the arguments keep their owner
    }

    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (wFlags & DISPATCH_PROPERTYPUT)
    {
        params.rgdispidNamedArgs = &namedPut;
        params.cNamedArgs = 1;
    }

    CComVariant result;
    EXCEPINFO info{};
    UINT argError = 0;
    const HRESULT hr =
        m_pDispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params,
                            (wFlags & DISPATCH_PROPERTYPUT) ? nullptr : &result, &info, &argError);
    if (hr == DISP_E_EXCEPTION)
    {
        if (info.pfnDeferredFillIn)
            info.pfnDeferredFillIn(&info);
        COleDispatchException error(info);
        ::SysFreeString(info.bstrSource);
        ::SysFreeString(info.bstrDescription);
        ::SysFreeString(info.bstrHelpFile);
        throw error;
    }
    ThrowIfFailed(hr);
    return result;
}
