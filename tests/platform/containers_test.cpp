#include <wan/wan_containers.h>

#include "platform/containers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// An element that counts its live instances, so that a missed destruction or a double one shows.
struct CTracked
{
    static inline int s_nLive = 0;
    CString text;

    CTracked() { ++s_nLive; }
    CTracked(const char* psz) : text(psz) { ++s_nLive; }
    CTracked(const CTracked& other) : text(other.text) { ++s_nLive; }
    CTracked(CTracked&& other) noexcept : text(std::move(other.text)) { ++s_nLive; }
    CTracked& operator=(const CTracked&) = default;
    CTracked& operator=(CTracked&&) noexcept = default;
    ~CTracked() { --s_nLive; }
};

template <typename ARRAY> std::string Joined(const ARRAY& array)
{
    std::string joined;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        joined += std::string(array[i].text) + (i < array.GetUpperBound() ? "," : "");
    return joined;
}

// A plain record of the kind that an operator scan fills.
struct PLAIN_RECORD
{
    DWORD dwStatus;
    char szName[8];
};

TEST(CArrayTest, InsertRemoveAndGrowthKeepEveryElementAlive)
{
    {
        CArray<CTracked> array;
        for (const char* psz : {"a", "b", "c", "d", "e", "f", "g"})
            array.Add(CTracked(psz));
        array.InsertAt(1, CTracked("x"), 2);
        array.RemoveAt(4, 2);
        EXPECT_EQ(Joined(array), "a,x,x,b,e,f,g");
        array.InsertAt(9, CTracked("z"));
        EXPECT_EQ(array.GetSize(), 10);
        EXPECT_TRUE(array[8].text.IsEmpty());
        array.RemoveAt(7, 99);
        array.RemoveAt(-1);
        array.RemoveAt(99);
        EXPECT_EQ(Joined(array), "a,x,x,b,e,f,g");

        // An element of the array itself, added while the array has to move.
        for (int i = 0; i < 40; ++i)
            array.Add(array[0]);
        EXPECT_EQ(array.GetSize(), 47);
        EXPECT_EQ(array[46].text, "a");

        array.SetSize(3);
        EXPECT_EQ(Joined(array), "a,x,x");
        EXPECT_EQ(CTracked::s_nLive, 3);
    }
    EXPECT_EQ(CTracked::s_nLive, 0);
}

TEST(CArrayTest, CopiesAppendsAndInsertedArraysAreDeep)
{
    {
        CArray<CTracked> first;
        first.Add("1");
        first.Add("2");
        CArray<CTracked> second(first);
        second[0].text.SetAt(0, '9');
        EXPECT_EQ(Joined(first), "1,2");
        EXPECT_EQ(Joined(second), "9,2");

        EXPECT_EQ(first.Append(second), 2);
        first.InsertAt(1, &second);
        first.InsertAt(1, &first);
        EXPECT_EQ(Joined(first), "1,1,9,2,2,9,2,9,2,2,9,2");
        second.Copy(first);
        second.Copy(second);
        EXPECT_EQ(second.GetSize(), 12);
        first = std::move(second);
        EXPECT_TRUE(second.IsEmpty());
        EXPECT_EQ(first.GetSize(), 12);
    }
    EXPECT_EQ(CTracked::s_nLive, 0);
}

TEST(CArrayTest, PlainRecordsAreZeroedAndIndexesAreChecked)
{
    CArray<PLAIN_RECORD, PLAIN_RECORD> records;
    records.SetSize(4, 2);
    for (INT_PTR i = 0; i < records.GetSize(); ++i)
    {
        EXPECT_EQ(records[i].dwStatus, 0u);
        EXPECT_STREQ(records[i].szName, "");
    }
    records.SetAt(3, PLAIN_RECORD{2, "Op"});
    EXPECT_STREQ(records.GetData()[3].szName, "Op");
    EXPECT_THROW(records.GetAt(4), std::out_of_range);
    EXPECT_THROW(records.ElementAt(-1), std::out_of_range);
    EXPECT_THROW(records.SetAt(4, PLAIN_RECORD{}), std::out_of_range);
    records.RemoveAll();
    EXPECT_TRUE(records.IsEmpty());
    EXPECT_EQ(records.GetUpperBound(), -1);
}

TEST(CStringArrayTest, HoldsAndCopiesStrings)
{
    CStringArray names;
    names.Add("Sony Ericsson GC83 EGPRS Modem");
    names.Add(CString("Sony Ericsson GC82 EGPRS Modem"));
    CStringArray copy;
    copy.Copy(names);
    names.RemoveAll();
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetAt(1), "Sony Ericsson GC82 EGPRS Modem");
}

std::string Walk(const CList<int, int>& list)
{
    std::string text;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        text += std::to_string(list.GetNext(pos));
    return text;
}

TEST(CListTest, AddsInsertsAndRemovesAtPositions)
{
    CList<int, int> list;
    list.AddTail(2);
    list.AddTail(4);
    list.AddHead(1);
    const POSITION four = list.Find(4);
    list.InsertBefore(four, 3);
    list.InsertAfter(four, 5);
    list.InsertBefore(nullptr, 0);
    list.InsertAfter(nullptr, 6);
    EXPECT_EQ(Walk(list), "0123456");
    EXPECT_EQ(list.GetCount(), 7);

    // Removing the element just passed, while walking.
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        const POSITION current = pos;
        if (list.GetNext(pos) % 2 == 1)
            list.RemoveAt(current);
    }
    EXPECT_EQ(Walk(list), "0246");
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 6);
    EXPECT_EQ(list.GetHead(), 2);
    EXPECT_EQ(list.GetTail(), 4);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), 4);
    EXPECT_EQ(list.FindIndex(2), nullptr);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.RemoveHead(), std::out_of_range);
}

TEST(CListTest, FindStartsAfterTheGivenPositionAndStepsBackwards)
{
    CList<CString> list;
    for (const char* psz : {"OK", "ERROR", "OK"})
        list.AddTail(psz);
    const POSITION first = list.Find("OK");
    const POSITION second = list.Find("OK", first);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find("OK", second), nullptr);
    list.SetAt(second, "DONE");
    std::string backwards;
    for (POSITION pos = list.GetTailPosition(); pos;)
        backwards += std::string(list.GetPrev(pos)) + " ";
    EXPECT_EQ(backwards, "DONE ERROR OK ");
}

enum DEVICE_MEMORY
{
    MEMORY_SM = 0x1,
    MEMORY_ME = 0x2,
    MEMORY_MT = 0x4,
};

TEST(CMapTest, SetLookupRemoveAndWalkInInsertionOrder)
{
    CMap<DEVICE_MEMORY, DEVICE_MEMORY, int, int> map;
    map.InitHashTable(17);
    map.SetAt(MEMORY_SM, 10);
    map.SetAt(MEMORY_ME, 20);
    map[MEMORY_MT] = 30;
    map.SetAt(MEMORY_SM, 11);
    EXPECT_EQ(map.GetCount(), 3);

    int value = 0;
    EXPECT_TRUE(map.Lookup(MEMORY_SM, value));
    EXPECT_EQ(value, 11);
    EXPECT_FALSE(map.Lookup(static_cast<DEVICE_MEMORY>(0x8), value));
    EXPECT_EQ(value, 11);

    // Removing the entry just passed, while walking.
    std::string walked;
    for (POSITION pos = map.GetStartPosition(); pos;)
    {
        DEVICE_MEMORY key;
        map.GetNextAssoc(pos, key, value);
        walked += std::to_string(value) + " ";
        if (key == MEMORY_ME)
        {
            EXPECT_TRUE(map.RemoveKey(key));
        }
    }
    EXPECT_EQ(walked, "11 20 30 ");
    EXPECT_FALSE(map.RemoveKey(MEMORY_ME));
    EXPECT_EQ(map.GetCount(), 2);

    map.InitHashTable(3); // entries already held stay reachable
    EXPECT_TRUE(map.Lookup(MEMORY_MT, value));
    EXPECT_EQ(value, 30);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map[MEMORY_ME] = 5;
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(CMapTest, StringKeysAreCaseSensitiveAndManyEntriesShareBuckets)
{
    CMapStringToPtr parsers(10);
    int csq = 0, creg = 0;
    parsers.SetAt("+CSQ", &csq);
    parsers.SetAt("+CREG", &creg);
    void* found = nullptr;
    EXPECT_TRUE(parsers.Lookup("+CSQ", found));
    EXPECT_EQ(found, &csq);
    EXPECT_FALSE(parsers.Lookup("+csq", found));

    for (int i = 0; i < 500; ++i)
    {
        CString key;
        key.Format("AT+K%d", i);
        parsers[key] = reinterpret_cast<void*>(static_cast<INT_PTR>(i));
    }
    EXPECT_EQ(parsers.GetCount(), 502);
    EXPECT_TRUE(parsers.Lookup("AT+K499", found));
    EXPECT_EQ(found, reinterpret_cast<void*>(499));
    EXPECT_TRUE(parsers.RemoveKey("AT+K250"));
    EXPECT_FALSE(parsers.Lookup("AT+K250", found));
    EXPECT_EQ(parsers.GetCount(), 501);
}
} // namespace
