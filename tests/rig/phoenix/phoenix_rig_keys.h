// What the stand-in automation server and the tests agree on: the key under HKEY_CURRENT_USER where a
// test sets up the card before the server starts, and where the server counts the calls it answers.
// The registry is the one channel that both processes of a prefix share without further machinery.
#pragma once

namespace phoenix_rig
{

inline constexpr wchar_t kRigKey[] = L"Software\\VelnorRig\\Phoenix";
// Below kRigKey: one DWORD a method, named by its DISPID in decimal ("17"), and "Regserver".
inline constexpr wchar_t kCallsKey[] = L"Software\\VelnorRig\\Phoenix\\Calls";

// DWORD values of the card, read when the server starts (absent values take the defaults in braces).
inline constexpr wchar_t kTechnology[] = L"Technology"; // device technology code {5, GSM}
// The device state once initialised {6, idle}; 11 (activation) succeeds and falls idle once the client
// has started to follow the card.
inline constexpr wchar_t kInitialState[] = L"InitialState";
inline constexpr wchar_t kPinLocked[] = L"PinLocked"; // the SIM asks for its PIN {0}
inline constexpr wchar_t kRoaming[] = L"Roaming";     // {0}
inline constexpr wchar_t kRssi[] = L"Rssi";           // 0-5 {4}
// The device state that a dial ends in {9, connected}; 6 (idle) leaves the card idle.
inline constexpr wchar_t kConnectEndState[] = L"ConnectEndState";
// A call to this DISPID ends the server at once, or blocks it for good without answering {0, none}.
inline constexpr wchar_t kDieOn[] = L"DieOn";
inline constexpr wchar_t kHangOn[] = L"HangOn";
// The first call to this DISPID answers only after kStallMs milliseconds {0, none}.
inline constexpr wchar_t kStallOn[] = L"StallOn";
inline constexpr wchar_t kStallMs[] = L"StallMs";
// A call to this DISPID returns status 1 {0, none}.
inline constexpr wchar_t kFailOn[] = L"FailOn";
// Each property written to an object, by family and DISPID ("putQoS3"), with its value as a number.
// How many threads of its clients have called the server's objects, counted as COM names them.
inline constexpr wchar_t kCallingThreads[] = L"CallingThreads";
// The server's process id, written when it serves.
inline constexpr wchar_t kProcessId[] = L"ProcessId";
// The PIN, a string {"1234"}. Each SMS part the card sent, one value a part: its text length ("Sent0"...)
// and its text ("SentText0"...).
inline constexpr wchar_t kPin[] = L"Pin";
inline constexpr wchar_t kSentPrefix[] = L"Sent";
inline constexpr wchar_t kSentTextPrefix[] = L"SentText";

} // namespace phoenix_rig
