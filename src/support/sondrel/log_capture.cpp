#include <support/sondrel/log_capture.h>

CLogCapture::CLogCapture()
{
    CDiagnostic::AddSink(this);
}

CLogCapture::~CLogCapture()
{
    CDiagnostic::RemoveSink(this);
}

std::vector<CLogCapture::LINE> CLogCapture::GetLines() const
{
    std::lock_guard guard(m_lock);
    return m_lines;
}

bool CLogCapture::Contains(const char* text) const
{
    std::lock_guard guard(m_lock);
    for (const LINE& line : m_lines)
        if (line.line.find(text) != std::string::npos)
            return true;
    return false;
}

bool CLogCapture::HasLine(const char* category, const char* text) const
{
    std::lock_guard guard(m_lock);
    for (const LINE& line : m_lines)
        if (line.category == category && line.text == text)
            return true;
    return false;
}

void CLogCapture::Clear()
{
    std::lock_guard guard(m_lock);
    m_lines.clear();
}

void CLogCapture::OnLogLine(const char* category, const char* text, const char* line)
{
    std::lock_guard guard(m_lock);
    m_lines.push_back({category, text, line});
}
