// The GSM alphabet tables under the names the drivers use. Each name is the codec's own table, not a
// copy, so the alphabet is written down once.
//
// g_Ucs2ToGsmExtension pairs each of the ten characters sent after the escape with its extension code;
// its first members are the characters themselves.
#pragma once

#include "codec/gsm_alphabet.h"

// Septet -> character; entry 0x1B (the escape) reads '?'.
inline const auto& g_GsmDefaultToUcs2 = wan::codec::kGsmDefaultToUcs2;
// Septet after an escape -> character; unassigned entries read '?', 0x1B a blank.
inline const auto& g_GsmExtensionToUcs2 = wan::codec::kGsmExtensionToUcs2;
// Latin-1 character -> default-alphabet code; wan::codec::kGsmEscape marks a character sent with the
// escape, wan::codec::kNoGsmCode one that the alphabet lacks.
inline const auto& g_Latin1ToGsmDefault = wan::codec::kLatin1ToGsmDefault;
// {character, extension code} of every character sent after the escape.
inline const auto& g_Ucs2ToGsmExtension = wan::codec::kGsmExtensionCodes;
