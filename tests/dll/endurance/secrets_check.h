// What a secrets story shares: its dial with a password, and at its end everything the library wrote
// since the story began, searched for each of the story's secrets.
#pragma once

#include "card_story.h"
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

// A card story (CardStory or one of its kinds) that keeps what the library writes from its start.
template <class STORY> class CSecretsStory : public STORY
{
protected:
    // Dials with the profile and the password, sees that the password went to the dial, hangs up and
    // closes.
    void DialHangUpAndClose(CUsrConnProfile profile, const std::string& password)
    {
        profile.m_strPassword = password.c_str();
        this->ConnectWith(profile);
        RASDIALPARAMSW dialled = {};
        ASSERT_TRUE(this->ras.LastDialParams(dialled));
        EXPECT_EQ(std::wstring(dialled.szPassword), std::wstring(password.begin(), password.end()))
            << "the password went to the dial";
        this->wan->Disconnect();
        ASSERT_TRUE(this->caller.WaitFor("Disconnected")) << this->caller.Story();
        this->wan->Close();
    }

    CWrittenSinceStart written;
};

} // namespace endurance
