// The tweaker: the scheme's rules, tables, filters and comment, its file images and the conversion.

#include "engine/PreparedBuffer.h"
#include "engine/api/ApiSupport.h"
#include "engine/tqseq.h"
#include "engine/tweak/Tweaker.h"

using namespace tq;
using namespace tq::api;

namespace {

// The rule of that id that is in use, or null (logged).
tweak::Rule* tweakRule(const ApiCall& call, int32_t id)
{
    // An id is an index into the rules. Deleted rules keep their slot, so the ids of the others do
    // not shift. Use the pointer only within the current call: adding a rule or replacing the
    // scheme can invalidate it.
    auto& rules = tweak::scheme().rules;
    if (id < 0 || std::size_t(id) >= rules.size() || rules[std::size_t(id)].deleted) {
        logLine(kLogError, std::string(call.name()) + ": no tweaker rule " + std::to_string(id));
        return nullptr;
    }
    return &rules[std::size_t(id)];
}

// Accepts 0 to count - 1. A bad index is only logged; unlike userError, this queues no message for
// GetTqSeqMessage.
bool tweakIndexOk(const ApiCall& call, int32_t index, int32_t count, const char* what)
{
    if (index >= 0 && index < count) return true;
    logLine(kLogError, std::string(call.name()) + ": " + what + " " + std::to_string(index) + " out of range");
    return false;
}

// Refuses null bytes and a negative size, so callers can cast the size to unsigned. A size of 0
// passes and is left to the decoder to judge.
const std::uint8_t* tweakImageArg(const ApiCall& call, const void* bytes, int32_t size)
{
    if (!call.require(bytes, "file bytes") || size < 0) return nullptr;
    return static_cast<const std::uint8_t*>(bytes);
}

} // namespace

extern "C" {

// Replaces the whole scheme: rules, filters and comment. Rule ids handed out earlier no longer
// count.
TQSEQ_API int32_t TweakerInit(void)
{
    ApiCall call("TweakerInit");
    tweak::scheme() = tweak::Scheme{};
    return 0;
}

// Lets a caller list the rules by counting the id up from 0 until it comes back as -1. Deleted
// rules are reported with their flag, not refused, so a gap does not end the walk: with three
// rules and the middle one deleted, ids 0, 1 and 2 succeed and 3 sets the id to -1. Reaching the
// end is expected and is not logged as an unknown rule.
TQSEQ_API int32_t TweakerGetRule(int32_t* id, int32_t* deleted, int32_t* selectionKind, int32_t* selChannel,
                                 int32_t* selPatch, int32_t* selCtrl0, int32_t* selCtrl32, int32_t* newChannel,
                                 int32_t* newPatch, int32_t* newCtrl0, int32_t* newCtrl32, int32_t* lowKey,
                                 int32_t* highKey, int32_t* outsideAction)
{
    ApiCall call("TweakerGetRule");
    if (!call.require(id, "rule id")) return -1;
    const auto& rules = tweak::scheme().rules;
    if (*id < 0 || std::size_t(*id) >= rules.size()) {
        *id = -1;
        return -1;
    }
    const tweak::Rule& r = rules[std::size_t(*id)];
    const tweak::RuleValues& v = r.values;
    putOut(deleted, r.deleted ? 1 : 0);
    putOut(selectionKind, v.selectionKind);
    putOut(selChannel, v.selChannel);
    putOut(selPatch, v.selPatch);
    putOut(selCtrl0, v.selCtrl0);
    putOut(selCtrl32, v.selCtrl32);
    putOut(newChannel, v.newChannel);
    putOut(newPatch, v.newPatch);
    putOut(newCtrl0, v.newCtrl0);
    putOut(newCtrl32, v.newCtrl32);
    putOut(lowKey, v.lowKey);
    putOut(highKey, v.highKey);
    putOut(outsideAction, v.outsideAction);
    return 0;
}

// Checks only the index, not the deleted flag as tweakRule does, so it can also bring a deleted
// rule back into use. The rule's note and controller tables stay as they are.
TQSEQ_API int32_t TweakerSetRule(int32_t id, int32_t deleted, int32_t selectionKind, int32_t selChannel,
                                 int32_t selPatch, int32_t selCtrl0, int32_t selCtrl32, int32_t newChannel,
                                 int32_t newPatch, int32_t newCtrl0, int32_t newCtrl32, int32_t lowKey, int32_t highKey,
                                 int32_t outsideAction)
{
    ApiCall call("TweakerSetRule");
    auto& rules = tweak::scheme().rules;
    if (!tweakIndexOk(call, id, int32_t(rules.size()), "rule")) return -1;
    tweak::Rule& r = rules[std::size_t(id)];
    r.deleted = deleted != 0;
    // The values are filled by position and all have the same type, so the order here must match
    // the members of RuleValues; the compiler would not notice two that were swapped. Values go
    // through clamped() rather than being refused.
    r.values = tweak::clamped({selectionKind, selChannel, selPatch, selCtrl0, selCtrl32, newChannel, newPatch, newCtrl0,
                               newCtrl32, lowKey, highKey, outsideAction});
    return 0;
}

// Appends at the end and returns the new index as the id. Slots of deleted rules are not reused.
TQSEQ_API int32_t TweakerAddRule(void)
{
    ApiCall call("TweakerAddRule");
    auto& rules = tweak::scheme().rules;
    rules.emplace_back();
    return int32_t(rules.size() - 1);
}

// Empties the slot but keeps it in the list, so that the other ids stay valid. Deleting the same
// rule twice fails with -1, because tweakRule no longer finds it.
TQSEQ_API int32_t TweakerDeleteRule(int32_t id)
{
    ApiCall call("TweakerDeleteRule");
    tweak::Rule* r = tweakRule(call, id);
    if (r == nullptr) return -1;
    *r = tweak::Rule{};
    // Set after the reset, which overwrites the whole rule including this flag.
    r->deleted = true;
    return 0;
}

// Resets the values and both tables of a rule in use. A deleted rule is refused, so this cannot
// revive one; TweakerSetRule can.
TQSEQ_API int32_t TweakerInitRule(int32_t id)
{
    ApiCall call("TweakerInitRule");
    tweak::Rule* r = tweakRule(call, id);
    if (r == nullptr) return -1;
    *r = tweak::Rule{};
    return 0;
}

// Each output may be null. The table has one entry per MIDI pitch, 0 to 127.
TQSEQ_API int32_t TweakerGetNote(int32_t ruleId, int32_t pitch, int32_t* deleteFlag, int32_t* newPitch,
                                 int32_t* velocityIncrease)
{
    ApiCall call("TweakerGetNote");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr || !tweakIndexOk(call, pitch, 128, "pitch")) return -1;
    const tweak::NoteEntry& e = r->notes[std::size_t(pitch)];
    putOut(deleteFlag, e.remove);
    putOut(newPitch, e.newPitch);
    putOut(velocityIncrease, e.velocityIncrease);
    return 0;
}

// A bad rule or pitch is refused, but the values are brought into range: a new pitch of 140 is
// stored as 127 and a velocity increase of -120 as -99.
TQSEQ_API int32_t TweakerSetNote(int32_t ruleId, int32_t pitch, int32_t deleteFlag, int32_t newPitch,
                                 int32_t velocityIncrease)
{
    ApiCall call("TweakerSetNote");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr || !tweakIndexOk(call, pitch, 128, "pitch")) return -1;
    // Only exactly 1 sets the delete flag; another value such as 2 or -1 is stored as 0.
    r->notes[std::size_t(pitch)] = {deleteFlag == 1 ? 1 : 0, std::clamp(newPitch, 0, 127),
                                    std::clamp(velocityIncrease, -99, 99)};
    return 0;
}

TQSEQ_API int32_t TweakerGetCtrl(int32_t ruleId, int32_t controller, int32_t* deleteFlag, int32_t* valueIncrease)
{
    ApiCall call("TweakerGetCtrl");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr || !tweakIndexOk(call, controller, 128, "controller")) return -1;
    const tweak::CtrlEntry& e = r->ctrls[std::size_t(controller)];
    putOut(deleteFlag, e.remove);
    putOut(valueIncrease, e.valueIncrease);
    return 0;
}

// Works like TweakerSetNote, but an entry has no new number: a controller is either removed or has
// its value shifted by -99 to 99.
TQSEQ_API int32_t TweakerSetCtrl(int32_t ruleId, int32_t controller, int32_t deleteFlag, int32_t valueIncrease)
{
    ApiCall call("TweakerSetCtrl");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr || !tweakIndexOk(call, controller, 128, "controller")) return -1;
    r->ctrls[std::size_t(controller)] = {deleteFlag == 1 ? 1 : 0, std::clamp(valueIncrease, -99, 99)};
    return 0;
}

// Resets the note table alone; the rule's values and controller table stay.
TQSEQ_API int32_t TweakerInitNotes(int32_t ruleId)
{
    ApiCall call("TweakerInitNotes");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr) return -1;
    r->notes = tweak::defaultNotes();
    return 0;
}

TQSEQ_API int32_t TweakerInitCtrls(int32_t ruleId)
{
    ApiCall call("TweakerInitCtrls");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr) return -1;
    r->ctrls = tweak::defaultCtrls();
    return 0;
}

// Encodes the table into the prepared buffer and returns its size in bytes, or -1 for an unknown
// rule. The three prepare functions share that one buffer, so the bytes must be fetched before the
// next prepare replaces them.
TQSEQ_API int32_t TweakerSaveNctPrepare(int32_t ruleId)
{
    ApiCall call("TweakerSaveNctPrepare");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr) return -1;
    setPreparedBuffer(tweak::encodeNotes(r->notes));
    return int32_t(preparedBufferSize());
}

TQSEQ_API int32_t TweakerSaveCctPrepare(int32_t ruleId)
{
    ApiCall call("TweakerSaveCctPrepare");
    tweak::Rule* r = tweakRule(call, ruleId);
    if (r == nullptr) return -1;
    setPreparedBuffer(tweak::encodeCtrls(r->ctrls));
    return int32_t(preparedBufferSize());
}

// Takes the whole scheme, so it needs no rule id and has no failure result of its own.
TQSEQ_API int32_t TweakerSaveSchemePrepare(void)
{
    ApiCall call("TweakerSaveSchemePrepare");
    setPreparedBuffer(tweak::encodeScheme(tweak::scheme()));
    return int32_t(preparedBufferSize());
}

// Decodes into a separate table and assigns it only on success, so a damaged file leaves the
// rule's notes unchanged. A bad file is queued as a message for the user, while an unknown rule is
// only logged.
TQSEQ_API int32_t TweakerLoadNct(int32_t ruleId, const void* fileBytes, int32_t size)
{
    ApiCall call("TweakerLoadNct");
    tweak::Rule* r = tweakRule(call, ruleId);
    const std::uint8_t* bytes = tweakImageArg(call, fileBytes, size);
    // Tested after both lookups, so a call with a bad rule and bad bytes has both checked.
    if (r == nullptr || bytes == nullptr) return -1;
    auto table = tweak::decodeNotes(bytes, std::size_t(size));
    if (!table) {
        userError(call, "The file is no note conversion table or it is damaged.");
        return -1;
    }
    r->notes = *table;
    return 0;
}

// Follows the same steps as TweakerLoadNct and replaces only the controller table.
TQSEQ_API int32_t TweakerLoadCct(int32_t ruleId, const void* fileBytes, int32_t size)
{
    ApiCall call("TweakerLoadCct");
    tweak::Rule* r = tweakRule(call, ruleId);
    const std::uint8_t* bytes = tweakImageArg(call, fileBytes, size);
    if (r == nullptr || bytes == nullptr) return -1;
    auto table = tweak::decodeCtrls(bytes, std::size_t(size));
    if (!table) {
        userError(call, "The file is no controller conversion table or it is damaged.");
        return -1;
    }
    r->ctrls = *table;
    return 0;
}

TQSEQ_API int32_t TweakerLoadScheme(const void* fileBytes, int32_t size)
{
    ApiCall call("TweakerLoadScheme");
    const std::uint8_t* bytes = tweakImageArg(call, fileBytes, size);
    if (bytes == nullptr) return -1;
    auto loaded = tweak::decodeScheme(bytes, std::size_t(size));
    if (!loaded) {
        userError(call, "The file is no tweaker scheme or it is damaged.");
        return -1;
    }
    // Reached only after a full decode, so a failed load keeps the current scheme. From here on,
    // rule ids refer to the loaded rules.
    tweak::scheme() = std::move(*loaded);
    return 0;
}

// The buffer must hold kMessageBuf (512) bytes, as no size is passed.
TQSEQ_API int32_t TweakerGetSysexFilter(int32_t index, char* text)
{
    ApiCall call("TweakerGetSysexFilter");
    if (!call.require(text, "text") || !tweakIndexOk(call, index, tweak::kFilterCount, "filter")) return -1;
    copyOut(text, kMessageBuf, tweak::scheme().filters[std::size_t(index)]);
    return 0;
}

// Null clears the filter, since textArg turns it into empty text. The text is stored without
// checking that it is hexadecimal; TweakerConvert reports a filter it cannot read.
TQSEQ_API int32_t TweakerSetSysexFilter(int32_t index, const char* text)
{
    ApiCall call("TweakerSetSysexFilter");
    if (!tweakIndexOk(call, index, tweak::kFilterCount, "filter")) return -1;
    tweak::scheme().filters[std::size_t(index)] = std::string(textArg(text));
    return 0;
}

TQSEQ_API int32_t TweakerGetComment(char* text)
{
    ApiCall call("TweakerGetComment");
    if (!call.require(text, "text")) return -1;
    copyOut(text, kMessageBuf, tweak::scheme().comment);
    return 0;
}

// Null clears the comment, as it does for a filter.
TQSEQ_API int32_t TweakerSetComment(const char* text)
{
    ApiCall call("TweakerSetComment");
    tweak::scheme().comment = std::string(textArg(text));
    return 0;
}

// Applies the current scheme to the sequence and returns the events changed plus those removed: 5
// changed and 2 removed give 7. Filters that cannot be read are logged but do not make the call
// fail.
TQSEQ_API int32_t TweakerConvert(int32_t seqId)
{
    ApiCall call("TweakerConvert");
    const tweak::ConvertResult result = tweak::convert(tweak::scheme(), store().obtain(seqId));
    // The indexes start at 0 but the log counts from 1, so index 0 is named filter 1.
    for (int i : result.badFilters)
        logLine(kLogError, "TweakerConvert: sysex filter " + std::to_string(i + 1) +
                               " is not hexadecimal bytes and was not applied");
    return int32_t(result.changed + result.removed);
}

} // extern "C"
