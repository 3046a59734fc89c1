#include <support/sondrel/log_capture.h>
#include <platform/thread.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "every line ends with CR LF";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string TempFile(const char* name)
{
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    std::string path = std::string(base) + name;
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".1").c_str());
    return path;
}

// time stamp, thread id, category, text
const std::regex kLineForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[ *(\d+)\] ([A-Z ]+): (.*))");

} // namespace

TEST(Diagnostic, LineCarriesTimeThreadCategoryAndText)
{
    CLogCapture capture;
    CDiagnostic::Log("WAN FSM", "Open");
    DWORD otherThread = 0;
    std::thread(
        [&]
        {
            otherThread = GetCurrentThreadId();
            CDiagnostic::Log("RAS", "Dialing");
        })
        .join();

    std::vector<CLogCapture::LINE> lines = capture.GetLines();
    ASSERT_EQ(lines.size(), 2u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0].line, match, kLineForm)) << lines[0].line;
    EXPECT_EQ(std::stoul(match[1]), GetCurrentThreadId());
    EXPECT_EQ(match[2], "WAN FSM");
    EXPECT_EQ(match[3], "Open");
    ASSERT_TRUE(std::regex_match(lines[1].line, match, kLineForm)) << lines[1].line;
    EXPECT_EQ(std::stoul(match[1]), otherThread);
    EXPECT_TRUE(capture.HasLine("RAS", "Dialing"));
}

TEST(Diagnostic, FormatsWithMicrosoftStringConversions)
{
    CLogCapture capture;
    CDiagnostic::Logf("DEVICE COMM", "CAtModemComm: OpenComm( standard %s - %S ) %d 0x%08X", "COM7",
                      L"Polled", 42, 0xBEEFu);
    EXPECT_TRUE(
        capture.HasLine("DEVICE COMM", "CAtModemComm: OpenComm( standard COM7 - Polled ) 42 0x0000BEEF"));
}

TEST(Diagnostic, OneCallIsOneLine)
{
    CLogCapture capture;
    CDiagnostic::Log("WAN FSM", "# DBT_DEVICEARRIVAL : COM7\n");
    CDiagnostic::Log("WAN FSM", "first\r\nsecond");
    EXPECT_TRUE(capture.HasLine("WAN FSM", "# DBT_DEVICEARRIVAL : COM7"));
    EXPECT_TRUE(capture.HasLine("WAN FSM", "first  second"));
}

TEST(Diagnostic, RemovedSinkHearsNothing)
{
    auto capture = std::make_unique<CLogCapture>();
    CLogCapture survivor;
    capture.reset();
    CDiagnostic::Log("WAN DM", "after");
    EXPECT_TRUE(survivor.HasLine("WAN DM", "after"));
}

TEST(Diagnostic, FileRotatesToOneOlderFileAtItsBound)
{
    const std::string path = TempFile("sondrel-rotation.log");
    CDiagnostic::SetLogFile(path.c_str(), CDiagnostic::MIN_MAX_FILE_BYTES);
    const std::string padding(100, 'x');
    for (int i = 0; i < 100; ++i)
        CDiagnostic::Logf("WAN FSM", "line %03d %s", i, padding.c_str());
    CDiagnostic::SetLogFile(nullptr);

    std::string current = ReadFile(path);
    std::string older = ReadFile(path + ".1");
    EXPECT_LE(current.size(), CDiagnostic::MIN_MAX_FILE_BYTES);
    EXPECT_LE(older.size(), CDiagnostic::MIN_MAX_FILE_BYTES);
    EXPECT_GT(older.size(), CDiagnostic::MIN_MAX_FILE_BYTES - 200) << "a file is only given up when full";
    EXPECT_NE(current.find("line 099"), std::string::npos);
    EXPECT_EQ(current.find("line 000"), std::string::npos);
    // The lines of both files follow each other without a gap.
    std::vector<std::string> lines = SplitLines(older);
    std::vector<std::string> newer = SplitLines(current);
    lines.insert(lines.end(), newer.begin(), newer.end());
    int expected = 100 - static_cast<int>(lines.size());
    for (const std::string& line : lines)
    {
        char number[8];
        snprintf(number, sizeof(number), "%03d", expected++);
        EXPECT_NE(line.find(std::string("WAN FSM: line ") + number), std::string::npos) << line;
    }
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".1").c_str());
}

TEST(Diagnostic, ConcurrentWritersNeverMixLines)
{
    const std::string path = TempFile("sondrel-threads.log");
    CDiagnostic::SetLogFile(path.c_str(), 16 * 1024 * 1024);
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back(
            [t]
            {
                for (int i = 0; i < kLines; ++i)
                    CDiagnostic::Logf("GSM DEVICE", "writer %d line %d end", t, i);
            });
    for (std::thread& writer : writers)
        writer.join();
    CDiagnostic::SetLogFile(nullptr);

    std::vector<std::string> lines = SplitLines(ReadFile(path));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex text(R"(writer \d line \d+ end)");
    for (const std::string& line : lines)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kLineForm)) << line;
        EXPECT_TRUE(std::regex_match(match[3].str(), text)) << line;
    }
    DeleteFileA(path.c_str());
}

namespace
{
// A sink in which a line stays until the test lets it go, so that its writer is held in the middle of the
// line, with the log's lock taken.
class CHeldSink : public ILogSink
{
public:
    CHandle hEntered{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    CHandle hRelease{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    void OnLogLine(const char*, const char*, const char*) override
    {
        ::SetEvent(hEntered);
        ::WaitForSingleObject(hRelease, INFINITE);
    }
};

unsigned __stdcall WriteForever(void*)
{
    for (;;)
        CDiagnostic::Log("GSM DEVICE", "a line that may be cut short");
}

unsigned __stdcall LogOnce(void*)
{
    CDiagnostic::Log("GSM DEVICE", "a line after the writer was ended");
    return 0;
}
} // namespace

// A thread that the library ends by force is ended only between two lines: the stop waits while the
// thread is in the middle of one, so the log's lock is never left held and the log goes on.
TEST(Diagnostic, AThreadEndedByForceNeverTakesTheLogsLockWithIt)
{
    // Never freed: should the lock be left held, the log keeps it for good.
    CHeldSink* sink = new CHeldSink;
    CDiagnostic::AddSink(sink);
    const CHandle writer = BeginThreadEx(&WriteForever, nullptr);
    ASSERT_TRUE(writer.IsValid());
    ASSERT_EQ(::WaitForSingleObject(sink->hEntered, 10000), WAIT_OBJECT_0);

    THREAD_STOP_RESULT result = THREAD_STOP_ENDED;
    std::thread stopper([&] { result = WaitOrTerminateThread(writer, 0); });
    EXPECT_EQ(::WaitForSingleObject(writer, 200), WAIT_TIMEOUT) << "ended in the middle of its line";
    ::SetEvent(sink->hRelease);
    stopper.join();
    EXPECT_EQ(result, THREAD_STOP_TERMINATED);

    const CHandle after = BeginThreadEx(&LogOnce, nullptr);
    ASSERT_EQ(::WaitForSingleObject(after, 10000), WAIT_OBJECT_0) << "the log's lock was left held";
    CDiagnostic::RemoveSink(sink);
}
