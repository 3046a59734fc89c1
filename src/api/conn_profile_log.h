// Logging of a connection profile that a caller hands over. The password appears only as its length
// and the Mobile IP texts, the secrets among them, never.
#pragma once

#include <wan/wan_profile.h>

void LogUsrConnProfile(const CUsrConnProfile& profile);
