// Insert Timing: the bar and beat marks of each chord played live, written into the song sheet.

#include "songsheet/Zel.h"

#include "engine/tqseq.h"
#include "songsheet/ScanYield.h"
#include "songsheet/SheetChordFinder.h"
#include "songsheet/SheetText.h"

void Zel::InsertTiming()
{
    int32_t bar = 0, beat = 0;
    LiveGetBarBeat(&bar, &beat);
    std::u32string text = zel::sheet::toChars(txtSong.Text());
    const std::u32string before = text;
    zel::sheet::insertTimingMarks(text, textPos, textLen, bar, beat, prevBar, prevBeat, zel::sheet::scanYield);
    if (text != before) txtSong.Text(zel::sheet::toUtf8(text));
}
