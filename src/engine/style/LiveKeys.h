#pragma once

// The live window's 78 keys and what they do, the live MIDI input (chord recognition and the live-control
// keyboard) and the recording of live performances.
//
// - Each key holds one action: 0 none, 1 function, 2 voice, 3 chord, 4 note, 5 MIDI bytes, 6 preset,
//   7 submenu. A submenu key owns a key set of its own; pressing it shows that set (and pressing it again, or any
//   key of the set when it returns by itself, shows the main set again).
// - A voice key makes its multi voice the one the live input plays on (voices/LiveLayers): the notes of the
//   MIDI inputs and of the note keys sound on its layers.
// - A computer key code (source 2) becomes the key at whose position the preferences' keyboard table holds it.
// - MIDI input: notes on the live-control channel (preferences, 1..16) are reported to the program as key
//   presses; other notes at or below the highest chord key are read as a chord, which the live arranger plays
//   from the next beat.
// - While recording is on, each accompaniment start to stop becomes a sequence 11..49 named "Live n".
// Program's thread only (inside ApiCall).

#include "engine/seq/Event.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tq::config {
class ByteReader;
class ByteWriter;
} // namespace tq::config

namespace tq::style {

inline constexpr int kLiveKeys = 78;
inline constexpr int kFirstRecording = 11;
inline constexpr int kLastRecording = 49;

// A preset number that is not to be applied is kept as its value less kPresetUnapplied (as the preset dialog
// stores it); a key without a preset reports neutral values, none of them applied.
inline constexpr std::int32_t kPresetUnapplied = 1000000;

struct LivePreset
{
    static constexpr std::int32_t U = kPresetUnapplied;
    int fileType = 0; // 0 style, 1 MIDI file, 2 karaoke file
    std::string path;
    std::vector<std::uint8_t> saveInfo;
    std::string variation = "*Main A", font = "Monaco", text;
    // tempo, voices 1-4, transposition, 10 mixer values, unused, text size, unused, highest chord key, split
    std::array<std::int32_t, 21> values{120 - U, -U, -U,      -U,      -U,      -U, 0,  100 - U, 0,      100 - U, 0,
                                        100 - U, 0,  100 - U, 100 - U, 100 - U, 0,  13, 1,       59 - U, -U};
};

struct KeyAction
{
    int type = 0;
    int func = 0, voice = 0, note = 60, chordNote = 0, chordType = 0, chordBass = -1, autoReturn = 0;
    std::string bytesDown, bytesUp, label, description;
    LivePreset preset;
};

class LiveKeys
{
  public:
    LiveKeys();

    // The action of a key of the key set shown; nullptr outside 0..77.
    KeyAction* action(int key);
    // The submenu number of the set shown (-1 the main set).
    int menu() const { return menu_; }

    // Carries out a press or release. A preset press fills the file (fileBuf [512]) with its kind and save
    // information. Returns 1 when the key labels must be redrawn.
    int doKey(int source, int key, bool released, std::int32_t* fileType, char* fileBuf, std::uint8_t* saveInfo,
              std::int32_t* saveInfoLength);
    int keyOfCode(int code) const;

    void cut(int key);
    void paste(int key);
    bool pasteAvailable() const { return cutValid_; }

    const std::string& lyrics() const { return lyrics_; }

    // Reads the live MIDI input: chords go to the arranger, live-control notes wait for takeNote.
    void pollInput();
    bool takeNote(int& note, int& released);

    // The right-hand voice of slot 1..4 of the preset played last.
    void presetVoice(int slot);
    // Plays the preset key after (step 1) or before (-1) the one played last, in key order (main set first), as
    // its press does; the file it names goes to the buffers when they are given.
    int stepPreset(int step, std::int32_t* fileType, char* fileBuf, std::uint8_t* saveInfo,
                   std::int32_t* saveInfoLength);

    void setRecording(bool on);
    bool recording() const { return recording_; }
    // The arranger started or stopped (stop: the played ticks).
    void accompanimentStarted();
    void accompanimentStopped(const std::vector<Event>& played, int numerator, int denominator);

    // Presets that name a style file, in key order (main set first).
    std::vector<std::pair<int, KeyAction*>> presets();

    void reset();

    // The key sets (main set and submenus) with their presets, as the configuration keeps them.
    void encode(config::ByteWriter& w) const;
    // Reads what encode wrote into a set of its own; false (with the reason) when the bytes are damaged.
    struct Sets
    {
        std::vector<KeyAction> main;
        std::map<int, std::vector<KeyAction>> menus;
    };
    static bool decode(config::ByteReader& r, Sets& out, std::string& error);
    // Takes decoded sets; the main set is shown.
    void replace(Sets sets);

  private:
    void sendBytes(const std::string& hex);
    void sendVoice(int voice);
    void playNote(int key, bool released);
    void recogniseChord(const std::set<int>& notes);
    int playPreset(const KeyAction& a, std::int32_t* fileType, char* fileBuf, std::uint8_t* saveInfo,
                   std::int32_t* saveInfoLength);

    std::vector<KeyAction> main_;
    std::map<int, std::vector<KeyAction>> menus_;
    int menu_ = -1;
    KeyAction cut_;
    bool cutValid_ = false;
    std::string lyrics_;
    std::set<int> held_;
    std::deque<std::pair<int, int>> notes_;
    bool recording_ = false;
    bool recordingRun_ = false;
    int recordings_ = 0;
    int presetPlayed_ = -1; // index in presets() of the preset played last
    LivePreset lastPreset_;
    bool havePreset_ = false;
};

LiveKeys& liveKeys();

// Chord type (0..33) and root of a set of held notes; false when they make no chord the arranger knows.
bool recogniseChord(const std::set<int>& notes, int& root, int& type, int& bass);
// The chord of one-finger play: the highest key is the root, a major chord; with a black key below it minor,
// with a white key below it a seventh, with both a minor seventh.
bool recogniseSingleFinger(const std::set<int>& notes, int& root, int& type, int& bass);

// Name and description of live function 0..78 ("" outside).
std::string functionName(int id);
std::string functionDescription(int id);
// The label a key of live function 0..78 shows when it is given none: the name, or a short form where the name is
// too wide for a key ("" outside).
std::string functionLabel(int id);

} // namespace tq::style
