// Builds a karaoke MIDI file (melody, lyrics, chords and an accompaniment made from the chords) from a song
// source (the format: SongSource.h).
//
// Usage: make_karaoke <song source> <output .mid>

#include "SongArranger.h"
#include "SongSource.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_karaoke <song source> <output .mid>\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error("cannot be read");
        std::ostringstream text;
        text << in.rdbuf();
        const songtool::Song song = songtool::parseSong(text.str());
        if (!song.parts.empty()) throw std::runtime_error("a medley is made by make_midi_files");
        const std::vector<std::uint8_t> bytes = songtool::midiFileBytes(song);
        songtool::saveFile(argv[2], bytes.data(), bytes.size());
        std::printf("make_karaoke: %s, %zu notes, %zu syllables, %zu chords\n", argv[2], song.notes.size(),
                    song.lyrics.size(), song.chords.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_karaoke: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
