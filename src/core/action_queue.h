// The records of the action queue: what one posted action carries, and the parameter objects that an
// action may own. Records are made by PostAction on any thread, owned by the queue until the event
// processor unlinks one, and then by the processor until the action has run.
#pragma once

#include <wan/wan_callbacks.h>

#include <memory>

namespace VelnorFsmGprs
{

// A parameter object that an action owns; deleted after the action.
class CDataParams
{
public:
    CDataParams() = default;
    virtual ~CDataParams();
    CDataParams(const CDataParams&) = delete;
    CDataParams& operator=(const CDataParams&) = delete;
};

// Bytes for the device's raw-data slot: a copy of the caller's bytes followed by four zero bytes.
class CRawDataParams : public CDataParams
{
public:
    static constexpr DWORD kZeroTail = 4;

    CRawDataParams(const BYTE* data, DWORD length);
    ~CRawDataParams() override;

    const BYTE* GetData() const { return m_pData.get(); }
    DWORD GetLength() const { return m_dwLength; }

private:
    std::unique_ptr<BYTE[]> m_pData;
    DWORD m_dwLength;
};

// Frees the data of an action that carried it on the heap, with whatever the data owns.
void ReleaseActionData(UINT id, void* data);

class CGprsActionList
{
public:
    CGprsActionList(UINT id, void* p1, UINT p2, CWanCallback* callback, CDataParams* params, int freeP1)
        : m_nId(id), m_p1(p1), m_p2(p2), m_pCallback(callback), m_pParams(params), m_nFreeP1(freeP1)
    {
    }
    // Releases p1 when the free flag is set, and the parameter object.
    ~CGprsActionList();
    CGprsActionList(const CGprsActionList&) = delete;
    CGprsActionList& operator=(const CGprsActionList&) = delete;

    UINT m_nId;
    void* m_p1;
    UINT m_p2;
    CWanCallback* m_pCallback; // not owned
    std::unique_ptr<CDataParams> m_pParams;
    int m_nFreeP1;
};

using ACTION_RECORD = std::unique_ptr<CGprsActionList>;

} // namespace VelnorFsmGprs
