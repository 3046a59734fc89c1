// CRingBuffer: the byte queue between a port's I/O thread and its reader or writers, with one line mark.
//
// The I/O thread puts received bytes and marks the last complete line; the AT receiver thread takes
// everything up to the mark in one copy. Writers put bytes to send; the I/O thread takes them. The ring's
// own lock guards every member and is held only for the copy. A growable ring grows by half when a burst
// does not fit, so that nothing is dropped.
#pragma once

#include "platform/handles.h"

#include <windows.h>

#include <memory>

class CRingBuffer
{
public:
    // No line marked.
    static constexpr long NO_MARK = -1;

    CRingBuffer() = default;
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // Gives the ring its storage; false when it has some already. A failed allocation leaves the
    // capacity 0 (every Put then fails) and still answers true.
    bool Allocate(DWORD size, bool bGrowable);

    // Appends length bytes; with bMarkLine the last of them becomes the line mark. False without storage,
    // or when they do not fit and the ring cannot grow; the contents are then kept.
    bool Put(const BYTE* data, bool bMarkLine, DWORD length);

    // Takes up to *pLength bytes (with bUpToMark: exactly the bytes up to and including the mark, and
    // only when they fit). *pLength becomes the number taken, or the number needed when they do not fit.
    // A null buffer only measures.
    bool Get(BYTE* buffer, DWORD* pLength, bool bUpToMark);

    DWORD GetSize();
    DWORD GetCount();
    void Clear();

private:
    bool Grow(DWORD needed);
    // Copies count bytes out of the ring from index from, across the wrap.
    void CopyOut(BYTE* target, DWORD from, DWORD count) const;

    CCriticalSection m_lock;
    std::unique_ptr<BYTE[]> m_pData;
    DWORD m_dwSize = 0;
    DWORD m_dwCount = 0;
    DWORD m_dwRead = 0;
    DWORD m_dwWrite = 0;
    long m_nLineMark = NO_MARK;
    BYTE m_bGrowable = FALSE;
};
