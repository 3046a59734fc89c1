// A caller that follows a card's whole life: besides what RecordingCaller keeps, it notes what the
// card and the connection report (signal, network, carrier, statistics, dial progress), answers the
// roaming question as its user chose, and takes the maker's internal notifications too.
#pragma once

#include "rig/stand_in/slim_lock.h"
#include "recording_caller.h"

#include <wan/wan.h>

#include <string>
#include <vector>

class StoryCaller : public RecordingCaller, public CWanUiInterfaceInternal
{
public:
    // What the callbacks reported last; read once the callback has been waited for.
    struct REPORTED
    {
        int rssi = 0;
        bool roamingNetwork = false; // NetworkAvailable's roaming flag
        DWORD serviceType = 0;
        std::string carrier;
        std::string blockedPort;
        CWanImplementation::CONNECT_STATS_STRUCT stats{};
        std::vector<CWanImplementation::CONNECT_STATS_STRUCT> statsReports; // every one, in order
        bool roaming = false;
        std::vector<std::string> ussd;      // the network's USSD texts, in order
        std::vector<std::string> operators; // the long names of the last operator scan, in order
    };

    static constexpr int HOME_NETWORK = 1;
    // Whether the user lets the card roam; the home network is always allowed.
    bool allowRoaming = true;

    REPORTED Reported() const
    {
        std::lock_guard<rig::CSlimLock> lock(m_reportedLock);
        return m_reported;
    }

    void CardDetected(CString) override { Notice("CardDetected"); }
    void CardUnlocked() override { Notice("CardUnlocked"); }
    void NoSimDetected() override { Notice("NoSimDetected"); }
    void DeviceInfoReady(const CWanDeviceData*) override { Notice("DeviceInfoReady"); }
    void NetworkAvailable(bool roaming, DWORD serviceType) override
    {
        Note(
            [&](REPORTED& r)
            {
                r.roamingNetwork = roaming;
                r.serviceType = serviceType;
            });
        Notice("NetworkAvailable");
    }
    void SearchingForCarrier(bool searching) override
    {
        Notice(searching ? "SearchingForCarrier" : "SearchingForCarrier(done)");
    }
    void SetRoaming(bool roaming) override
    {
        Note([&](REPORTED& r) { r.roaming = roaming; });
        Notice(roaming ? "SetRoaming(on)" : "SetRoaming(off)");
    }
    // kind: 1 the home network, 2 and above a network that roams.
    bool IsRoamingAllowed(int kind) override
    {
        Notice("IsRoamingAllowed");
        return allowRoaming || kind == HOME_NETWORK;
    }
    void UpdateRssi(int rssi, int) override
    {
        Note([&](REPORTED& r) { r.rssi = rssi; });
        Notice("UpdateRssi");
    }
    void Connecting() override { Notice("Connecting"); }
    void Connected(const char* carrier, DWORD) override
    {
        Note([&](REPORTED& r) { r.carrier = carrier ? carrier : ""; });
        Notice("Connected");
    }
    void Disconnecting() override { Notice("Disconnecting"); }
    void Disconnected() override { Notice("Disconnected"); }
    void UpdateConnectionStats(CWanImplementation::CONNECT_STATS_STRUCT* stats) override
    {
        if (stats)
            Note(
                [&](REPORTED& r)
                {
                    r.stats = *stats;
                    r.statsReports.push_back(*stats);
                });
        Notice("UpdateConnectionStats");
    }
    void PortBlocked(CString port) override
    {
        Note([&](REPORTED& r) { r.blockedPort = port.GetString(); });
        Notice("PortBlocked");
    }
    void PendingDeviceRemove() override { Notice("PendingDeviceRemove"); }
    void OperatorInfoReady(CArray<OPERATOR_INFO_STRUCT, OPERATOR_INFO_STRUCT>* operators) override
    {
        Note(
            [&](REPORTED& r)
            {
                r.operators.clear();
                for (INT_PTR i = 0; operators && i < operators->GetSize(); ++i)
                    r.operators.push_back((*operators)[i].strLongName.GetString());
            });
        RecordingCaller::OperatorInfoReady(operators);
    }
    void SmsEvent(DWORD code, void*) override
    {
        Notice(code == SMS_EVENT_STORAGE_READY ? "SmsStorageReady" : "SmsEvent");
    }
    void PhonebookEvent(DWORD code, void*) override
    {
        Notice(code == PHONEBOOK_EVENT_READY ? "PhonebookReady" : "PhonebookEvent");
    }
    void UssdMessage(WAN_USSD_STATUS_ENUM, const BYTE* text, int length, BYTE) override
    {
        // length counts the text's terminator.
        Note([&](REPORTED& r)
             { r.ussd.emplace_back(text && length > 0 ? reinterpret_cast<const char*>(text) : ""); });
        Notice("UssdMessage");
    }
    // The provisioning progress, as "IotaStatus(2)".
    void IotaStatus(IOTA_STATUS status) override
    {
        Notice(("IotaStatus(" + std::to_string(status) + ")").c_str());
    }
    // A dial's failure, as "PPPStatus(633)"; the progress without an error is not noted.
    void PPPStatus(DWORD error, tagRASCONNSTATE) override
    {
        if (error != 0)
            Notice(("PPPStatus(" + std::to_string(error) + ")").c_str());
    }
    // The inbox state of the message viewer.
    void HasNewSms() override { Notice("HasNewSms"); }
    void HasSms() override { Notice("HasSms"); }
    void NoSms() override { Notice("NoSms"); }

private:
    template <class F> void Note(F change)
    {
        std::lock_guard<rig::CSlimLock> lock(m_reportedLock);
        change(m_reported);
    }

    mutable rig::CSlimLock m_reportedLock;
    REPORTED m_reported;
};

// The caller's profile for a packet connection on an APN.
inline CUsrConnProfile PacketProfile(const char* apn, const char* dialNumber)
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strEntryName = "Velnor GPRS";
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_strApn = apn;
    profile.m_strDialNumber = dialNumber;
    return profile;
}
