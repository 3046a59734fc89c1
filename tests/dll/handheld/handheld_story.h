// What the handheld stories start from: a BlackBerry among the USB devices, its modem port in the
// card slot on COM7 under a name the story catalogue maps to the GSM or the CDMA handheld, the
// stand-in serial library held from the program's start (see kept_library.h) and reached through its
// control entries, the stand-in Remote Access, and the library created for a caller that answers the
// handheld's password requests from a list.
#pragma once

#include "card_story.h"
#include "story_log.h"

#include "rasapi32/ras_rig.h"
#include "rig/card_slot.h"
#include "rig/kept_library.h"
#include "rig/setup_device.h"
#include "rim_serial_control.h"
#include "sim_cdma/sim_handheld_cdma.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace handheld
{

constexpr const wchar_t* GSM_HANDHELD = L"Velnor Handheld GSM Modem";
constexpr const wchar_t* CDMA_HANDHELD = L"Velnor Handheld CDMA Modem";
constexpr int NO_PASSWORD = -1;
constexpr int PASSWORD_GIVEN = 0;
using DIGEST = std::array<BYTE, 20>;

// The caller's user: each password request takes the next answer, a password or a cancel.
class HandheldCaller : public StoryCaller
{
public:
    struct ANSWER
    {
        std::optional<std::string> password; // none: the user cancels
    };
    std::deque<ANSWER> answers;
    CWanImplementation* wan = nullptr;

    bool SpecialPasswordRequired(WAN_DEV_DETECT_CALLBACK_STRUCT* info) override
    {
        Notice("SpecialPasswordRequired");
        if (!info || !wan || answers.empty())
            return false;
        const ANSWER answer = answers.front();
        answers.pop_front();
        WAN_DEV_DETECT_CALLBACK_STRUCT reply = *info;
        reply.PasswordGiven = answer.password ? 1 : 0;
        std::memset(reply.Password, 0, sizeof reply.Password);
        if (answer.password)
            for (size_t i = 0; i < answer.password->size() && i + 1 < WAN_DEV_DETECT_PASSWORD_CHARS; ++i)
                reply.Password[i] = wchar_t((*answer.password)[i]);
        wan->SetSpecialPassword(reply);
        return true;
    }
};

// The stand-in serial library of one name, through its control entries.
class RimSerial
{
public:
    explicit RimSerial(const wchar_t* name) : m_module(GetModuleHandleW(name)) {}
    bool IsThere() const { return m_module && Entry<void(WINAPI*)()>("RimRigReset"); }
    void Reset() const { Entry<void(WINAPI*)()>("RimRigReset")(); }
    // The attempts-left counts that the next initialisation asks about before the modem port works.
    void ScriptOpening(const std::vector<int>& attemptsLeft) const
    {
        Entry<void(WINAPI*)(const int*, int)>("RimRigScriptOpening")(attemptsLeft.data(),
                                                                     int(attemptsLeft.size()));
    }
    struct ANSWERED
    {
        int result;
        DIGEST digest;
    };
    std::vector<ANSWERED> Answers() const
    {
        const auto get = Entry<int(WINAPI*)(int*, BYTE*, int)>("RimRigGetAnswers");
        const int count = get(nullptr, nullptr, 0);
        std::vector<int> results(count);
        std::vector<BYTE> digests(count * 20);
        get(results.data(), digests.data(), count);
        std::vector<ANSWERED> answers(count);
        for (int i = 0; i < count; ++i)
        {
            answers[i].result = results[i];
            std::memcpy(answers[i].digest.data(), &digests[i * 20], 20);
        }
        return answers;
    }
    DWORD Calls(const char* entry) const
    {
        return Entry<DWORD(WINAPI*)(LPCSTR)>("RimRigGetCallCount")(entry);
    }

private:
    template <typename FUNCTION> FUNCTION Entry(const char* name) const
    {
        return reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }
    HMODULE m_module;
};

class HandheldStory : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary first(L"rim_serial.dll");
        static const rig::CKeptLibrary second(L"rim_serialV2.dll");
        ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
        // One handheld on the USB bus for the program: the prefix's device tree takes few rounds.
        static const rig::CSimulatedDevice blackBerry = []
        {
            rig::DeviceDescription usb;
            usb.Class = rig::DeviceClass::Usb;
            usb.InstanceName = L"WANRIGUSB";
            usb.HardwareIds = {L"USB\\ROOT_HUB", L"USB\\VID_0FCA&PID_0004&REV_0200"};
            usb.Description = L"BlackBerry";
            return rig::CSimulatedDevice(usb);
        }();
    }

    // Puts the handheld's modem port in the slot and creates the library.
    void Plug(const wchar_t* friendlyName, bool cdma)
    {
        ASSERT_TRUE(rimSerial.IsThere());
        rimSerial.Reset();
        RimSerial(L"rim_serialV2.dll").Reset();
        rig::CardSlotDescription description;
        description.Port = CARD_PORT;
        description.FriendlyName = friendlyName;
        if (cdma)
            description.MakeCard = [](UINT port, UINT)
            { return std::make_unique<rig::CSimHandheldCdmaModem>(port); };
        slot = std::make_unique<rig::CCardSlot>(description);
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        caller.wan = wan;
        static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&caller);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
    }

    // Dials with the card's own profile and hangs up again.
    void ConnectAndDisconnect(CUsrConnProfile profile)
    {
        ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
        ASSERT_TRUE(wan->Connect()) << caller.Story();
        ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
        EXPECT_TRUE(wan->IsConnected());
        wan->Disconnect();
        ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    }

    rig::CRasRig ras;
    HandheldCaller caller;
    RimSerial rimSerial{L"rim_serial.dll"};
    std::unique_ptr<rig::CCardSlot> slot;
    CWanImplementation* wan = nullptr;
};

} // namespace handheld
