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
    const bool compiled = zel::guard("zel.CreateSeq", [this, seq] {
        zel::sheet::SheetCompiler compiler(seq);
        // Inside a cooperative thread (the follower compiling the next song of a list) the other threads get a
        // turn after each line; on the UI thread the compilation runs through.
        if (plat::Thread::Current()) compiler.yield = [] { plat::Thread::YieldToNext(); };
        compiler.Compile(txtSong.Text(), zel::sheet::tempoFromText(txtTempo.Text()), songStyleName);
        selStart = compiler.selStart;
        selLength = compiler.selLength;
        if (!compiler.limitMessage.empty()) {
            GlobalStuff::LogLine(1, "zel.CreateSeq: " + compiler.limitMessage);
            plat::MsgBox(compiler.limitMessage);
        }
    });
    if (!compiled) return;
    GlobalStuff::LoadSequenceStyles(seq);
    AccompCreateSequence(seq);
}
