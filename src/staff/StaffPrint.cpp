// File > Print Staff: the staff from bar 1, page by page, through the print dialog.

#include "staff/SeqStaff.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "platform/Printer.h"
#include "platform/Thread.h"

#include <memory>

namespace zel::staff {

std::string printTitle(const std::string& fileName)
{
    if (fileName.empty()) return "Untitled";
    // Only the extension goes: the dots inside a name stay.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

bool printStaff()
{
    const bool ok = zel::guard("App.FilePrint", [] {
        std::unique_ptr<plat::Printer> g = plat::OpenPrinterDialog();
        if (!g) return;
        // The playback display draws on the screen staff from the engine's layout: stop it before the pages
        // take that layout over.
        GlobalStuff::StopPlayingAndWait();
        SeqStaff& w = SeqStaff::instance();
        Staff& st = w.Staff;
        const int32_t first = g->FirstPage();
        const int32_t last = g->LastPage() == 0 ? 99999 : g->LastPage();
        const int32_t copies = g->Copies();
        const std::string title =
            printTitle(GlobalStuff::OpenedMidiFile ? GlobalStuff::OpenedMidiFile->Name() : std::string());
        auto inRange = [&](int32_t page) { return first <= page && page <= last; };
        auto drawNumber = [&](int32_t page) {
            g->TextSize(int32_t(3.0 * st.StaffLineHeight / 2));
            g->DrawString(std::to_string(page), int32_t(g->Width() / 2.0), g->Height() - 12, 0, false);
        };
        for (int32_t copy = 1; copy <= copies; ++copy) {
            int32_t firstBar = 1, page = 0;
            while (firstBar >= 0) {
                int32_t firstRow = 0;
                const int32_t savedBar = firstBar;
                ++page;
                st.BottomMargin = 30;
                if (page == 1) {
                    st.TopMargin = 50;
                } else {
                    st.TopMargin = 30;
                    if (inRange(page - 1)) g->NextPage();
                }
                st.LeftMargin = 50;
                st.RightMargin = 10;
                st.PaintStaff(*g, 1, firstRow, firstBar, inRange(page));
                if (inRange(page)) {
                    if (page == 1) {
                        g->TextSize(2 * st.StaffLineHeight);
                        g->DrawString(title, int32_t(g->Width() / 2.0 - g->StringWidth(title) / 2.0), 30, 0, false);
                    }
                    drawNumber(page);
                }
                while (firstRow >= 0) {
                    const int32_t rowBefore = firstRow;
                    firstBar = savedBar;
                    if (inRange(page)) g->NextPage();
                    st.TopMargin = 30;
                    st.PaintStaff(*g, 1, firstRow, firstBar, inRange(page));
                    if (inRange(page)) drawNumber(page);
                    plat::Thread::YieldToNext();
                    // A layout that does not go on ends the job rather than printing the same sheet for ever.
                    if (firstRow >= 0 && firstRow <= rowBefore) {
                        GlobalStuff::LogLine(1, "App.FilePrint: the staff layout did not advance; printing ends");
                        return;
                    }
                }
                plat::Thread::YieldToNext();
                if (firstBar >= 0 && firstBar <= savedBar) {
                    GlobalStuff::LogLine(1, "App.FilePrint: the staff layout did not advance; printing ends");
                    return;
                }
            }
            g->NextPage();
            plat::Thread::YieldToNext();
        }
    });
    // The screen staff gets its own layout back (hit tests and the live display read the engine's last one).
    if (SeqStaff* w = SeqStaff::existing()) {
        w->Staff.TopMargin = w->Staff.BottomMargin = w->Staff.LeftMargin = w->Staff.RightMargin = 0;
        if (GlobalStuff::OpenWindowStaff) w->Staff.Refresh(true);
    }
    return ok;
}

} // namespace zel::staff
