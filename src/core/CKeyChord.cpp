/*
 * Fills the shared chord-key table with new objects, so calling it again drops the notes and
 * pressed states held before.
 */
#include "core/CKeyChord.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"

#include <memory>

namespace GlobalStuff {

void InitKeyChords()
{
    zel::guard("Global.InitKeyChords", [] {
        // Indexes 18 and 19 get -1, the value a new chord already has.
        static const int32_t codes[20] = {122, 120, 99,  118, 96,  97,  98,  100, 101, 109,
                                          103, 111, 114, 117, 115, 119, 116, 121, -1,  -1};
        for (int i = 0; i < 20; ++i) {
            auto chord = std::make_shared<CKeyChord>();
            chord->KeyCode = codes[i];
            KeyChord.at(i) = chord;
        }
    });
}

} // namespace GlobalStuff
