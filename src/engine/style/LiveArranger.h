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
// - Functions: 0 variation up, 1 variation down (A..D), 2 fill in, 3 intro (armed while stopped) or ending
//   (while playing; the accompaniment stops when the ending has played); each takes effect at the next bar.
//   58 clears the full-size-lyrics request; 59 and 60 ask the live window for one page of lyrics down or up
//   (a request is reported once, and makes the window refresh its dashboard).
// - The tempo takes effect on the next beat.
// - Bars and beats count from 1.
// Program's thread only (inside ApiCall).

#include "engine/play/Clock.h"
#include "engine/seq/Sequence.h"
#include "engine/style/Accompaniment.h"

#include <optional>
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

    struct Actions
    {
        int beat = 0;    // the beat 1.. where the accompaniment stands, 0 while it does not play
        int refresh = 0; // the part or chord shown has changed
    };
    Actions actions();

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

    void stopPlayerReadingSequence();
    // The accompaniment ended (or is replaced): hands what was played to the live recording.
    void finishRun();
    const Style* style(int& id) const;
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
};

LiveArranger& live();

} // namespace tq::style
