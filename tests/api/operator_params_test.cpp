#include <gtest/gtest.h>

#include <ras.h>

#include <fstream>

#include <wan/wan_operator_params.h>
#include <wan/wan_profile.h>

namespace
{
constexpr char kFileName[] = "GPRS_NetworkParams.xml";

// Writes the operator file beside the test program for the length of one test.
class OperatorFile
{
public:
    explicit OperatorFile(const char* content) : m_path(CBaseXML::GetExeDir() + "\\" + kFileName)
    {
        std::ofstream(m_path.GetString(), std::ios::binary) << content;
    }
    ~OperatorFile() { DeleteFileA(m_path); }

private:
    CString m_path;
};

constexpr char kOperators[] = R"(<?xml version="1.0"?>
<networks version="1.0.0">
  <network key="26201">
    <operator>Velnor Mobile</operator>
    <apn>internet.velnor</apn>
    <username>web</username>
    <pap>yes</pap>
    <chap>yes</chap>
    <mschapv2>Yes</mschapv2>
    <pdp>IPV6</pdp>
    <vpnconnections launch="yes" prompt="maybe"/>
  </network>
  <network key="26202">
    <operator>Other, Operator</operator>
    <spap>yes</spap>
    <pdp>gprs</pdp>
  </network>
</networks>
)";
} // namespace

TEST(OperatorParams, ReadsAnOperatorElement)
{
    OperatorFile file(kOperators);
    CNwkOprConnPar params;
    ASSERT_TRUE(params.m_bGetNwkOprConnPar("26201"));
    EXPECT_STREQ(params.m_strKey, "26201");
    EXPECT_STREQ(params.m_strOperator, "Velnor Mobile");
    EXPECT_STREQ(params.m_strApn, "internet.velnor");
    EXPECT_STREQ(params.m_strUserName, "web");
    // Flag texts count only when they are exactly "yes": "Yes" adds nothing.
    EXPECT_EQ(params.m_dwRasOptions, static_cast<DWORD>(RASEO_RequirePAP | RASEO_RequireCHAP));
    EXPECT_EQ(params.m_dwPdpType, static_cast<DWORD>(WAN_PROFILE_PDP_IPV6));
    EXPECT_STREQ(params.m_strPdpType, "IPV6");
    EXPECT_TRUE(params.m_bVpnLaunch);
    EXPECT_FALSE(params.m_bVpnPrompt); // "maybe" leaves it as it was
}

TEST(OperatorParams, ASecondLookupKeepsNothingOfTheFirst)
{
    OperatorFile file(kOperators);
    CNwkOprConnPar params;
    ASSERT_TRUE(params.m_bGetNwkOprConnPar("26201"));
    ASSERT_TRUE(params.m_bGetNwkOprConnPar("26202"));
    EXPECT_EQ(params.m_dwRasOptions, static_cast<DWORD>(RASEO_RequireSPAP));
    EXPECT_STREQ(params.m_strOperator, "Other, Operator");
    EXPECT_TRUE(params.m_strApn.IsEmpty());
    EXPECT_FALSE(params.m_bVpnLaunch);
    EXPECT_EQ(params.m_dwPdpType, static_cast<DWORD>(WAN_PROFILE_PDP_NONE));
    EXPECT_STREQ(params.m_strPdpType, "default"); // "gprs" is no PDP type
}

TEST(OperatorParams, ACopyReadsTheSameFile)
{
    OperatorFile file(kOperators);
    CNwkOprConnPar original;
    ASSERT_TRUE(original.m_bGetNwkOprConnPar("26201"));
    CNwkOprConnPar copy(original);
    EXPECT_STREQ(copy.m_strApn, "internet.velnor");
    EXPECT_TRUE(copy.m_bGetNwkOprConnPar("26202"));
    CNwkOprConnPar assigned;
    assigned = original;
    EXPECT_EQ(assigned.m_dwRasOptions, original.m_dwRasOptions);
}

TEST(OperatorParams, MissingOrBrokenFilesFailCleanly)
{
    CNwkOprConnPar params;
    EXPECT_FALSE(params.m_bGetNwkOprConnPar("26201"));
    {
        OperatorFile file("<networks version=\"1.0.0\"><network key=\"26201\">");
        EXPECT_FALSE(params.m_bGetNwkOprConnPar("26201"));
    }
    {
        OperatorFile file(kOperators);
        EXPECT_FALSE(params.m_bGetNwkOprConnPar("99999"));
    }
    EXPECT_TRUE(params.m_strApn.IsEmpty());
}
