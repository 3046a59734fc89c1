#include "device/sdk/swi_result.h"

#include <iterator>

namespace
{

constexpr const char* kSwiResultTexts[] = {
    "response succeeded",
    "not supported",
    "buffer too small",
    "Not used",
    "invalid parameter, commonly NULL pointer or timeout = 0",
    "response failed, eg. device failed to execute the request",
    "response is in unexpected format",
    "device unable to complete request within time allowed",
    "device busy with prior request",
    "operating system function calls failed",
};

} // namespace

const char* SwiResultText(DWORD code)
{
    return code < std::size(kSwiResultTexts) ? kSwiResultTexts[code] : "UNKNOWN";
}
