#pragma once

#include <cstdint>
#include <string>

// One karaoke item: a syllable, word, text line or chord at one time of the song.
class CKaraokeText
{
  public:
    std::string Text;     // lyric or text without its marks; "" for a chord or line-break item
    int32_t Top = 0;      // top of the item's line in text coordinates (a multiple of the line height)
    int32_t Left = 0;     // left edge, left-to-right coordinates even when drawn right to left
    int32_t Width = 0;    // the wider of text and chord name, in pixels
    int32_t Height = 0;   // the line height when the item was made
    int32_t Ticks = 0;    // song position
    int32_t LineFeed = 0; // line breaks after this item
    int32_t ChordEventId = 0;
    std::string Chord; // chord name with one trailing blank; "" for none
    int32_t TextEventId = 0;
    int32_t Type = 0;      // 5 lyric, 1 text, 0 chord only
    bool NewVerse = false; // the verse ends with this item
    bool OnScreen = false; // the last paint drew it
};
