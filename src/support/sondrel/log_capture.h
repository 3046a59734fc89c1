// A log sink that keeps the lines in memory while it lives, so that a test can read back what the library
// logged (and prove what it did not log).
#pragma once

#include <support/sondrel/diagnostic.h>

#include <mutex>
#include <string>
#include <vector>

class CLogCapture : public ILogSink
{
public:
    struct LINE
    {
        std::string category;
        std::string text;
        std::string line;
    };

    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<LINE> GetLines() const;
    // Whether any captured line (time stamp, thread and category included) contains text.
    bool Contains(const char* text) const;
    // Whether a line of this category has exactly this text.
    bool HasLine(const char* category, const char* text) const;
    void Clear();

    void OnLogLine(const char* category, const char* text, const char* line) override;

private:
    mutable std::mutex m_lock;
    std::vector<LINE> m_lines;
};
