// The stand-in SMS codec library NwtPhoenixSMSCodecWrapper.dll. It turns the driver's formatted record
// into the server's raw record and back. The raw layout is the stand-in's own (the server only stores
// and returns it): a small header, the address and the part's text, both UTF-16.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace
{

// The formatted record as the driver fills it; its other bytes are the codec's and stay zero here.
#pragma pack(push, 1)
struct FORMATTED_SMS
{
    wchar_t address[72]; // byte 0
    wchar_t text[161];   // byte 144
    DWORD kind;          // byte 466
    SYSTEMTIME time;     // byte 470
    DWORD ucs2;          // byte 486
    BYTE reserved1[4];   // byte 490
    wchar_t extra[161];  // byte 494
};
#pragma pack(pop)
static_assert(offsetof(FORMATTED_SMS, text) == 144);
static_assert(offsetof(FORMATTED_SMS, kind) == 466);
static_assert(offsetof(FORMATTED_SMS, time) == 470);
static_assert(offsetof(FORMATTED_SMS, ucs2) == 486);
static_assert(offsetof(FORMATTED_SMS, extra) == 494);
static_assert(sizeof(FORMATTED_SMS) <= 816);

#pragma pack(push, 1)
struct RAW_SMS
{
    BYTE part;
    BYTE total;
    BYTE ucs2;
    BYTE reserved;
    SYSTEMTIME time;
    wchar_t address[24];
    wchar_t text[161];
    BYTE padding[500 - 4 - 16 - 48 - 322];
};
#pragma pack(pop)
static_assert(sizeof(RAW_SMS) == 500);

// The card's capacity, as the property record reports it at byte 20.
constexpr DWORD kCapacity = 30;

template <size_t N> void CopyText(wchar_t (&to)[N], const wchar_t* from, size_t fromCount)
{
    size_t n = 0;
    while (n + 1 < N && n < fromCount && from[n])
    {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
}

} // namespace

extern "C" int WINAPI SetDeviceType(int)
{
    return 1;
}

extern "C" int WINAPI EncodeToRawData(const BYTE* formatted, BYTE* raw, int part, int total)
{
    if (!formatted || !raw || part < 1 || total < part || total > 255)
        return 0;
    FORMATTED_SMS in;
    std::memcpy(&in, formatted, sizeof in);
    RAW_SMS out{};
    out.part = static_cast<BYTE>(part);
    out.total = static_cast<BYTE>(total);
    out.ucs2 = in.ucs2 ? 1 : 0;
    out.time = in.time;
    // An address longer than the raw record holds cannot be encoded.
    if (wcsnlen(in.address, 72) >= 24 || wcsnlen(in.text, 161) > 160)
        return 0;
    CopyText(out.address, in.address, 72);
    CopyText(out.text, in.text, 161);
    std::memcpy(raw, &out, sizeof out);
    return 1;
}

extern "C" int WINAPI DecodeToFormatedData(const BYTE* raw, BYTE* formatted, int* part, int* total, int)
{
    if (!raw || !formatted)
        return 0;
    RAW_SMS in;
    std::memcpy(&in, raw, sizeof in);
    FORMATTED_SMS out{};
    CopyText(out.address, in.address, 24);
    CopyText(out.text, in.text, 161);
    out.ucs2 = in.ucs2;
    out.time = in.time;
    std::memcpy(formatted, &out, sizeof out);
    if (part)
        *part = in.part ? in.part : 1;
    if (total)
        *total = in.total ? in.total : 1;
    return 1;
}

extern "C" int WINAPI GetDeviceProp(BYTE* properties)
{
    if (!properties)
        return 0;
    std::memcpy(properties + 20, &kCapacity, sizeof kCapacity);
    return 1;
}
