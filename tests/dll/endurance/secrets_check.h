// The end of a secrets story: everything the library wrote since the story began, searched for each
// of the story's secrets.
#pragma once

#include "secret_search.h"
#include "story_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace endurance
{

class CWrittenSinceStart
{
public:
    // Where the story's lines go: the log file, and the debugger.
    StoryLog log;
    CDebugOutput debugger;

    // Fails the test for each secret found, and when either place holds nothing at all, which would
    // make the search vacuous; marker is a line the library writes in every such story.
    void ExpectNoneOf(const std::vector<std::string>& secrets, const char* marker) const
    {
        const std::string file = log.Since();
        const std::string debug = debugger.Text();
        ASSERT_NE(file.find(marker), std::string::npos) << "the log file was not written";
        ASSERT_NE(debug.find(marker), std::string::npos) << "nothing reached the debugger";
        std::string found;
        for (const std::string& secret : secrets)
            found +=
                FindSecret(file, secret, "the log file") + FindSecret(debug, secret, "the debugger output");
        EXPECT_EQ(found, "");
    }
};

} // namespace endurance
