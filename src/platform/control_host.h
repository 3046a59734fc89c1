// A minimal ActiveX host: a child window that holds one in-process control, its client site, its
// dispatch interface and a sink for its default event interface, and the container side that maps the
// controls' events to handlers.
//
// A control is created, called and destroyed on the thread that owns its window; that thread pumps
// messages, and the control's events arrive on it. The host does no in-place activation: the
// controls it serves are never shown.
#pragma once

#include "platform/dispatch.h"
#include "platform/event_sink.h"
#include "platform/window.h"

// One row of a container's event map: an event of one control and the handler of its single number.
struct AFX_EVENTSINKMAP_ENTRY
{
    UINT nControlId;
    DISPID dispid;
    void (*pfnHandler)(long value); // null ends the table
};

// A window that hosts controls and names, in its event map, which of their events it handles.
//
//     class CHostFrame : public CControlContainer
//     {
//         DECLARE_EVENTSINK_MAP()
//     };
//     BEGIN_EVENTSINK_MAP(CHostFrame)
//         ON_EVENT_LONG(3000, 3, OnDeviceState)
//     END_EVENTSINK_MAP()
class CControlContainer : public CWnd
{
public:
    // Runs the handler that the map names for the control's event; false when none does.
    bool OnControlEvent(UINT nControlId, DISPID dispid, const DISPPARAMS& params) const;

protected:
    virtual const AFX_EVENTSINKMAP_ENTRY* GetEventSinkMap() const { return nullptr; }
};

#define DECLARE_EVENTSINK_MAP()                                                                              \
protected:                                                                                                   \
    const AFX_EVENTSINKMAP_ENTRY* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass)                                                                        \
    const AFX_EVENTSINKMAP_ENTRY* theClass::GetEventSinkMap() const                                          \
    {                                                                                                        \
        static const AFX_EVENTSINKMAP_ENTRY s_eventEntries[] = {
#define ON_EVENT_LONG(nControlId, dispid, pfnHandler) {nControlId, dispid, pfnHandler},
#define END_EVENTSINK_MAP()                                                                                  \
    {                                                                                                        \
        0, 0, nullptr                                                                                        \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    return s_eventEntries;                                                                                   \
    }

class CControlSite;

// The window of one hosted control.
class CControlWnd : public CWnd
{
public:
    CControlWnd() = default;
    ~CControlWnd() override;

    // Creates the window and the control of clsid in it, gives the control its client site and connects
    // its default event interface (as the control names it through IProvideClassInfo2) to the parent's
    // event map. False, with the status in *pResult when given, when the window or the control cannot
    // be made or the control has no dispatch interface; what was made is let go.
    bool CreateControl(REFCLSID clsid, LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                       CControlContainer* pParent, UINT nId, HRESULT* pResult = nullptr);
    BOOL DestroyWindow() override;

    // The control's methods and properties, by DISPID.
    const CDispatchDriver& Control() const noexcept { return m_control; }
    bool HasControl() const noexcept { return static_cast<bool>(m_control); }

private:
    static void OnEvent(void* pContext, DISPID dispid, const DISPPARAMS& params);
    void ReleaseControl() noexcept;

    CDispatchDriver m_control;
    TComPtr<IOleObject> m_pOleObject;
    CControlSite* m_pSite = nullptr;
    CEventSink* m_pSink = nullptr;
    CControlContainer* m_pContainer = nullptr;
    UINT m_nId = 0;
};
