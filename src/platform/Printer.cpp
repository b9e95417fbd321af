/*
 * Runs a print job made by the print module and offers its painter as a drawing surface. Jobs
 * start from a PDF path or from the dialog, and both ways go through start, which bounds the page
 * range and copies. Sheet breaks are only counted until something is drawn, and the job is ended
 * once, by finish or at the latest by the destructor.
 */
#include "platform/Printer.h"

#include "platform/PlatformModules.h"

#include <QGuiApplication>
#include <QtDebug>

#include <stdexcept>

namespace plat {

namespace {

Printer::DialogAnswer& dialogAnswer()
{
    static Printer::DialogAnswer answer;
    return answer;
}

} // namespace

void Printer::setDialogAnswer(DialogAnswer answer)
{
    dialogAnswer() = std::move(answer);
}

// The base is initialised before job_, so the parameter still owns the job when its painter and
// size are read.
Printer::Printer(std::unique_ptr<modules::PrintJob> job)
    : Graphics(job->painter(), job->width(), job->height()), job_(std::move(job))
{
}

Printer::~Printer()
{
    finish();
}

std::unique_ptr<Printer> Printer::start(std::unique_ptr<modules::PrintJob> job, int firstPage, int lastPage, int copies)
{
    if (!job) return nullptr;
    std::unique_ptr<Printer> printer(new Printer(std::move(job)));
    // First page 0 becomes 1, last page -1 becomes 0 (all pages) and 0 copies become 1.
    printer->firstPage_ = std::max(1, firstPage);
    printer->lastPage_ = std::max(0, lastPage);
    printer->copies_ = std::max(1, copies);
    return printer;
}

std::unique_ptr<Printer> Printer::toPdf(const std::string& path, int firstPage, int lastPage, int copies)
{
    if (path.empty()) {
        qWarning("Printer: no PDF file given");
        return nullptr;
    }
    modules::PrintSystem* printing = modules::printSystem();
    if (!printing) return nullptr;
    return start(printing->toPdf(path), firstPage, lastPage, copies);
}

void Printer::NextPage()
{
    if (!finished_) ++pendingPages_;
}

void Printer::beforeDraw()
{
    if (finished_) return;
    // Two NextPage calls before a drawing give two new sheets, the first of them blank.
    for (; pendingPages_ > 0; --pendingPages_)
        job_->newPage();
}

bool Printer::finish()
{
    if (finished_) return true;
    // From here on NextPage and beforeDraw leave the job alone, and the destructor's finish does
    // not end it again.
    finished_ = true;
    pendingPages_ = 0;
    const bool ok = job_->end();
    if (!ok) qWarning("Printer: the print job could not be completed");
    return ok;
}

std::unique_ptr<Printer> OpenPrinterDialog()
{
    if (const Printer::DialogAnswer& answer = dialogAnswer()) {
        const Printer::Choice choice = answer();
        if (!choice.accepted) return nullptr;
        return Printer::toPdf(choice.pdfPath, choice.firstPage, choice.lastPage, choice.copies);
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw std::logic_error("print dialog opened with no answer set (Printer::setDialogAnswer)");

    modules::PrintSystem* printing = modules::printSystem();
    if (!printing) return nullptr;
    modules::PrintDialogResult chosen = printing->dialog();
    return Printer::start(std::move(chosen.job), chosen.firstPage, chosen.lastPage, chosen.copies);
}

} // namespace plat
