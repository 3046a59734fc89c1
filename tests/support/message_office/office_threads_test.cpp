// The office under its two threads: the event processor takes the card's messages in and reports sends
// while the caller's thread lists folders and queues new messages.
#include "office_test_support.h"

#include <atomic>
#include <thread>

namespace
{

constexpr int kCardMessages = 150;
constexpr int kOutgoingMessages = 50;

} // namespace

TEST_F(COfficeTest, TwoThreadsAddAndReadAtOnce)
{
    std::atomic<bool> bProcessorDone{false};
    std::atomic<int> sent{0};
    std::thread processor(
        [&]
        {
            for (int i = 0; i < kCardMessages; ++i)
            {
                const std::wstring text = L"Card message " + std::to_wstring(i);
                AddCardMessages(Viewer(), {{L"+4930111", text.c_str(), static_cast<LONG>(1000 + i)}});
                // The send handler's walk of the queue, on the same thread.
                IMessageIterator* pQueue = Viewer().GetOutgoingMessages();
                while (pQueue->More())
                    sent +=
                        Viewer().SetMessageStatus(pQueue->Current(), CMessageID::MESSAGE_SEND_SUCC) ? 1 : 0;
                pQueue->Release();
            }
            bProcessorDone = true;
        });

    int queued = 0;
    size_t lastSeen = 0;
    bool bInOrder = true;
    while (!bProcessorDone || queued < kOutgoingMessages)
    {
        if (queued < kOutgoingMessages)
        {
            CAPIElement element(Viewer().NewMessageID(), "+4930222", "Reply");
            queued += Api().AddMessage(&element);
        }
        const std::vector<std::string> inbox = FolderTexts(Api(), "Inbox");
        bInOrder = bInOrder && inbox.size() >= lastSeen &&
                   (inbox.empty() || inbox.back() == "Card message " + std::to_string(inbox.size() - 1));
        lastSeen = inbox.size();
    }
    processor.join();
    EXPECT_TRUE(bInOrder) << "the caller saw each message whole and in order";

    // What the last walks of the processor did not see is still queued.
    const size_t stillQueued = Records(Viewer().GetOutgoingMessages()).size();
    EXPECT_EQ(static_cast<size_t>(sent) + stillQueued, static_cast<size_t>(kOutgoingMessages));
    Restart();
    EXPECT_EQ(FolderTexts(Api(), "Inbox").size(), static_cast<size_t>(kCardMessages));
    EXPECT_EQ(FolderTexts(Api(), "Sent").size() + FolderTexts(Api(), "Outbox").size(),
              static_cast<size_t>(kOutgoingMessages))
        << "the files hold every change of both threads";
}
