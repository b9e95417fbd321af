// Makes the example songs of an edition's "MIDI files" folder from the song sources (MidiFiles.h).
//
// Usage: make_midi_files <edition 1|3> <output folder> <sources folder>

#include "MidiFiles.h"

#include <iostream>

int main(int argc, char** argv)
{
    return midifiles::run(argc, argv, std::cout, std::cerr);
}
