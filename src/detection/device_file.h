// CDeviceFile: the reader of DeviceManager.xml, the catalogue of the supported devices, and the
// matching of one enumerated record against it. The file is read afresh for each catalogue match, so
// edits take effect on the next one. Its format is described in docs/data-files.md.
//
// Used on one thread, under the detection lock; each object holds COM initialised on that thread.
#pragma once

#include <wan/wan_com_ptr.h>
#include <wan/wan_detection.h>

#include <windows.h>
#include <msxml2.h>

#include <memory>
#include <string>

// The outcome of matching one record.
struct DEVICE_MATCH_STRUCT
{
    bool MatchModem = false;    // the port is the same device as the modem on the same port
    std::wstring Root;          // friendly-name prefix of the device this record belongs to
    std::wstring SecondaryPort; // friendly-name prefix of this device's second port
    WAN_DEVICE_INFO_STRUCT* DeviceInfo = nullptr;
};

class CDeviceFile
{
public:
    static constexpr char FILE_NAME[] = "DeviceManager.xml";
    static constexpr char FILE_VERSION[] = "1.1";

    CDeviceFile();
    ~CDeviceFile();
    CDeviceFile(const CDeviceFile&) = delete;
    CDeviceFile& operator=(const CDeviceFile&) = delete;

    // Loads and parses the catalogue; false leaves it empty, so that nothing matches.
    bool Load(const char* path);
    // Matches match->DeviceInfo: the defaults, then the first entry that recognises the record, whose
    // parameters go into the record and the outcome. True when an entry matched.
    bool MatchDevice(DEVICE_MATCH_STRUCT* match);

private:
    HRESULT ParseDocument();
    bool ReadDefaults(IXMLDOMElement* documentElement);
    bool FindDeviceEntry(const WAN_DEVICE_INFO_STRUCT* record, TComPtr<IXMLDOMElement>& entry);
    HRESULT ReadParams(IXMLDOMNode* node, DEVICE_MATCH_STRUCT* match);
    bool ReadParam(IXMLDOMElement* element, DEVICE_MATCH_STRUCT* match);

    std::string m_strPath;
    std::string m_strVersion;
    TComPtr<IXMLDOMDocument> m_pDocument;
    TComPtr<IXMLDOMNodeList> m_pEntries;
    long m_nEntries = 0;
    DEVICE_MATCH_STRUCT m_Defaults;
    std::unique_ptr<WAN_DEVICE_INFO_STRUCT> m_pDefaultsRecord;
    bool m_bComInitialized = false;
};
