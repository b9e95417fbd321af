#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "songsheet/SheetCompiler.h"

void Zel::CreateSeq()
{
    const int32_t seq = GlobalStuff::CurrentSeqId;
    // A tempo field without a tempo (empty, or no number above 0) plays the song at its style's tempo.
    const int32_t tempo = zel::sheet::tempoFromText(txtTempo.Text());
    const bool compiled = zel::guard("zel.CreateSeq", [this, seq, tempo] {
        zel::sheet::SheetCompiler compiler(seq);
        // Inside a cooperative thread (the follower compiling the next song of a list) the other threads get a
        // turn after each line; on the UI thread the compilation runs through.
        if (plat::Thread::Current()) compiler.yield = [] { plat::Thread::YieldToNext(); };
        compiler.Compile(txtSong.Text(), tempo, songStyleName);
        selStart = compiler.selStart;
        selLength = compiler.selLength;
        if (!compiler.limitMessage.empty()) {
            GlobalStuff::LogLine(1, "zel.CreateSeq: " + compiler.limitMessage);
            plat::MsgBox(compiler.limitMessage);
        }
    });
    if (!compiled) return;
    const int32_t style = GlobalStuff::LoadSequenceStyles(seq);
    if (tempo <= 0 && style >= 0) SmfSetTempo(seq, SmfGetTempo(style + 100));
    AccompCreateSequence(seq);
}
