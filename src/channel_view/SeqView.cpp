#include "channel_view/SeqView.h"

#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"

void SeqView::Event_Paint(plat::Graphics& g)
{
    if (painting_) {
        GlobalStuff::LogLine(1, "Dubbele Paint in Seqview");
        return;
    }
    painting_ = true;
    zel::ScopeExit done([this] { painting_ = false; });
    Guard lock(*this);
    CCanvasWithLock::Event_Paint(g);
}
