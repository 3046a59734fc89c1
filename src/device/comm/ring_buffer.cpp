#include "device/comm/ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CRingBuffer::Allocate(DWORD size, bool bGrowable)
{
    CSingleLock hold(&m_lock, TRUE);
    if (m_pData)
        return false;
    m_dwCount = m_dwRead = m_dwWrite = 0;
    m_nLineMark = NO_MARK;
    m_bGrowable = bGrowable;
    m_pData.reset(new (std::nothrow) BYTE[size]);
    m_dwSize = m_pData ? size : 0;
    return true;
}

bool CRingBuffer::Put(const BYTE* data, bool bMarkLine, DWORD length)
{
    CSingleLock hold(&m_lock, TRUE);
    if (!m_pData)
        return false;
    if (m_dwCount + length > m_dwSize && (!m_bGrowable || !Grow(m_dwCount + length)))
        return false;

    const DWORD first = std::min(length, m_dwSize - m_dwWrite);
    memcpy(m_pData.get() + m_dwWrite, data, first);
    memcpy(m_pData.get(), data + first, length - first);
    m_dwCount += length;
    m_dwWrite = (m_dwWrite + length) % m_dwSize;
    if (bMarkLine && length > 0)
        m_nLineMark = static_cast<long>((m_dwWrite + m_dwSize - 1) % m_dwSize);
    return true;
}

bool CRingBuffer::Grow(DWORD needed)
{
    DWORD size = m_dwSize + m_dwSize / 2;
    if (size < needed)
        size = needed + needed / 2;
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size]);
    if (!data)
        return false;
    CopyOut(data.get(), m_dwRead, m_dwCount);
    if (m_nLineMark != NO_MARK)
        m_nLineMark = static_cast<long>((static_cast<DWORD>(m_nLineMark) + m_dwSize - m_dwRead) % m_dwSize);
    m_pData = std::move(data);
    m_dwSize = size;
    m_dwRead = 0;
    m_dwWrite = m_dwCount % m_dwSize;
    return true;
}

void CRingBuffer::CopyOut(BYTE* target, DWORD from, DWORD count) const
{
    const DWORD first = std::min(count, m_dwSize - from);
    memcpy(target, m_pData.get() + from, first);
    memcpy(target + first, m_pData.get(), count - first);
}

bool CRingBuffer::Get(BYTE* buffer, DWORD* pLength, bool bUpToMark)
{
    CSingleLock hold(&m_lock, TRUE);
    if (!m_pData)
        return false;
    if (m_dwCount == 0)
    {
        *pLength = 0;
        return false;
    }

    DWORD taken;
    if (bUpToMark)
    {
        if (m_nLineMark == NO_MARK)
        {
            *pLength = 0;
            return false;
        }
        taken = (static_cast<DWORD>(m_nLineMark) + m_dwSize - m_dwRead) % m_dwSize + 1;
        if (taken > *pLength)
        {
            *pLength = taken;
            return false;
        }
    }
    else
    {
        taken = std::min(*pLength, m_dwCount);
    }

    *pLength = taken;
    if (buffer)
    {
        CopyOut(buffer, m_dwRead, taken);
        m_dwRead = (m_dwRead + taken) % m_dwSize;
        m_dwCount -= taken;
        if (m_dwCount == 0)
            m_dwRead = m_dwWrite = 0;
        m_nLineMark = NO_MARK;
    }
    return true;
}

DWORD CRingBuffer::GetSize()
{
    CSingleLock hold(&m_lock, TRUE);
    return m_dwSize;
}

DWORD CRingBuffer::GetCount()
{
    CSingleLock hold(&m_lock, TRUE);
    return m_dwCount;
}

void CRingBuffer::Clear()
{
    CSingleLock hold(&m_lock, TRUE);
    m_dwCount = m_dwRead = m_dwWrite = 0;
    m_nLineMark = NO_MARK;
}
