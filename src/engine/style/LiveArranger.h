#pragma once

// The live arranger: the style played continuously, chord by chord, on the engine's real-time player.
//
// The style is the live slot's (StyleLoad with id -2), else the current style (SwitchStyle). The arranger keeps
// a script of the performance (a style event, part events, chord events) and a private sequence that the player
// plays without end; it generates the accompaniment of the script (generateAccompaniment) some bars ahead of
// the play position and again from the point where a change takes effect, and wakes the player so that the
// change reaches it before its next message.
// - A chord (setChord) takes effect on the next beat; the first chord starts the accompaniment (with the intro
//   when one was armed). A negative root changes nothing.
// - Functions (doFunction; names and descriptions in LiveKeys.cpp):
//   - variations 0-18 and 69-72 take effect at the next bar (an intro while stopped is armed for the start; an
//     ending stops the accompaniment when it has played; a variation the style lacks is logged once and
//     changes nothing; 18 is a bar of silence);
//   - the live mixer (19-28 volumes in steps of 10, 33-36 mutes, 31/32 transposition within +-12, 73-78
//     variety 0..10) and the metronome (57) act at once: the accompaniment is made again from the position
//     now, volumes are sent as channel volume (the style's own channel volume scaled by the part's and the
//     accompaniment's volume), a muted part is silenced at once; the played notes (right hand, left hand)
//     follow the transposition and the left hand's mute through voices/LivePlayed;
//   - tempo 29/30 (steps of 5), 37 tap, 55 the style's tempo: from the next beat;
//   - chord fingering 39-44, 50, 65 (LiveKeys reads it), 47 panic, 48 reset, 56 pause/continue;
//   - 51-54 and 67/68 go to LiveKeys (the preset's voices, the next or previous preset);
//   - 66 switches the live harmony: the chord tones below the right hand's notes (voices/LiveLayers), following
//     the chord in force and the transposition;
//   - 58 clears the full-size-lyrics request, 61 switches it; 59 and 60 ask the live window for one page of
//     lyrics down or up (a request is reported once, and makes the window refresh its dashboard).
// - The tempo takes effect on the next beat.
// - Bars and beats count from 1.
// Program's thread only (inside ApiCall).

#include "engine/play/Clock.h"
#include "engine/seq/Sequence.h"
#include "engine/style/Accompaniment.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tq::style {

class LiveArranger
{
  public:
    LiveArranger();
    // Stops the player first when it plays this arranger's sequence.
    ~LiveArranger();
    LiveArranger(const LiveArranger&) = delete;
    LiveArranger& operator=(const LiveArranger&) = delete;

    void setChord(int root, int type, int bass);
    void doFunction(int id);
    void setTempo(int bpm);
    int tempo() const { return bpm_; }
    // Bar and beat where the accompaniment stands (0, 0 while it does not play).
    void barBeat(int& bar, int& beat);

    // The live settings the dashboard shows and presets set.
    enum Part { Drums = 0, Bass = 1, Other = 2, Accomp = 3, Right = 4, Left = 5, kParts = 6 };
    enum Fingering { Single = 39, Fingered = 40, FullKeyboard = 41, RecognitionOff = 42, Lower = 50, Bass65 = 65 };
    struct Settings
    {
        std::array<int, kParts> volume{100, 100, 100, 100, 100, 100};
        std::array<bool, kParts> muted{}; // drums, bass, other and left hand
        int transposition = 0;            // -12..12
        std::array<int, 3> variety{};     // velocity, drums, bass: 0..10
        int fingering = Bass65;
        bool hold = true;
        bool metronome = false;
        bool harmony = false;
        bool operator==(const Settings&) const = default;
    };
    const Settings& settings() const { return settings_; }
    // Sets a volume (0..127) or mute, or the transposition, as a preset does; acts as the functions do.
    void setVolume(Part part, int volume);
    void setMuted(Part part, bool muted);
    void setTransposition(int semitones);
    bool paused() const { return paused_; }
    // The style's own tempo (the tempo shown while the style's tempo is in force).
    int styleTempo();
    // Hold off: the chord keys were let go; the accompaniment plays drums only from the next beat.
    void chordReleased();

    struct Actions
    {
        int beat = 0;    // the beat 1.. where the accompaniment stands, 0 while it does not play
        int refresh = 0; // something the dashboard shows has changed since it was last read or reported
    };
    Actions actions();
    // The dashboard has read what it shows (LiveGetDashboardInfo): a refresh is due only for a change after it.
    void dashboardRead() { shown_ = shown(); }

    std::string partName();
    std::string chordName();
    int fullSizeRequest() const { return fullSize_; }
    // The lyrics page request: 0 none, 1 a page down, -1 a page up; reading it clears it.
    int takePageRequest();

    bool running();
    // A style was loaded into slot id: when it is the style the arranger plays and it is not playing, its tempo
    // becomes the tempo shown; the next actions() asks for a dashboard refresh either way.
    void styleLoaded(int id);
    // The tempo just set holds for the next style loaded (a preset names both).
    void keepTempoForNextStyle() { keepTempo_ = true; }
    // Stops and forgets the performance (ObjectsClose).
    void reset();

  private:
    struct ChordNow
    {
        int root = -1, type = 0, bass = -1;
    };
    // What the dashboard and the lyrics panel show of the performance (the page request aside, which is reported
    // once by itself).
    struct Shown
    {
        int tempo = 0, voice = 0, transposition = 0, fullSize = 0;
        std::string part, chord;
        std::array<int, kParts> volume{};
        std::array<bool, kParts> muted{};
        std::array<int, 3> variety{};
        bool paused = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown();

    void stopPlayerReadingSequence();
    // The accompaniment ended (or is replaced): hands what was played to the live recording.
    void finishRun();
    const Style* style(int& id) const;
    void variation(const std::string& name, bool armIntro);
    bool lacks(const std::string& name);
    void applyNow();      // makes the accompaniment again from the position now
    void updateHarmony(); // hands the harmony switch and the sounding chord to the live notes
    void sendVolumes(Part part);
    int scaledVolume(int channel, int base) const;
    void silence(Part part);
    void classifyChannels();
    void shape(std::vector<Event>& generated, Ticks from, Ticks until);
    void tapTempo();
    void resetSettings();
    bool start(const ChordNow& chord);
    Ticks position();
    Ticks nextBeat();
    Ticks nextBar();
    void addScript(Ticks tick, int status, const std::string& text, const ChordNow* chord = nullptr);
    void regenerate(Ticks from);
    void rebuildSequence(std::vector<Event> generated, Ticks from);
    void keepAhead();
    std::string levelName(const char* kind) const;

    Sequence seq_;
    std::vector<Event> script_;
    std::vector<std::pair<Ticks, std::int32_t>> tempos_; // (tick, microseconds per quarter)
    std::vector<SectionAt> sections_;
    std::vector<Ticks> changes_; // ticks where the part or chord shown changes, not yet reported
    std::optional<Shown> shown_; // what the dashboard was last told of (none before the first poll)
    std::vector<Event> sent_;    // channel volumes sent at once while the accompaniment played, for the recording
    Ticks horizon_ = 0;
    Ticks endAt_ = -1; // the ending's end, -1 none
    Nanos startNs_ = 0;
    bool started_ = false;
    int styleId_ = -1;
    EventId nextId_ = kFirstEventId;
    ChordNow chord_;
    char level_ = 'A';
    bool introArmed_ = false;
    int bpm_ = 120;
    bool tempoSet_ = false;
    int lastBeat_ = 0;
    int fullSize_ = 0;
    int pageRequest_ = 0;
    bool styleRefresh_ = false;
    bool keepTempo_ = false;
    std::vector<Event> played_; // events dropped from the sequence while it played
    Ticks lastPos_ = 0;
    Settings settings_;
    std::array<int, 16> channelPart_{}; // Drums, Bass or Other by destination channel
    std::array<int, 16> baseVolume_{};  // the style's last channel volume by channel
    std::set<std::string> lackLogged_;
    std::vector<Nanos> taps_;
    std::string introName_;
    bool paused_ = false;
};

LiveArranger& live();

} // namespace tq::style
