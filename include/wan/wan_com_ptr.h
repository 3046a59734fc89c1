// TComPtr: one owned reference to a COM object.
#pragma once

#include <unknwn.h>

#include <utility>

template <typename T> class TComPtr
{
public:
    TComPtr() = default;
    explicit TComPtr(T* owned) : m_p(owned) {}
    TComPtr(const TComPtr& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    TComPtr(TComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    TComPtr& operator=(TComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~TComPtr() { Release(); }

    void Release()
    {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // The address for an out-parameter; what was held is released first.
    T** Receive()
    {
        Release();
        return &m_p;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }

    template <typename U> TComPtr<U> Query(const IID& iid) const
    {
        TComPtr<U> other;
        if (m_p)
            m_p->QueryInterface(iid, reinterpret_cast<void**>(other.Receive()));
        return other;
    }

private:
    T* m_p = nullptr;
};
