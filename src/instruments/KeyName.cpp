/*
 * Makes short display names for computer keys, MIDI notes and drum keys. The first two ask the
 * engine or the keyboard and adjust the answer, while drum sounds come from a fixed table; note
 * and drum numbers outside 0 to 127 give an empty text.
 */
#include "instruments/KeyName.h"

#include "core/Errors.h"
#include "engine/tqseq.h"
#include "platform/Keyboard.h"

#include <cctype>

namespace GlobalStuff {

std::string KeyName(int32_t position)
{
    std::string name;
    zel::guard("Global.KeyName", [&] {
        const int32_t code = GetKeyCode(position);
        // These two codes are settled before the keyboard is asked, and the return leaves only the
        // guarded lambda.
        if (code == 50) {
            name = "`";
            return;
        }
        if (code == 39) {
            name = "'";
            return;
        }
        name = plat::Keyboard::KeyName(code);
        // Only one-byte names are upper-cased, so names such as "PageDn" and multi-byte characters
        // stay intact.
        if (name == "PageDown")
            name = "PageDn";
        else if (name.size() == 1)
            name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    });
    return name;
}

std::string NoteName(int32_t n)
{
    if (n < 0 || n > 127) return {};
    char buffer[10] = {};
    GetNoteName(n, buffer);
    // Forces an end within the buffer, so at most nine characters are returned.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

std::string PercussionName(int32_t key)
{
    // Keys 27 to 87.
    // clang-format off
    static const char* const kDrumSounds[] = {
        "High Q", "Slap", "Scratch Push", "Scratch Pull", "Sticks", "Square Click", "Metronome Click",
        "Metronome Bell", "Bass Drum 2", "Bass Drum 1", "Side Stick/Rimshot", "Snare Drum 1", "Hand Clap",
        "Snare Drum 2", "Low Tom 2", "Closed Hi-hat", "Low Tom 1", "Pedal Hi-hat", "Mid Tom 2", "Open Hi-hat",
        "Mid Tom 1", "High Tom 2", "Crash Cymbal 1", "High Tom 1", "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell",
        "Tambourine", "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibra Slap", "Ride Cymbal 2", "High Bongo",
        "Low Bongo", "Mute High Conga", "Open High Conga", "Low Conga", "High Timbale", "Low Timbale", "High Agogo",
        "Low Agogo", "Cabasa", "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves",
        "High Wood Block", "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle", "Shaker",
        "Jingle Bell", "Belltree", "Castanets", "Mute Surdo", "Open Surdo"
    };
    // clang-format on
    if (key < 0 || key > 127) return {};
    std::string name = std::to_string(key) + " ";
    // The table's 61 entries start at key 27: key 36 reads entry 9, "Bass Drum 1".
    if (key >= 27 && key <= 87) name += kDrumSounds[key - 27];
    return name;
}

} // namespace GlobalStuff
