// The loop and arrangement functions: loops of sequence 96, note generators, percussion and the arrangement.

#include "engine/api/ApiSupport.h"
#include "engine/tqseq.h"
#include "engine/vor/VorArrangement.h"

using namespace tq;
using namespace tq::api;

namespace {

// The functions below take text buffers without a length, so these sizes are a contract with the
// caller: a name buffer must hold 512 bytes, a chord sequence buffer 2048.
inline constexpr std::size_t kLoopNameBuf = 512;
inline constexpr std::size_t kChordSequenceBuf = 2048;

// Lets callers pass null for outputs they do not want; the getters below rely on it and do no null
// checks of their own for numbers.
void vorPut(int32_t* p, int32_t v)
{
    if (p) *p = v;
}

// Valid channels run from 0 to kChannels - 1. A wrong one is reported to the user here, so callers
// only have to return their failure value and must not report it again.
bool vorChannelOk(const ApiCall& call, int32_t channel)
{
    if (channel >= 0 && channel < vor::kChannels) return true;
    userError(call, "invalid channel " + std::to_string(channel));
    return false;
}

// Same contract as vorChannelOk, for the slots 0 to kSlots - 1.
bool vorSlotOk(const ApiCall& call, int32_t slot)
{
    if (slot >= 0 && slot < vor::kSlots) return true;
    userError(call, "invalid percussion slot " + std::to_string(slot));
    return false;
}

// Shared by VorSetChannelInstr and VorAddInstrument so that both fill a generator alike. All
// twelve parameters have the same type, so the compiler does not notice two swapped arguments; the
// order here must match both callers. The id is not set and keeps its default.
vor::NoteGen vorGen(int32_t program, int32_t msb, int32_t lsb, int32_t type, int32_t subtype, int32_t lowest,
                    int32_t highest, int32_t barFreq, int32_t beatFreq, int32_t tickFreq, int32_t volume,
                    int32_t velocity)
{
    vor::NoteGen g;
    g.program = program;
    g.msb = msb;
    g.lsb = lsb;
    g.type = type;
    g.subtype = subtype;
    g.lowest = lowest;
    g.highest = highest;
    g.bar = barFreq;
    g.beat = beatFreq;
    g.tick = tickFreq;
    g.volume = volume;
    g.velocity = velocity;
    return g;
}

} // namespace

extern "C" {

// Returns the number of loops, which bounds the index for VorGetLoop: with 12 loops the valid
// indexes are 0 to 11.
TQSEQ_API int32_t VorMidiLoopsInit(void)
{
    ApiCall call("VorMidiLoopsInit");
    vor::arrangement().initLoops();
    return static_cast<int32_t>(vor::arrangement().loops().size());
}

TQSEQ_API int32_t VorGetLoop(int32_t index, int32_t* id, int32_t* channel, int32_t* program, int32_t* msb, int32_t* lsb,
                             int32_t* volume, char* name)
{
    ApiCall call("VorGetLoop");
    const auto& loops = vor::arrangement().loops();
    // The negative test has to come first: cast to size_t, -1 would become a huge number. Past the
    // end, id becomes -1 and name an empty text, while the other outputs are left alone.
    if (index < 0 || static_cast<std::size_t>(index) >= loops.size()) {
        vorPut(id, -1);
        // A null name is passed on with capacity 0, so that copyOut is told there is no room to
        // write.
        copyOut(name, name ? kLoopNameBuf : 0, "");
        return -1;
    }
    const vor::Loop& l = loops[static_cast<std::size_t>(index)];
    // The id of a loop is simply its position in the list, unlike generators, which carry an id of
    // their own.
    vorPut(id, index);
    vorPut(channel, l.channel);
    vorPut(program, l.program);
    vorPut(msb, l.msb);
    vorPut(lsb, l.lsb);
    vorPut(volume, l.volume);
    copyOut(name, name ? kLoopNameBuf : 0, l.name);
    return 0;
}

// Enumerates the generators: the caller raises index until end turns from 0 to -1. The id written
// here comes from the generator itself and need not equal index, so the two must not be mixed up.
TQSEQ_API int32_t VorGetInstr(int32_t index, int32_t* end, int32_t* id, int32_t* program, int32_t* msb, int32_t* lsb,
                              int32_t* type, int32_t* subtype, int32_t* lowest, int32_t* highest, int32_t* barFreq,
                              int32_t* beatFreq, int32_t* tickFreq, int32_t* volume, int32_t* velocity)
{
    ApiCall call("VorGetInstr");
    const auto& gens = vor::arrangement().generators();
    if (index < 0 || static_cast<std::size_t>(index) >= gens.size()) {
        vorPut(end, -1);
        vorPut(id, -1);
        return -1;
    }
    const vor::NoteGen& g = gens[static_cast<std::size_t>(index)];
    vorPut(end, 0);
    vorPut(id, g.id);
    vorPut(program, g.program);
    vorPut(msb, g.msb);
    vorPut(lsb, g.lsb);
    vorPut(type, g.type);
    vorPut(subtype, g.subtype);
    vorPut(lowest, g.lowest);
    vorPut(highest, g.highest);
    vorPut(barFreq, g.bar);
    vorPut(beatFreq, g.beat);
    vorPut(tickFreq, g.tick);
    vorPut(volume, g.volume);
    vorPut(velocity, g.velocity);
    return 0;
}

// Enumerated like VorGetInstr, with end as the stop mark. The tag belongs to the definition and is
// not its position in the list.
TQSEQ_API int32_t VorGetPerc(int32_t index, int32_t* end, int32_t* tag, int32_t* drum, int32_t* barFreq,
                             int32_t* beatFreq, int32_t* tickFreq, int32_t* velocity)
{
    ApiCall call("VorGetPerc");
    const auto& percs = vor::arrangement().percussion();
    if (index < 0 || static_cast<std::size_t>(index) >= percs.size()) {
        vorPut(end, -1);
        vorPut(tag, -1);
        return -1;
    }
    const vor::PercDef& p = percs[static_cast<std::size_t>(index)];
    vorPut(end, 0);
    vorPut(tag, p.tag);
    vorPut(drum, p.drum);
    vorPut(barFreq, p.bar);
    vorPut(beatFreq, p.beat);
    vorPut(tickFreq, p.tick);
    vorPut(velocity, p.velocity);
    return 0;
}

TQSEQ_API int32_t VorGetChannelIdent(int32_t channel)
{
    ApiCall call("VorGetChannelIdent");
    return vor::arrangement().channelIdent(channel);
}

TQSEQ_API int32_t VorGetSlotPerc(int32_t slot, int32_t* tag, int32_t* drum, int32_t* barFreq, int32_t* beatFreq,
                                 int32_t* tickFreq, int32_t* velocity)
{
    ApiCall call("VorGetSlotPerc");
    const vor::PercDef* p = vor::arrangement().slotPercussion(slot);
    // Stands in for a slot without percussion, so that the outputs get the defaults of PercDef
    // instead of keeping old values. It has to live as long as d, which may refer to it.
    const vor::PercDef none;
    const vor::PercDef& d = p ? *p : none;
    // Tag -1 marks the missing definition, matching the result -1; the default tag of PercDef is
    // not relied on.
    vorPut(tag, p ? d.tag : -1);
    vorPut(drum, d.drum);
    vorPut(barFreq, d.bar);
    vorPut(beatFreq, d.beat);
    vorPut(tickFreq, d.tick);
    vorPut(velocity, d.velocity);
    return p ? 0 : -1;
}

// Only the channel is checked here; the tag goes to the arrangement as given, and the result 0
// does not tell whether it matched anything.
TQSEQ_API int32_t VorActivateMidiLoop(int32_t channel, int32_t tag)
{
    ApiCall call("VorActivateMidiLoop");
    if (!vorChannelOk(call, channel)) return -1;
    vor::arrangement().activate(channel, tag);
    return 0;
}

TQSEQ_API int32_t VorActivatePercussion(int32_t slot, int32_t tag)
{
    ApiCall call("VorActivatePercussion");
    if (!vorSlotOk(call, slot)) return -1;
    vor::arrangement().activatePercussion(slot, tag);
    return 0;
}

TQSEQ_API int32_t VorSetArrangement(int32_t record, int32_t autoConductor, int32_t balance, int32_t tempo,
                                    int32_t beatsPerBar, int32_t ticksPerBeat, const char* chordSequence)
{
    ApiCall call("VorSetArrangement");
    // A complete set of settings is built on each call and replaces the former one as a whole. To
    // change a single value, the caller must send the others again, for example those read with
    // VorGetArrangement and VorGetArrangementSwitches.
    vor::Settings s;
    s.record = record != 0;
    s.autoConductor = autoConductor != 0;
    s.balance = balance;
    s.tempo = tempo;
    s.beats = beatsPerBar;
    s.steps = ticksPerBeat;
    s.chords = std::string(textArg(chordSequence));
    // This test only writes a log line; the tempo is handed to setSettings() as the caller gave
    // it. The limits themselves are accepted: 20 and 999 log nothing, 19 and 1000 do.
    if (tempo < 20 || tempo > 999)
        logLine(kLogInfo, "VorSetArrangement: tempo " + std::to_string(tempo) + " taken as the nearest of 20 to 999");
    vor::arrangement().setSettings(std::move(s));
    return 0;
}

TQSEQ_API int32_t VorSetArrangementChannel(int32_t channel, int32_t autoInstrument, int32_t mute, int32_t volume,
                                           int32_t changeStored)
{
    ApiCall call("VorSetArrangementChannel");
    if (!vorChannelOk(call, channel)) return -1;
    vor::arrangement().setChannel(channel, autoInstrument != 0, mute != 0, volume, changeStored != 0);
    return 0;
}

TQSEQ_API int32_t VorPlayStart(void)
{
    ApiCall call("VorPlayStart");
    return vor::arrangement().start() ? 0 : -1;
}

TQSEQ_API int32_t VorPlayStop(void)
{
    ApiCall call("VorPlayStop");
    vor::arrangement().stop();
    return 0;
}

TQSEQ_API int32_t VorGetPlayingStatus(int32_t* status, int32_t* position)
{
    ApiCall call("VorGetPlayingStatus");
    // status() fills plain int references, so locals are needed before the optional outputs can be
    // written.
    int s = 0, p = 0;
    vor::arrangement().status(s, p);
    vorPut(status, s);
    vorPut(position, p);
    return 0;
}

TQSEQ_API int32_t VorGetNextBarTick(void)
{
    ApiCall call("VorGetNextBarTick");
    // Negative answers are raised to 0, so the caller cannot tell "no next bar" from tick 0 by
    // this value alone. The explicit Ticks type is needed because std::max wants both arguments of
    // one type.
    return std::max<Ticks>(0, vor::arrangement().nextBarTick());
}

TQSEQ_API int32_t VorGetArrangement(char* chordSequence, int32_t* tempo, int32_t* beatsPerBar, int32_t* ticksPerBeat)
{
    ApiCall call("VorGetArrangement");
    std::string chords;
    int t = 0, b = 0, s = 0;
    // Reads through current(), whereas VorGetArrangementSwitches reads settings(). Do not assume
    // that both describe the same moment.
    vor::arrangement().current(chords, t, b, s);
    copyOut(chordSequence, chordSequence ? kChordSequenceBuf : 0, chords);
    vorPut(tempo, t);
    vorPut(beatsPerBar, b);
    vorPut(ticksPerBeat, s);
    return 0;
}

TQSEQ_API int32_t VorGetArrangementSwitches(int32_t* record, int32_t* autoConductor, int32_t* balance)
{
    ApiCall call("VorGetArrangementSwitches");
    const vor::Settings& s = vor::arrangement().settings();
    vorPut(record, s.record ? 1 : 0);
    vorPut(autoConductor, s.autoConductor ? 1 : 0);
    vorPut(balance, s.balance);
    return 0;
}

TQSEQ_API int32_t VorGetArrangementChannel(int32_t channel, int32_t* autoInstrument, int32_t* mute, int32_t* volume)
{
    ApiCall call("VorGetArrangementChannel");
    if (!vorChannelOk(call, channel)) return -1;
    // The channel was checked above, because this index is not checked again. The setting is
    // copied, so later changes to the arrangement do not reach c.
    const vor::ChannelSetting c = vor::arrangement().setting().channels[static_cast<std::size_t>(channel)];
    vorPut(autoInstrument, c.autoInstrument ? 1 : 0);
    vorPut(mute, c.mute ? 1 : 0);
    vorPut(volume, c.volume);
    return 0;
}

TQSEQ_API int32_t VorSaveInstrument(int32_t channel)
{
    ApiCall call("VorSaveInstrument");
    // The && binds tighter than the ?:, and it stops at a wrong channel, so saveGenerator() runs
    // only for a valid one. The result is -1 both for a bad channel and for a refused save; only
    // the former is reported to the user here. VorRestoreInstrument and VorDeleteInstrument follow
    // the same pattern.
    return vorChannelOk(call, channel) && vor::arrangement().saveGenerator(channel) ? 0 : -1;
}

TQSEQ_API int32_t VorRestoreInstrument(int32_t channel)
{
    ApiCall call("VorRestoreInstrument");
    return vorChannelOk(call, channel) && vor::arrangement().restoreGenerator(channel) ? 0 : -1;
}

TQSEQ_API int32_t VorGetChannelInstr(int32_t channel, int32_t* program, int32_t* msb, int32_t* lsb, int32_t* type,
                                     int32_t* subtype, int32_t* lowest, int32_t* highest, int32_t* barFreq,
                                     int32_t* beatFreq, int32_t* tickFreq, int32_t* volume, int32_t* velocity)
{
    ApiCall call("VorGetChannelInstr");
    // No generator means null, which leads to the defaults below and the result -1. No user error
    // is raised here, so a caller may probe channels with this function.
    const vor::NoteGen* g = vor::arrangement().channelGenerator(channel);
    const vor::NoteGen none;
    const vor::NoteGen& d = g ? *g : none;
    vorPut(program, d.program);
    vorPut(msb, d.msb);
    vorPut(lsb, d.lsb);
    vorPut(type, d.type);
    vorPut(subtype, d.subtype);
    vorPut(lowest, d.lowest);
    vorPut(highest, d.highest);
    vorPut(barFreq, d.bar);
    vorPut(beatFreq, d.beat);
    vorPut(tickFreq, d.tick);
    vorPut(volume, d.volume);
    vorPut(velocity, d.velocity);
    return g ? 0 : -1;
}

TQSEQ_API int32_t VorSetChannelInstr(int32_t channel, int32_t program, int32_t msb, int32_t lsb, int32_t type,
                                     int32_t subtype, int32_t lowest, int32_t highest, int32_t barFreq,
                                     int32_t beatFreq, int32_t tickFreq, int32_t volume, int32_t velocity)
{
    ApiCall call("VorSetChannelInstr");
    if (!vorChannelOk(call, channel)) return -1;
    return vor::arrangement().setGenerator(channel, vorGen(program, msb, lsb, type, subtype, lowest, highest, barFreq,
                                                           beatFreq, tickFreq, volume, velocity))
               ? 0
               : -1;
}

// Unlike its neighbours this returns the value of addGenerator() unchanged instead of 0 or -1. No
// channel is involved, so there is nothing to check first.
TQSEQ_API int32_t VorAddInstrument(int32_t program, int32_t msb, int32_t lsb, int32_t type, int32_t subtype,
                                   int32_t lowest, int32_t highest, int32_t barFreq, int32_t beatFreq, int32_t tickFreq,
                                   int32_t volume, int32_t velocity)
{
    ApiCall call("VorAddInstrument");
    return vor::arrangement().addGenerator(
        vorGen(program, msb, lsb, type, subtype, lowest, highest, barFreq, beatFreq, tickFreq, volume, velocity));
}

TQSEQ_API int32_t VorDeleteInstrument(int32_t channel)
{
    ApiCall call("VorDeleteInstrument");
    return vorChannelOk(call, channel) && vor::arrangement().deleteGenerator(channel) ? 0 : -1;
}

TQSEQ_API int32_t VorSavePerc(int32_t slot)
{
    ApiCall call("VorSavePerc");
    if (!vorSlotOk(call, slot)) return -1;
    vor::arrangement().savePercussion(slot);
    return 0;
}

TQSEQ_API int32_t VorSetPerc(int32_t slot, int32_t drumNote, int32_t barFreq, int32_t beatFreq, int32_t tickFreq,
                             int32_t velocity)
{
    ApiCall call("VorSetPerc");
    if (!vorSlotOk(call, slot)) return -1;
    // The members are filled by position, so this order must follow the declaration of PercDef.
    // The leading -1 takes the place of the tag, since the values come from the caller and not
    // from a listed definition.
    vor::arrangement().setPercussion(slot, vor::PercDef{-1, drumNote, barFreq, beatFreq, tickFreq, velocity});
    return 0;
}

TQSEQ_API int32_t VorRestorePerc(int32_t slot)
{
    ApiCall call("VorRestorePerc");
    if (!vorSlotOk(call, slot)) return -1;
    vor::arrangement().restorePercussion(slot);
    return 0;
}

TQSEQ_API int32_t VorGetChannelLoop(int32_t channel, int32_t* loopChannel, int32_t* startTick)
{
    ApiCall call("VorGetChannelLoop");
    int c = 0;
    Ticks t = 0;
    // A wrong channel skips channelLoop(). On failure both outputs are set to 0, which are also
    // possible real values, so only the result tells success from failure.
    const bool ok = vorChannelOk(call, channel) && vor::arrangement().channelLoop(channel, c, t);
    vorPut(loopChannel, ok ? c : 0);
    vorPut(startTick, ok ? t : 0);
    return ok ? 0 : -1;
}

} // extern "C"
