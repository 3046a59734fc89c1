#include "codec/signal.h"

#include <algorithm>

namespace wan::codec
{

namespace
{
constexpr int kCsqMax = 31;
constexpr int kCsqFloorDbm = -113;
constexpr int kCsqStepDbm = 2;
constexpr int kGsmEmptyDbm = -110;
constexpr int kGsmFullDbm = -60;
constexpr int kPercentPerDbm = 2; // 100 % over the 50 dB from empty to full
constexpr int kFullPercent = 100;
constexpr int kPercentScaleFloorDbm = -110;
constexpr int kPercentScaleSpanDb = 63;

// Lowest dBm (exclusive) of each step and its percentage, strongest first.
struct SignalStep
{
    int m_aboveDbm;
    int m_percent;
};
constexpr SignalStep kSignalSteps[] = {{-76, 100}, {-80, 70}, {-85, 50}, {-90, 30}, {-125, 10}};
} // namespace

int CsqToDbm(int rssi)
{
    return rssi >= 0 && rssi <= kCsqMax ? kCsqFloorDbm + kCsqStepDbm * rssi : kCsqFloorDbm;
}

int GsmSignalPercent(int dbm)
{
    if (dbm < kGsmEmptyDbm)
        return 0;
    if (dbm >= kGsmFullDbm)
        return kFullPercent;
    return kFullPercent + kPercentPerDbm * (dbm - kGsmFullDbm);
}

int CdmaCsqPercent(int raw)
{
    if (raw <= 0)
        return 0;
    return raw >= kCsqMax ? kFullPercent : raw * kFullPercent / kCsqMax;
}

int PercentToDbm(int percent)
{
    // A vendor library's reading is taken as it comes; one outside 0..100 would overflow the scaling.
    percent = std::clamp(percent, 0, kFullPercent);
    return percent * kPercentScaleSpanDb / kFullPercent + kPercentScaleFloorDbm;
}

int SteppedSignalPercent(int dbm)
{
    for (const auto& step : kSignalSteps)
        if (dbm > step.m_aboveDbm)
            return step.m_percent;
    return 0;
}

} // namespace wan::codec
