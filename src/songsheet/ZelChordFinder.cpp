// The chord finder of the unstructured mode: chord names, the sheet read word by word, and the next chord of a
// chord-name line handed to the live arranger (or sounded without rhythm).

#include "songsheet/Zel.h"

#include "core/EnginePlayer.h"
#include "core/ProgramThread.h"
#include "engine/tqseq.h"
#include "platform/Thread.h"
#include "playback/NotHeard.h"
#include "songsheet/CZelPlayUnstructured.h"
#include "songsheet/ScanYield.h"
#include "songsheet/SheetChordFinder.h"
#include "songsheet/SheetText.h"
#include "songsheet/SheetTranspose.h"

// The scan position travels as a copy: NextChordWord and NextChord take it here, let the finder
// advance it and store it back through the overload below. The values are positional, so their
// order has to match ChordScan's members.
zel::sheet::ChordScan Zel::chordScan() const
{
    return {textPos, textLen, textLineStart, textChordLine};
}

void Zel::chordScan(const zel::sheet::ChordScan& scan)
{
    textPos = scan.textPos;
    textLen = scan.textLen;
    textLineStart = scan.textLineStart;
    textChordLine = scan.textChordLine;
}

bool Zel::NextChordCheck(const std::string& word)
{
    return zel::sheet::isChordName(word);
}

std::string Zel::NextChordWord()
{
    zel::sheet::ChordScan scan = chordScan();
    const std::u32string word =
        zel::sheet::nextChordWord(zel::sheet::toChars(txtSong.Text()), scan, zel::sheet::scanYield);
    chordScan(scan);
    return zel::sheet::toUtf8(word);
}

std::string Zel::NextChord()
{
    zel::sheet::ChordScan scan = chordScan();
    const std::string word =
        zel::sheet::toUtf8(zel::sheet::nextChordName(zel::sheet::toChars(txtSong.Text()), scan, zel::sheet::scanYield));
    chordScan(scan);
    // With bNoStart set the scan position has already moved on, but no chord is sounded and no
    // playing starts.
    if (bNoStart) return word;

    if (chkAutoStart.Value() || zel::player::isPlaying() == 1) {
        int32_t note = -1, type = 0, bass = -1;
        ChordTextToNumbers(word.c_str(), &note, &type, &bass);
        // A note still at -1 means the word gave no chord, so it is returned without reaching the
        // arranger.
        if (note < 0) return word;
        // Read before LiveSetChord, since that call can start the playing; only a change from 0 to
        // 1 runs the follower and turns the button to "Stop". Later chords of the same run skip
        // that part.
        const int32_t wasPlaying = zel::player::isPlaying();
        if (wasPlaying == 0) {
            prevBar = 0;
            prevBeat = 0;
        }
        LiveSetChord(note, type, bass);
        if (wasPlaying == 0 && zel::player::isPlaying() == 1) {
            if (auto& play = zel::programThread<CZelPlayUnstructured>();
                play && play->State() == plat::Thread::NotRunning)
                play->Run();
            btnPlay.Caption("Stop");
            zel::playback::tellOnceWhenNotHeard();
        }
        if (chkInsertTiming.Value()) InsertTiming();
    } else {
        // The label still holds the previous chord, which MidiPortPlayChord takes as its second
        // argument, so it has to be read before the new word replaces it.
        const std::string current = lblChord.Text();
        MidiPortPlayChord(word.c_str(), current.c_str());
        lblChord.Text(word);
    }
    return word;
}
