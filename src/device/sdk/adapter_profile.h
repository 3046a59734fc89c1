// The check of a caller's connection profile by the drivers whose card makes the data connection
// itself, on a network adapter, so that no RAS entry is involved.
#pragma once

#include <wan/wan_profile.h>

// True when the profile can be used; otherwise logs why, in the driver's words, and returns false.
// A profile is refused when it is null, not valid, of a connection type other than 0 or 1, or when it
// brings a RAS entry or a RAS entry name.
bool AcceptAdapterProfile(const CUsrConnProfile* profile, const char* driverName, const char* logCategory);

// What such a driver tells the caller that a profile of its card offers, on the copy handed out: no RAS
// entry or entry name, properties 1, connection type 1, both compressions, the IP, IPv6 and PPP PDP
// types, and the security kinds given.
void OfferAdapterProfileOptions(CUsrConnProfile& profile, DWORD supportedSecurity);
