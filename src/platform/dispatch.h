// Automation calls by DISPID: an owning VARIANT, a small argument builder, safe-array reading and a
// driver of one IDispatch.
//
// A driver belongs to the apartment that created its object: only that thread calls it. A failing call
// throws: COleDispatchException when the object raised an exception of its own (DISP_E_EXCEPTION),
// COleException for any other failing HRESULT. Callers catch them in their own words.
#pragma once

#include <wan/wan_com_ptr.h>
#include <wan/wan_string.h>

#include <oaidl.h>
#include <ole2.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A failed automation call, with its status code.
class COleException
{
public:
    explicit COleException(SCODE sc) noexcept : m_sc(sc) {}
    SCODE m_sc;
};

// The object raised an exception of its own; its texts are the object's.
class COleDispatchException : public COleException
{
public:
    COleDispatchException(const EXCEPINFO& info);
    WORD m_wCode = 0;
    CString m_strSource;
    CString m_strDescription;
};

// One owned VARIANT, cleared when it goes.
class CComVariant : public VARIANT
{
public:
    CComVariant() noexcept { ::VariantInit(this); }
    CComVariant(long value) noexcept;
    CComVariant(std::wstring_view text);
    CComVariant(IDispatch* pDispatch) noexcept; // holds its own reference
    CComVariant(const CComVariant& other);
    CComVariant& operator=(const CComVariant& other);
    ~CComVariant() { ::VariantClear(this); }

    void Clear() noexcept { ::VariantClear(this); }
    bool IsEmpty() const noexcept { return vt == VT_EMPTY || vt == VT_NULL; }
    // The value as a number or text, converted as automation converts; 0 or empty when it cannot be.
    long ToLong() const;
    std::wstring ToWide() const;
    CString ToString() const;
    // The raw bytes of a string variant whose BSTR carries bytes rather than text.
    std::string ToBytes() const;
    // A one-dimensional safe array of strings (or of variants holding strings), lower bound first.
    std::vector<std::wstring> ToStringArray() const;

    // A string variant of exactly these bytes, for records that travel as byte strings.
    static CComVariant FromBytes(const void* pData, UINT nBytes);
};

// The arguments of one call, in the order of the method's signature. By-value arguments are copied
// into the call; a reference argument points at the caller's variant, which the object may fill.
class CDispatchArgs
{
public:
    CDispatchArgs() = default;
    CDispatchArgs(std::initializer_list<CComVariant> values);
    CDispatchArgs& Add(const CComVariant& value);
    // The caller's variant, passed as VT_BYREF | VT_VARIANT. It is cleared first, so that it goes
    // out empty as an out parameter should.
    CDispatchArgs& AddRef(CComVariant& out);
    size_t Count() const noexcept { return m_values.size(); }

private:
    friend class CDispatchDriver;
    struct ARG
    {
        CComVariant value;
        CComVariant* pRef = nullptr;
    };
    std::vector<ARG> m_values;
};

// Drives one IDispatch by DISPID.
class CDispatchDriver
{
public:
    CDispatchDriver() = default;
    CDispatchDriver(const CDispatchDriver&) = delete;
    CDispatchDriver& operator=(const CDispatchDriver&) = delete;
    ~CDispatchDriver() { ReleaseDispatch(); }

    // Creates the object from its programmatic identifier or class, in or out of process. False,
    // with the status in *pResult when given, when it cannot be created or has no IDispatch.
    bool CreateDispatch(LPCWSTR pszProgId, HRESULT* pResult = nullptr);
    bool CreateDispatch(REFCLSID clsid, HRESULT* pResult = nullptr);
    // Takes a reference of its own to pDispatch.
    void AttachDispatch(IDispatch* pDispatch);
    void ReleaseDispatch() noexcept { m_pDispatch.Release(); }
    IDispatch* GetDispatch() const noexcept { return m_pDispatch.Get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(m_pDispatch); }

    // A method call; the result is the method's return value (VT_EMPTY for none).
    CComVariant Call(DISPID dispid, const CDispatchArgs& args = {}) const;
    long CallLong(DISPID dispid, const CDispatchArgs& args = {}) const { return Call(dispid, args).ToLong(); }
    CString CallString(DISPID dispid, const CDispatchArgs& args = {}) const
    {
        return Call(dispid, args).ToString();
    }
    CComVariant GetProperty(DISPID dispid) const;
    void SetProperty(DISPID dispid, const CComVariant& value) const;

    // The general call: flags are DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT.
    CComVariant Invoke(DISPID dispid, WORD wFlags, const CDispatchArgs& args) const;

private:
    TComPtr<IDispatch> m_pDispatch;
};
