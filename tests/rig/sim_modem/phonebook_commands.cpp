// The card's phonebook commands of 3GPP TS 27.007: choosing a storage (+CPBS), reading (+CPBR),
// writing and deleting (+CPBW) and finding (+CPBF) entries, with every string in the character set that
// +CSCS chose.
#include "sim_modem/sim_modem.h"
#include "sim_modem/sim_text.h"

namespace rig
{

namespace
{

using FORM = CAtCommand::FORM;

// +CME ERROR numbers of the phonebook.
constexpr int CME_MEMORY_FULL = 20;
// Compared with the decoded text's length in UTF-16 units, not with the length of the string as
// sent.
constexpr int CME_TEXT_TOO_LONG = 24;
constexpr int CME_DIAL_STRING_TOO_LONG = 26;

// Null when the selected name has no storage, which each handler has to check. The pointer leads
// into the card's state, so it is good only while the card's lock is held.
CPhonebookStorage* Selected(CSimCardState& state)
{
    auto storage = state.phonebook.storages.find(state.phonebook.selected);
    return storage == state.phonebook.storages.end() ? nullptr : &storage->second;
}

// The type of a number that starts with "+"; Cpbw falls back on it or on 129 when the command
// gives no type.
constexpr int TYPE_INTERNATIONAL = 145;

// A card that keeps a number in international form may list it by its type alone, with no "+".
std::string EntryLine(const CSimCardState& state, int index, const CPhonebookEntry& entry)
{
    // Works on a copy, so the stored entry keeps its "+". With the option on, "+4917" is listed as
    // "4917" with type 145, whatever type was stored.
    std::string number = entry.number;
    int type = entry.type;
    if (state.ways.internationalWithoutPlus && number.starts_with("+"))
    {
        number.erase(0, 1);
        type = TYPE_INTERNATIONAL;
    }
    const std::string& set = state.characterSet;
    return Format("+CPBR: %d,%s,%d,%s", index, Quoted(ToCardText(set, Widen(number))).c_str(), type,
                  Quoted(ToCardText(set, entry.text)).c_str());
}

// Forms other than test and read fall through to the selection, which changes only once the name
// is known to exist; a refused name leaves the old storage selected.
void Cpbs(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    if (command.form == FORM::TEST)
    {
        std::string names;
        for (const auto& [name, storage] : state.phonebook.storages)
            names += (names.empty() ? "" : ",") + Quoted(name);
        return reply.Line("+CPBS: (" + names + ")");
    }
    if (command.form == FORM::READ)
    {
        const CPhonebookStorage* storage = Selected(state);
        // The two numbers are the locations in use and the capacity, both 0 if the selected
        // storage does not exist.
        return reply.Line(Format("+CPBS: %s,%u,%d", Quoted(state.phonebook.selected).c_str(),
                                 unsigned(storage ? storage->entries.size() : 0),
                                 storage ? storage->capacity : 0));
    }
    const std::vector<std::string> fields = command.Fields();
    const std::string name = fields.empty() ? "" : Narrow(FromCardText(state.characterSet, fields[0]));
    if (!state.phonebook.storages.count(name))
        return reply.CmeError(CME_NOT_SUPPORTED);
    state.phonebook.selected = name;
}

void Cpbr(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    CPhonebookStorage* storage = Selected(state);
    if (!storage)
        return reply.CmeError(CME_NOT_ALLOWED);
    if (command.form == FORM::TEST)
        return reply.Line(
            Format("+CPBR: (1-%d),%d,%d", storage->capacity, storage->numberLength, storage->textLength));
    const long first = command.Number(0);
    // A single location is a range of one: AT+CPBR=5 gives first 5 and last 5.
    const long last = command.Number(1, first);
    if (command.form != FORM::SET || first < 1 || last < first || last > storage->capacity)
        return reply.CmeError(CME_INVALID_INDEX);
    // A range of empty locations lists nothing and ends with OK, as 27.007 has it.
    for (const auto& [index, entry] : storage->entries)
        if (index >= first && index <= last)
            reply.Line(EntryLine(state, index, entry));
}

// Writes, replaces or deletes one entry. All checks come before the single assignment at the end,
// so a refused command leaves the storage as it was.
void Cpbw(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    CPhonebookStorage* storage = Selected(state);
    const std::vector<std::string> fields = command.Fields();
    if (!storage)
        return reply.CmeError(CME_NOT_ALLOWED);
    if (command.form == FORM::TEST)
        return reply.Line(Format("+CPBW: (1-%d),%d,(129,145),%d", storage->capacity, storage->numberLength,
                                 storage->textLength));
    if (command.form != FORM::SET || fields.empty())
        return reply.CmeError(CME_INVALID_INDEX);
    // An empty first field counts as 0, which asks for the first free location when more fields
    // follow.
    long index = command.Number(0, 0);
    if (fields.size() == 1)
    {
        // A location alone deletes it.
        if (index < 1 || index > storage->capacity)
            return reply.CmeError(CME_INVALID_INDEX);
        // Deleting a location that is already empty also ends with OK, since erasing an absent key
        // does nothing.
        storage->entries.erase(int(index));
        return;
    }
    if (index == 0)
    {
        // With locations 1, 2 and 4 in use the loop stops at 3. With a capacity of 3 and all in
        // use it runs on to 4, which is how a full storage is recognised.
        for (index = 1; index <= storage->capacity && storage->entries.count(int(index)); ++index)
        {
        }
        if (index > storage->capacity)
            return reply.CmeError(CME_MEMORY_FULL);
    }
    if (index < 1 || index > storage->capacity)
        return reply.CmeError(CME_INVALID_INDEX);
    // Tested after the location, so a bad index keeps its own error; deletions have returned by
    // now and are not refused.
    if (state.ways.phonebookWriteError)
        return reply.CmeError(state.ways.phonebookWriteError);
    CPhonebookEntry entry;
    entry.number = Narrow(FromCardText(state.characterSet, fields[1]));
    entry.type = int(command.Number(2, entry.number.starts_with("+") ? TYPE_INTERNATIONAL : 129));
    entry.text = fields.size() > 3 ? FromCardText(state.characterSet, fields[3]) : std::u16string();
    // Both limits apply to the decoded strings, and a leading "+" counts towards the number's
    // length.
    if (int(entry.number.size()) > storage->numberLength)
        return reply.CmeError(CME_DIAL_STRING_TOO_LONG);
    if (int(entry.text.size()) > storage->textLength)
        return reply.CmeError(CME_TEXT_TOO_LONG);
    // An entry already at this location is replaced whole.
    storage->entries[int(index)] = entry;
}

// Finds entries whose text begins with the wanted text, case included. No match gives no line and
// no error, so the command ends with OK alone.
void Cpbf(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    CPhonebookStorage* storage = Selected(state);
    const std::vector<std::string> fields = command.Fields();
    if (!storage || command.form != FORM::SET || fields.empty())
        return reply.CmeError(CME_NOT_ALLOWED);
    const std::u16string wanted = FromCardText(state.characterSet, fields[0]);
    // EntryLine begins with the five characters "+CPBR", which are swapped for this command's name
    // so that both listings share one format.
    for (const auto& [index, entry] : storage->entries)
        if (entry.text.starts_with(wanted))
            reply.Line(EntryLine(state, index, entry).replace(0, 5, "+CPBF"));
}

} // namespace

// Runs in the CSimModem constructor before the ports open, so these handlers are in place before
// the first line can arrive.
void CSimModem::AddPhonebookCommands()
{
    const std::pair<const char*, CommandHandler> table[] = {
        {"+CPBS", Cpbs},
        {"+CPBR", Cpbr},
        {"+CPBW", Cpbw},
        {"+CPBF", Cpbf},
    };
    for (const auto& [name, handler] : table)
        AddCommand(name, handler);
}

} // namespace rig
