// The simulated card's message and phonebook storages (3GPP TS 27.005 and 27.007): plain data beside the
// rest of the card's state, so that a test sets them up and reads them back under the card's lock.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rig
{

// <stat> of 3GPP TS 27.005 in PDU mode; text mode names them "REC UNREAD" and so on.
enum SMS_STAT : int
{
    SMS_REC_UNREAD = 0,
    SMS_REC_READ = 1,
    SMS_STO_UNSENT = 2,
    SMS_STO_SENT = 3,
};

// One stored message, in both forms: the card lists the PDU in PDU mode and the text fields in text mode.
struct CSmsEntry
{
    int stat = SMS_REC_UNREAD;
    std::string pdu;       // hexadecimal, the service-centre part first
    std::string address;   // text mode: the originating or destination address
    std::string timeStamp; // text mode: "yy/MM/dd,hh:mm:ss+zz" of a received message
    std::string text;      // text mode: the body
};

struct CSmsStorage
{
    size_t capacity = 0;
    std::map<int, CSmsEntry> entries; // by location, from 1
};

struct CSmsState
{
    bool textMode = false; // +CMGF=1
    std::map<std::string, CSmsStorage> storages = {{"SM", {20, {}}}, {"ME", {50, {}}}};
    // What +CPMS=? offers for reading, writing and receiving.
    std::string offered[3] = {"\"SM\",\"ME\"", "\"SM\",\"ME\"", "\"SM\",\"ME\""};
    std::string selected[3] = {"SM", "SM", "SM"}; // read, write, receive
    int cnmiMode = 0;
    int cnmiMt = 0; // 1: +CMTI for a stored message, 2: +CMT with the message itself
    std::string csmp = "17,167,0,0";
    // What went to the network, in order: the PDU in PDU mode, else the text with its address.
    std::vector<CSmsEntry> sent;
    int nextReference = 1;
    bool refuseSend = false; // +CMGS and +CMSS fail with +CMS ERROR: 500
};

struct CPhonebookEntry
{
    std::string number;
    int type = 129;
    std::u16string text;
};

struct CPhonebookStorage
{
    int capacity = 0;
    int numberLength = 40;
    int textLength = 18;
    std::map<int, CPhonebookEntry> entries;
};

struct CPhonebookState
{
    std::map<std::string, CPhonebookStorage> storages = {
        {"SM", {250, 80, 18, {}}}, {"ME", {500, 40, 30, {}}}, {"ON", {2, 40, 18, {}}}};
    std::string selected = "SM";
};

} // namespace rig
