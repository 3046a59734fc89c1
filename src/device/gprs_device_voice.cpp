// Voice lines. The line states are process-wide statics, so every driver that keeps the default bodies
// works on the same two lines; drivers that can ask the card for its calls override the index queries.
#include "device/gprs_device.h"

#include <cstring>

int GprsDevice::QueryCallIndex()
{
    m_CurLine = 0;
    for (int line = 0; line < kVoiceLines; ++line)
    {
        if (m_VoiceCallStatus[line] != VOICE_LINE_FREE)
            continue;
        // The caller id buffer is filled by drivers and need not end in a terminator.
        m_strVoiceNumber[line] =
            CString(m_VoiceCallCallerId, static_cast<int>(strnlen(m_VoiceCallCallerId, kCallerIdChars)));
        m_VoiceCallStatus[line] = VOICE_LINE_TAKEN;
        m_CurLine = line;
        return line;
    }
    m_CurLine = kNoLineFits;
    return kNoLineFits;
}

int GprsDevice::QueryConnectedIndex()
{
    m_CurLine = 0;
    for (int line = 0; line < kVoiceLines; ++line)
    {
        const int status = m_VoiceCallStatus[line];
        if (status != VOICE_LINE_CONNECTED && status != VOICE_LINE_TAKEN)
            continue;
        m_VoiceCallStatus[line] = VOICE_LINE_DISCONNECTED;
        m_CurLine = line;
        return line;
    }
    m_CurLine = kNoLineFits;
    return kNoLineFits;
}

// Frees at most one disconnected line per call; 1 means that a line still needs handling.
int GprsDevice::QueryDisconnectedIndex(bool&)
{
    constexpr int kNothingPending = 0;
    constexpr int kLinePending = 1;
    m_CurLine = kNoVoiceLine;
    int result = kNothingPending;

    bool freedFirst = false;
    if (m_VoiceCallStatus[0] == VOICE_LINE_DISCONNECTED)
    {
        m_VoiceCallStatus[0] = VOICE_LINE_FREE;
        m_CurLine = 0;
        freedFirst = true;
    }
    else if (m_VoiceCallStatus[0] != VOICE_LINE_FREE)
    {
        result = kLinePending;
    }

    if (m_VoiceCallStatus[1] == VOICE_LINE_FREE)
        return result;
    if (m_VoiceCallStatus[1] == VOICE_LINE_DISCONNECTED && !freedFirst)
    {
        m_VoiceCallStatus[1] = VOICE_LINE_FREE;
        m_CurLine = 1;
        return result;
    }
    // Line 1 is in use, or is disconnected but must wait for the next call.
    return kLinePending;
}

bool GprsDevice::GetVoiceCallActivated(bool mask)
{
    return (m_byVoiceActivity & static_cast<BYTE>(mask)) != 0;
}

void GprsDevice::QueryCallerId()
{
    std::memset(m_VoiceCallCallerId, 0, sizeof(m_VoiceCallCallerId));
}

bool GprsDevice::VoiceConnect(CString)
{
    return false;
}

bool GprsDevice::VoiceAnswer(int)
{
    return false;
}

bool GprsDevice::VoiceDisconnect(int, bool)
{
    return false;
}

bool GprsDevice::VoiceHold(int)
{
    return false;
}

bool GprsDevice::VoiceResume(int)
{
    return false;
}

bool GprsDevice::VoiceConference(int)
{
    return false;
}

bool GprsDevice::SendDtmf(int)
{
    return false;
}
