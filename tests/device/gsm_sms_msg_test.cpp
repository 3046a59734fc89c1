// The SMS message record: which records count as the same message part, and its MD5 digest.
#include <gtest/gtest.h>

#include "device/gsm_sms_msg.h"

#include <cstring>

namespace
{
// A received part as a listing decodes it.
CGsmSmsMsg ListedPart()
{
    // The values are fixed, so two calls give equal parts. The comparison tests build on that:
    // they take one part as the reference and alter another.
    CGsmSmsMsg part;
    part.m_dwStorage = WAN_DEV_MEM_SM;
    part.m_nStorageIndex = 3;
    part.m_dwStatus = WAN_SMS_STATUS_UNREAD;
    part.m_nConcatRef = 3;
    part.m_strOriginAddress = L"+4917012345";
    part.m_strTimeStamp = L"24/05/17,14:03:22+08";
    part.m_strServiceCentre = L"+491710760000";
    part.m_strUserData = L"hello";
    const BYTE userData[] = {0xE8, 0x32, 0x9B, 0xFD, 0x06};
    part.m_Digest.Compute(userData, sizeof(userData));
    return part;
}

TEST(GsmSmsMsg, FreshAndClearedRecordsAreEqual)
{
    CGsmSmsMsg fresh;
    CGsmSmsMsg cleared = ListedPart();
    // Gives Clear a table entry to remove; ListedPart leaves the table without one.
    cleared.m_PartTable.Add(0);
    cleared.Clear();

    // Equality leaves out several members, the status and the message id among them, so the
    // members are also checked one by one below.
    EXPECT_TRUE(fresh == cleared);
    EXPECT_EQ(fresh.m_dwStatus, 0x8000u);
    EXPECT_EQ(cleared.m_dwStatus, 0x8000u);
    EXPECT_EQ(cleared.m_nMessageId, -1);
    EXPECT_EQ(cleared.m_nConcatRef, -1);
    EXPECT_EQ(cleared.m_nNextDuplicate, -1);
    EXPECT_TRUE(cleared.m_bUnlinked);
    EXPECT_TRUE(cleared.m_Digest.IsEmpty());
    EXPECT_TRUE(cleared.m_PartTable.IsEmpty());
    EXPECT_TRUE(cleared.m_strUserData.IsEmpty());
}

// The service centre, the status, the message id, the reported flag and the decoded text may
// change while a part stays in its place, so equality ignores all five. If one of them counted, a
// message read since the last listing would look like a new one.
TEST(GsmSmsMsg, SamePartIsRecognisedWhateverItsBookkeeping)
{
    const CGsmSmsMsg listed = ListedPart();
    CGsmSmsMsg again = ListedPart();
    again.m_strServiceCentre = L"+447785016005";
    again.m_dwStatus = WAN_SMS_STATUS_READ;
    again.m_nMessageId = 17;
    again.m_bReported = true;
    again.m_strText = L"other";
    EXPECT_TRUE(listed == again);
}

TEST(GsmSmsMsg, PartsDifferInPlaceOrContent)
{
    const CGsmSmsMsg listed = ListedPart();
    const struct
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(CGsmSmsMsg&);
    } changes[] = {
        {"storage", [](CGsmSmsMsg& m) { m.m_dwStorage = WAN_DEV_MEM_ME; }},
        {"index", [](CGsmSmsMsg& m) { m.m_nStorageIndex = 4; }},
        {"digest", [](CGsmSmsMsg& m) { m.m_Digest.Clear(); }},
        {"reference", [](CGsmSmsMsg& m) { m.m_nConcatRef = 200; }},
        {"part number", [](CGsmSmsMsg& m) { m.m_nPartNumber = 1; }},
        {"part count", [](CGsmSmsMsg& m) { m.m_nPartCount = 2; }},
        {"time stamp", [](CGsmSmsMsg& m) { m.m_strTimeStamp = L"24/05/17,14:03:23+08"; }},
        {"originator", [](CGsmSmsMsg& m) { m.m_strOriginAddress = L"+4917012346"; }},
        {"destination", [](CGsmSmsMsg& m) { m.m_strDestAddress = L"+4917012345"; }},
        {"user data case", [](CGsmSmsMsg& m) { m.m_strUserData = L"Hello"; }},
    };
    for (const auto& c : changes)
    {
        // A fresh part for each row keeps the changes apart, so a mismatch can come from the named
        // member alone. The last row shows that user data is compared with regard to case.
        CGsmSmsMsg changed = ListedPart();
        c.change(changed);
        EXPECT_FALSE(listed == changed) << c.what;
    }
}

TEST(GsmSmsMsg, CopiesOwnTheirPartTable)
{
    CGsmSmsMsg head = ListedPart();
    head.m_nPartCount = 3;
    for (int index : {4, -1, 9})
        head.m_PartTable.Add(index);

    CGsmSmsMsg copy(head);
    CGsmSmsMsg assigned;
    assigned = head;
    // Changing the original after both copies were made shows whether they share its table: they
    // must still hold -1 at index 1, where head now has 7.
    head.m_PartTable[1] = 7;

    for (const CGsmSmsMsg* m : {&copy, &assigned})
    {
        ASSERT_EQ(m->m_PartTable.GetSize(), 3);
        EXPECT_EQ(m->m_PartTable[0], 4);
        EXPECT_EQ(m->m_PartTable[1], -1);
        EXPECT_EQ(m->m_PartTable[2], 9);
        EXPECT_TRUE(m->m_Digest.Equals(head.m_Digest));
        EXPECT_STREQ(m->m_strServiceCentre, L"+491710760000");
    }

    // Assigning through a reference makes source and target the same object. An assignment that
    // emptied its target before copying would lose the three table entries and the texts here.
    CGsmSmsMsg& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.m_PartTable.GetSize(), 3);
    EXPECT_STREQ(assigned.m_strUserData, L"hello");
}

TEST(SmsDigest, ComputesTheMd5OfTheUserData)
{
    // RFC 1321, appendix A.5.
    const BYTE abc[] = {'a', 'b', 'c'};
    const BYTE expected[CSmsDigest::kDigestBytes] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                                     0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    CSmsDigest digest;
    digest.Compute(abc, sizeof(abc));
    EXPECT_EQ(std::memcmp(digest.GetBytes(), expected, sizeof(expected)), 0);
    EXPECT_FALSE(digest.IsEmpty());
}

TEST(SmsDigest, NothingToDigestLeavesItEmpty)
{
    const BYTE data[] = {1, 2, 3};
    CSmsDigest fresh;
    // The unary plus turns each lambda into a function pointer; the list needs one common type,
    // and every lambda has a type of its own. The cases are a null pointer with a positive length,
    // a length of zero and a negative length.
    for (auto compute : {+[](CSmsDigest&d, const BYTE*p)
                         {
                             d.Compute(nullptr, 3);
                             (void)p;
                         },
                         +[](CSmsDigest&d, const BYTE*p) { d.Compute(p, 0); },
                         +[](CSmsDigest&d, const BYTE*p) { d.Compute(p, -5); }})
    {
        CSmsDigest digest;
        // The digest is filled first, so the emptiness checked below is the work of the second
        // Compute and not the starting state.
        digest.Compute(data, sizeof(data));
        compute(digest, data);
        EXPECT_TRUE(digest.IsEmpty());
        EXPECT_TRUE(digest.Equals(fresh));
    }
}
} // namespace
