#pragma once

// The loop and arrangement player: 16 channel rows (nothing, a MIDI loop or a note generator each), 8 percussion
// slots, and the arrangement settings (record, auto-conductor, balance, tempo, metre, chord sequence).
//
// Playing keeps a private sequence that the real-time player plays without end (as the live arranger does). Bars
// are made some bars ahead of the play position and made again from the next bar line when something changes, so
// a change is heard at the next bar. The chord sequence is read bar by bar: blanks or "|" part the bars, a comma
// parts a bar's chords (each takes an equal share of the beats), "%", "." or "-" repeats the chord before; an
// empty sequence plays C. Bar n of the play takes bar n of the round (the sequence from its start); the position
// reported is the character offset where the playing bar's text ends.
// A MIDI loop plays beat by beat (beat k of the play takes beat k modulo the loop's length), moved from C major to
// the chord playing (drum loops stay as they are). The auto-conductor, when on, starts every round after the
// first with a chord sequence and a tempo of its own choice, and at the start of each round gives every channel
// marked auto another loop or generator of its row's kind (by the balance: 0 generators only, 100 loops only),
// heard from the next bar. With record on, stopping puts what was played into the song (sequence 0) as one undo
// step.
// Program's thread only (inside ApiCall).

#include "engine/play/Clock.h"
#include "engine/seq/Sequence.h"
#include "engine/vor/VorGenerators.h"
#include "engine/vor/VorLoops.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tq::vor {

inline constexpr int kChannels = 16;
inline constexpr int kSlots = 8;
inline constexpr int kGeneratorTagBase = 100000;
inline constexpr SeqId kLoopsSeq = 96;
inline constexpr std::size_t kMaxChordText = 2047;

struct Settings
{
    bool record = false;
    bool autoConductor = true;
    int balance = 50;
    int tempo = 120;
    int beats = 4;
    int steps = 4;
    std::string chords;
};

// What the window sets for one channel row.
struct ChannelSetting
{
    int tag = -1; // -1 nothing, a loop's index, or kGeneratorTagBase + a generator's id
    bool autoInstrument = false;
    bool mute = false;
    int volume = -1; // the arrangement's own volume; -1 the loop's or generator's
};

// The musician's arrangement as the configuration keeps it.
struct ArrangementSetting
{
    Settings settings;
    std::array<ChannelSetting, kChannels> channels{};
    std::array<int, kSlots> slots{}; // the percussion tag of each slot, -1 none
};

struct ChordBar
{
    std::vector<ChordNow> chords; // played one after the other, each an equal share of the bar
    int endOffset = 0;            // character offset where the bar's text ends
};

// The bars of a chord sequence text (at most 512).
std::vector<ChordBar> parseChordSequence(const std::string& text);

class Arrangement
{
  public:
    Arrangement();
    ~Arrangement();
    Arrangement(const Arrangement&) = delete;
    Arrangement& operator=(const Arrangement&) = delete;

    void initLoops();
    const std::vector<Loop>& loops();
    const std::vector<NoteGen>& generators() const { return gens_; }
    const std::vector<PercDef>& percussion() const { return percs_; }

    int channelIdent(int channel) const;
    const PercDef* slotPercussion(int slot) const;
    void activate(int channel, int tag);
    void activatePercussion(int slot, int tag);
    void setSettings(Settings s);
    void setChannel(int channel, bool autoInstrument, bool mute, int volume, bool changeStored);
    const Settings& settings() const { return settings_; }
    // The settings, channel rows and percussion slots (the configuration keeps them) and their replacement.
    ArrangementSetting setting() const;
    void replaceSetting(ArrangementSetting a);

    // Generators of the channels.
    const NoteGen* channelGenerator(int channel) const;
    bool saveGenerator(int channel);
    bool restoreGenerator(int channel);
    bool setGenerator(int channel, const NoteGen& values);
    int addGenerator(const NoteGen& values);
    bool deleteGenerator(int channel);
    // The whole lists, as the configuration keeps them: a generator's id is its place (-1 deleted), percussion
    // tags are unique. Rows and slots naming what the new lists lack play nothing; pending restores are dropped.
    void replaceGenerators(std::vector<NoteGen> generators, std::vector<PercDef> percussion);
    // Percussion of the slots; setting an empty slot makes a new definition for it.
    void savePercussion(int slot);
    void setPercussion(int slot, const PercDef& values);
    void restorePercussion(int slot);
    bool channelLoop(int channel, int& loopChannel, Ticks& startTick);

    bool start();
    void stop();
    bool playing();
    // Playing status (1 while it plays) and the chord sequence position; makes bars ahead as needed.
    void status(int& playingStatus, int& position);
    // The chord sequence, tempo and metre playing now (the settings while stopped).
    void current(std::string& chords, int& tempo, int& beats, int& steps);
    // The first tick of the next bar line (while playing; 0 otherwise).
    Ticks nextBarTick();
    // The events of the first bars as a play would make them, without playing (ids 0).
    std::vector<Event> preview(int bars);

    void reset();

  private:
    struct Channel
    {
        int tag = -1;
        bool autoInstrument = false;
        bool mute = false;
        int volume = -1; // this arrangement's own volume; -1 the loop's or generator's
    };
    struct Round
    {
        Ticks start = 0;
        std::int64_t number = 0;
        std::string text;
        std::vector<ChordBar> bars;
        int tempo = 120;
        bool instrumentsChosen = false;
    };
    struct PlanBar
    {
        Ticks start = 0;
        int beats = 4;
        int steps = 4;
        std::int64_t number = 0;
        std::int64_t firstBeat = 0;
        std::size_t round = 0;
        std::size_t barInRound = 0;
    };
    struct Plan
    {
        std::vector<Round> rounds;
        std::vector<PlanBar> bars;
        bool newRound = true; // the next bar starts a round
        bool userText = true; // that round plays the settings' chord sequence (the conductor chooses the others)
    };
    struct LoopContent
    {
        std::vector<Event> events; // ticks from the loop's start, in the arrangement's ticks
    };

    void loadDefaults();
    void makeBars(Plan& plan, Ticks until, std::vector<Event>& out, Ticks setupAt);
    void barEvents(const Plan& plan, const PlanBar& bar, std::vector<Event>& out);
    void setupEvents(Ticks at, std::vector<Event>& out) const;
    int volumeOf(int channel) const;
    Round newRound(const Plan& plan, Ticks start);
    void regenerate(Ticks from, bool newRound);
    void rebuildSequence(std::vector<Event> generated, Ticks from);
    void keepAhead();
    void conduct(Ticks at);
    Ticks upkeep();
    void changeAt(bool newRound = false);
    Ticks position();
    const PlanBar* barAt(Ticks tick) const;
    int autoTagFor(int channel, Chance& chance);
    void writeRecording(Ticks until);
    void stopPlayerReadingSequence();

    std::optional<std::vector<Loop>> loops_;
    std::vector<LoopContent> loopContent_;
    std::vector<NoteGen> gens_;
    std::vector<PercDef> percs_;
    std::array<Channel, kChannels> channels_{};
    std::array<int, kSlots> slots_{};
    std::array<std::optional<NoteGen>, kChannels> savedGens_{};
    std::array<std::optional<PercDef>, kSlots> savedPercs_{};
    std::array<int, kSlots> savedSlotTags_{};
    std::array<int, kSlots> createdPerc_{}; // definition made by setting the slot while it had none, -1 none
    Settings settings_;
    int nextPercTag_ = 0;

    Sequence seq_;
    Plan plan_;
    Ticks horizon_ = 0;
    Nanos startNs_ = 0;
    bool started_ = false;
    EventId nextId_ = kFirstEventId;
    std::uint64_t seed_ = 0x5eedULL;
};

Arrangement& arrangement();

} // namespace tq::vor
