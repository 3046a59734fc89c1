#pragma once

// Signal strength as cards report it, turned into dBm and into the percentage the caller shows.

namespace wan::codec
{

constexpr int kCsqUnknown = 99;

// +CSQ <rssi> 0-31 is -113 + 2 * rssi dBm; 99 ("not known") and anything else read as -113.
int CsqToDbm(int rssi);

// GSM: a straight line from 0 % at -110 dBm to 100 % at -60 dBm.
int GsmSignalPercent(int dbm);

// CDMA +CSQ: the raw value out of 31, truncated; 100 % from 31 on, 0 % below 0.
int CdmaCsqPercent(int raw);

// The dBm that a percentage stands for where a card reports only the percentage: 0 % is -110 dBm,
// 100 % is -47 dBm, truncated toward zero. A reading outside 0..100 counts as the nearer end.
int PercentToDbm(int percent);

// The steps that the vendor SDKs' CDMA signal follows: above -76 dBm 100 %, then 70, 50, 30 and 10 %
// down to -125 dBm, 0 % at and below it.
int SteppedSignalPercent(int dbm);

} // namespace wan::codec
