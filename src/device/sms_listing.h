// What every driver that lists PDUs does with each listed message: turn the codec's decoded
// SMS-DELIVER into a cache record, and add it to the cache unless the cache holds it already.
//
// Called on the thread that owns the array (the connection manager's event processor).
#pragma once

#include "codec/sms_pdu.h"
#include "device/gsm_sms_msg.h"

// Fills the decoded fields of message: origin, time stamp, coding, class, digest, concatenation, reply
// address and user data. The listing's own fields (storage, location, status, service centre) stay as the
// caller set them; without a concatenation element the reference is the location.
void FillFromDeliver(CGsmSmsMsg& message, const wan::codec::SmsDeliver& deliver);
// The user-data fields alone, as an SMS-SUBMIT fills them too.
void FillFromUserData(CGsmSmsMsg& message, const wan::codec::SmsUserData& userData);

// Appends message unless a record equal to it is there already. The record that stays keeps its number
// and marks; it takes the listing's status, and is handed out again, unless it is still unread. True when
// message was appended.
bool AddListedMessage(CSmsMessageArray& messages, const CGsmSmsMsg& message);
