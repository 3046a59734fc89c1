// Small text and bit helpers that several drivers share: the 3GPP range lists of test answers, the lowest
// set bit of a mask, and the own number as it is shown to the user.
#include "device/gprs_device.h"

#include <algorithm>

namespace
{
constexpr int kMaskBits = 32;
// Groups of the formatted own number, counted from the right: the last four digits, then threes.
constexpr int kLastGroupDigits = 4;
constexpr int kGroupDigits = 3;
constexpr char kGroupSeparator = '-';

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Sets bits first..last of mask, leaving out those above maxBit.
void SetBits(DWORD& mask, long long first, long long last, int maxBit)
{
    const long long top = std::min<long long>(last, std::min(maxBit, kMaskBits - 1));
    for (long long bit = std::max(first, 0LL); bit <= top; ++bit)
        mask |= DWORD{1} << bit;
}
} // namespace

DWORD GprsDevice::ParseRange(const char* text, int maxBit)
{
    if (!text || maxBit < 1)
        return 0;
    DWORD mask = 0;
    int depth = 0;
    bool rangeOpen = false;
    // Before the first number a range starts at bit 0.
    long long previous = -1;
    for (const char* p = text; *p;)
    {
        const char c = *p;
        if (c == ' ' || c == ',')
        {
            ++p;
        }
        else if (c == '(')
        {
            ++depth;
            ++p;
        }
        else if (c == ')')
        {
            if (--depth < 1)
                break;
            ++p;
        }
        else if (c == '-')
        {
            rangeOpen = true;
            ++p;
        }
        else if (IsDigit(c))
        {
            // Numbers past the mask only need to stay past it, so the value stops growing there.
            long long n = 0;
            for (; IsDigit(*p); ++p)
                n = std::min<long long>(n * 10 + (*p - '0'), kMaskBits);
            SetBits(mask, rangeOpen ? previous + 1 : n, n, maxBit);
            previous = n;
            rangeOpen = false;
        }
        else
        {
            return 0;
        }
    }
    return mask;
}

int GprsDevice::GetBitSet(DWORD mask, int count)
{
    const int bits = std::min(count, kMaskBits);
    for (int bit = 0; bit < bits; ++bit)
    {
        if (mask & (DWORD{1} << bit))
            return bit;
    }
    return -1;
}

CString GprsDevice::GetFormatedSubscriberNumber()
{
    const CString number = GetSubNumberValue();
    const int length = number.GetLength();
    if (length <= kLastGroupDigits)
        return number;
    // A leading '+' belongs to the first group, never alone before a separator.
    const int firstDigit = number[0] == '+' ? 1 : 0;
    CString formatted = number.Right(kLastGroupDigits);
    int end = length - kLastGroupDigits;
    while (end > firstDigit)
    {
        const int start = std::max(end - kGroupDigits, firstDigit);
        formatted = number.Mid(start, end - start) + kGroupSeparator + formatted;
        end = start;
    }
    return number.Left(firstDigit) + formatted;
}
