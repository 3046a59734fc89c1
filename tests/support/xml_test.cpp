/*
 * Exercises the XML reading base class, its enciphered copies and atomic file writing against real
 * files in a temporary directory. Most tests write an XML text, load it through CBaseXML or the
 * small CNetworkReader subclass, then check the extracted texts, the captured log or the files
 * left behind. Keyed reads run from SetKey through RetrieveXmlElement, which hands the matching
 * element to the subclass's RetrieveXmlElementContent. Encryption is a static setting shared by
 * all tests, so the fixture turns it off after each of its tests.
 */
#include "temp_dir.h"

#include <support/pellum/app_settings.h>
#include <support/pellum/atomic_file.h>
#include <wan/wan_base_xml.h>

#include <support/pellum/encryption.h>
#include <support/pellum/xml_document.h>
#include <support/sondrel/log_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

// The accented letter stands in an ordinary literal between two raw ones, because a raw string
// would keep the backslash escape as four characters. The result is the single byte E9, as the
// declared ISO-8859-1 requires. One network is named by a key attribute and the other by id, so
// both lookups have data.
const char kNetworks[] = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<networks version="1.0.0">
    <network key="26201"><operator>T-Mobile</operator><apn>internet.t-d1.de</apn>
        <vpnconnections launch="yes" prompt="no"/></network>
    <network id="2620A"><operator>Caf)"
                         "\xE9"
                         R"(</operator><apn>web.example</apn></network>
</networks>
)";

// A reader in the way the operator-parameter record uses the base.
class CNetworkReader : public CBaseXML
{
public:
    explicit CNetworkReader(const std::string& file) : CBaseXML(file.c_str(), "network", "1.0.0") {}

    // Returns true whatever was found, so a missing text does not fail the read. The tests see
    // what was absent by the members that kept their earlier values.
    bool RetrieveXmlElementContent(IXMLDOMElement* element) override
    {
        GetTextElementString(element, "operator", m_strOperator);
        GetTextElementString(element, "apn", m_strApn);
        GetTextElementString(element, "dns1", m_strDns1);
        TComPtr<IXMLDOMElement> vpn;
        if (LocateElementByName(element, "vpnconnections", vpn.Receive()))
        {
            GetElementAttributeString(vpn.Get(), "launch", m_strLaunch);
            // Reads a missing attribute into the string that already holds "yes"; if the call
            // cleared its output, the launch check in the first test would fail.
            GetElementAttributeString(vpn.Get(), "absent", m_strLaunch);
        }
        return true;
    }

    // m_strDns1 starts with a marker since neither network has a dns1 element; an empty start
    // could not tell "left alone" from "cleared".
    CString m_strOperator, m_strApn, m_strDns1 = "unchanged", m_strLaunch;
};

class XmlTest : public ::testing::Test
{
protected:
    void TearDown() override { CAppSettings::SetEncryptionEnabled(false); }

    // GoogleTest builds a new fixture object for each test, so tests can reuse a file name without
    // seeing each other's files.
    CTempDir m_dir;
    CLogCapture m_log;
};

} // namespace

TEST_F(XmlTest, FindsTheElementOfTheKeyAndReadsItsTextAndAttributes)
{
    m_dir.Write("GPRS_NetworkParams.xml", kNetworks);
    CNetworkReader reader(m_dir.File("GPRS_NetworkParams.xml"));
    reader.SetKey("26201");
    ASSERT_TRUE(reader.RetrieveXmlElement());
    EXPECT_STREQ(reader.m_strOperator, "T-Mobile");
    EXPECT_STREQ(reader.m_strApn, "internet.t-d1.de");
    EXPECT_STREQ(reader.m_strDns1, "unchanged") << "an absent element leaves the text";
    EXPECT_STREQ(reader.m_strLaunch, "yes") << "an absent attribute leaves the text";
    EXPECT_EQ(reader.GetXMLDocument(), nullptr) << "the document is released after the reading";

    CNetworkReader byId(m_dir.File("GPRS_NetworkParams.xml"));
    byId.SetKey("2620a");
    ASSERT_TRUE(byId.RetrieveXmlElement()) << "an id attribute names the key too, letters without case";
    EXPECT_STREQ(byId.m_strOperator, "Caf\xE9");
}

TEST_F(XmlTest, UnknownKeyAndWrongVersionFailWithALogLine)
{
    m_dir.Write("GPRS_NetworkParams.xml", kNetworks);
    CNetworkReader reader(m_dir.File("GPRS_NetworkParams.xml"));
    reader.SetKey("99999");
    EXPECT_FALSE(reader.RetrieveXmlElement());
    EXPECT_TRUE(m_log.Contains("no <network> for key \"99999\""));

    CNetworkReader later(m_dir.File("GPRS_NetworkParams.xml"));
    later.SetVersion("2.0.0");
    // This key exists in the file, so the failure can come only from the version: the file says
    // 1.0.0 and SetVersion replaced the 1.0.0 given by the constructor.
    later.SetKey("26201");
    EXPECT_FALSE(later.RetrieveXmlElement());
    EXPECT_TRUE(m_log.Contains("has version \"1.0.0\", expecting \"2.0.0\""));
}

TEST_F(XmlTest, MissingAndMalformedFilesFailCleanly)
{
    CBaseXML missing;
    EXPECT_FALSE(missing.LoadXMLFromFile(m_dir.File("absent.xml").c_str()));
    EXPECT_FALSE(missing.LoadXMLFromFile(m_dir.File("absent.xml").c_str(), nullptr));
    CDefaultEncryption encryption;
    EXPECT_FALSE(missing.LoadXMLFromFile(m_dir.File("absent.xml").c_str(), &encryption));
    EXPECT_TRUE(m_log.Contains("absent.xml"));

    // The network element is never closed, so the end tag of networks does not match and the
    // parser must reject the text.
    m_dir.Write("broken.xml", "<networks><network key=\"1\"></networks>");
    CBaseXML broken;
    EXPECT_FALSE(broken.LoadXMLFromFile(m_dir.File("broken.xml").c_str(), &encryption));
    EXPECT_EQ(broken.GetXMLDocument(), nullptr);
    EXPECT_TRUE(m_log.Contains("broken.xml is not well-formed XML"));

    CNetworkReader reader(m_dir.File("broken.xml"));
    reader.SetKey("1");
    EXPECT_FALSE(reader.RetrieveXmlElement());
}

TEST_F(XmlTest, ExternalEntitiesAreNotResolved)
{
    m_dir.Write("secret.txt", "TOPSECRET");
    std::string url = "file:///" + m_dir.File("secret.txt");
    m_dir.Write("entity.xml", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"" + url +
                                  "\">]><x><apn>&e;</apn></x>");
    CBaseXML reader;
    // Either outcome is accepted: the load may refuse the file, or it may succeed as long as the
    // entity's content does not reach the text.
    if (reader.LoadXMLFromFile(m_dir.File("entity.xml").c_str()))
    {
        CString apn;
        reader.GetTextElementString(nullptr, "apn", apn);
        EXPECT_EQ(std::string(apn).find("TOPSECRET"), std::string::npos);
    }

    // Declared ahead of the document so that it is destroyed after it; a COM interface must be
    // released before COM is shut down on the thread.
    CComInitScope com;
    TComPtr<IXMLDOMDocument> document;
    ASSERT_TRUE(SUCCEEDED(CreateXmlDocument(document)));
    // Both start as true, so a getter that fails without writing its output makes the checks below
    // fail rather than pass by luck.
    VARIANT_BOOL resolve = VARIANT_TRUE, validate = VARIANT_TRUE;
    document->get_resolveExternals(&resolve);
    document->get_validateOnParse(&validate);
    EXPECT_EQ(resolve, VARIANT_FALSE);
    EXPECT_EQ(validate, VARIANT_FALSE);
}

TEST_F(XmlTest, EncryptionOffWritesNoCopy)
{
    m_dir.Write("EONS.xml", "<eons><eonsentry><mcc>262</mcc></eonsentry></eons>");
    CBaseXML reader;
    CDefaultEncryption encryption;
    ASSERT_TRUE(reader.LoadXMLFromFile(m_dir.File("EONS.xml").c_str(), &encryption));
    // With encryption off, EncryptXML still reports success; having nothing to write is not an
    // error.
    EXPECT_TRUE(reader.EncryptXML(m_dir.File("EONS.xml").c_str()));
    EXPECT_FALSE(m_dir.Exists("EONS.xml.enc"));
}

TEST_F(XmlTest, EncipheredCopyRoundTrips)
{
    // Must come before the first read, because it is that read which leaves the .enc copy next to
    // the plain file.
    CAppSettings::SetEncryptionEnabled(true);
    m_dir.Write("GPRS_NetworkParams.xml", kNetworks);
    const std::string path = m_dir.File("GPRS_NetworkParams.xml");
    CNetworkReader reader(path);
    reader.SetKey("26201");
    ASSERT_TRUE(reader.RetrieveXmlElement());

    ASSERT_TRUE(m_dir.Exists("GPRS_NetworkParams.xml.enc"));
    std::string sealed = m_dir.Read("GPRS_NetworkParams.xml.enc");
    EXPECT_EQ(sealed.compare(0, 7, "VWENC01"), 0);
    EXPECT_EQ(sealed.find("internet"), std::string::npos);
    // Looks for the same text as UTF-16, where each of these letters is followed by a zero byte.
    // The length 9 (five letters, four zeros) has to be passed, as a search by C string would stop
    // after the "i".
    EXPECT_EQ(sealed.find("i\0n\0t\0e\0r", 0, 9), std::string::npos);

    // A deployment may keep the enciphered copy alone.
    DeleteFileA(path.c_str());
    CNetworkReader fromCopy(path);
    fromCopy.SetKey("2620A");
    ASSERT_TRUE(fromCopy.RetrieveXmlElement());
    EXPECT_STREQ(fromCopy.m_strOperator, "Caf\xE9");
    EXPECT_FALSE(m_dir.Exists("GPRS_NetworkParams.xml")) << "reading the copy writes no plain file";

    // An enciphered file in place of the plain one is recognised as well.
    CBaseXML whole;
    CDefaultEncryption encryption;
    ASSERT_TRUE(whole.LoadXMLFromFile((path + ".enc").c_str(), &encryption));
    // Writes enciphered content under the plain name, which is free since the file was deleted
    // above; the VWENC01 check confirms it.
    ASSERT_TRUE(SUCCEEDED(encryption.Save(whole.GetXMLDocument(), path.c_str(), false)));
    whole.ReleaseXMLDocument();
    EXPECT_EQ(m_dir.Read("GPRS_NetworkParams.xml").compare(0, 7, "VWENC01"), 0);
    ASSERT_TRUE(whole.LoadXMLFromFile(path.c_str(), &encryption));
    EXPECT_TRUE(encryption.LoadedEnciphered());
    CString apn;
    // A null element searches the whole document, and the first match wins: both networks have an
    // apn, and 26201 comes first.
    EXPECT_TRUE(whole.GetTextElementString(nullptr, "apn", apn));
    EXPECT_STREQ(apn, "internet.t-d1.de");
}

TEST_F(XmlTest, SaveKeepsTheDeclaredEncoding)
{
    m_dir.Write("in.xml", kNetworks);
    CBaseXML document;
    ASSERT_TRUE(document.LoadXMLFromFile(m_dir.File("in.xml").c_str()));
    ASSERT_TRUE(document.SaveXMLToFile(m_dir.File("out.xml").c_str()));
    std::string saved = m_dir.Read("out.xml");
    EXPECT_NE(saved.find("ISO-8859-1"), std::string::npos);
    // Searches for the raw byte E9; saved as UTF-8 the letter would be the two bytes C3 A9 and the
    // search would fail.
    EXPECT_NE(saved.find("Caf\xE9"), std::string::npos) << saved;
}

TEST_F(XmlTest, ElementsByNameAreInDocumentOrderAtAnyDepth)
{
    // Device b sits one level deeper, between a and c. A walk level by level would give "acb", so
    // "abc" proves document order.
    m_dir.Write("3GDevice.xml",
                "<devices><device id=\"a\"/><group><device id=\"b\"><card subkey=\"x\"/></device>"
                "</group><device id=\"c\"/></devices>");
    CBaseXML reader;
    ASSERT_TRUE(reader.LoadXMLFromFile(m_dir.File("3GDevice.xml").c_str()));
    std::string ids;
    for (TComPtr<IXMLDOMElement>& device : reader.GetElementsByName("device"))
    {
        CString id;
        reader.GetElementAttributeString(device.Get(), "id", id);
        ids += id;
    }
    EXPECT_EQ(ids, "abc");
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileReadable)
{
    CTempDir dir;
    dir.Write("DeviceManager.xml", "old content");
    const std::string path = dir.File("DeviceManager.xml");

    bool written =
        WriteFileAtomically(path.c_str(),
                            [](HANDLE file)
                            {
                                // Seven bytes do reach the file handle before the callback returns
                                // false, so the test covers a partly written file and not merely
                                // an unopened one.
                                return WriteAll(file, "new con", 7) && false; // the writer gives up half-way
                            });
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.Read("DeviceManager.xml"), "old content");
    // Compares the full directory listing, so a leftover under any name is caught.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"DeviceManager.xml"}) << "no temporary file is left";

    EXPECT_TRUE(WriteFileAtomically(path.c_str(), "new content", 11));
    EXPECT_EQ(dir.Read("DeviceManager.xml"), "new content");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"DeviceManager.xml"});

    EXPECT_TRUE(WriteFileAtomically(dir.File("fresh.txt").c_str(), "x", 1)) << "a new file is created too";
}
