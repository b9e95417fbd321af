#include "platform/Printer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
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

Printer::Printer(std::unique_ptr<QPrinter> printer, std::unique_ptr<QPainter> painter, int width, int height)
    : Graphics(painter.get(), width, height), printer_(std::move(printer)), jobPainter_(std::move(painter))
{
}

Printer::~Printer()
{
    finish();
}

std::unique_ptr<Printer> Printer::start(std::unique_ptr<QPrinter> printer, int firstPage, int lastPage, int copies)
{
    // The program prints the page range and the copies itself; the printer gets one copy of every sheet.
    printer->setCopyCount(1);
    printer->setPrintRange(QPrinter::AllPages);
    printer->setFromTo(0, 0);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        qWarning("Printer: cannot start the print job (%s)", qUtf8Printable(printer->outputFileName()));
        return nullptr;
    }
    const double scale = printer->resolution() / 72.0;
    painter->scale(scale, scale);
    const int width = int(printer->width() / scale);
    const int height = int(printer->height() / scale);
    std::unique_ptr<Printer> job(new Printer(std::move(printer), std::move(painter), width, height));
    job->firstPage_ = std::max(1, firstPage);
    job->lastPage_ = std::max(0, lastPage);
    job->copies_ = std::max(1, copies);
    return job;
}

std::unique_ptr<Printer> Printer::toPdf(const std::string& path, int firstPage, int lastPage, int copies)
{
    if (path.empty()) {
        qWarning("Printer: no PDF file given");
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    return start(std::move(printer), firstPage, lastPage, copies);
}

void Printer::NextPage()
{
    if (!finished_) ++pendingPages_;
}

void Printer::beforeDraw()
{
    if (finished_) return;
    for (; pendingPages_ > 0; --pendingPages_)
        printer_->newPage();
}

bool Printer::finish()
{
    if (finished_) return true;
    finished_ = true;
    pendingPages_ = 0;
    const bool ok = jobPainter_->end();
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

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get());
    dialog.setMinMax(1, 99999);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    int first = 1, last = 0;
    if (printer->printRange() == QPrinter::PageRange) {
        first = printer->fromPage();
        last = printer->toPage();
    }
    const int copies = printer->copyCount();
    return Printer::start(std::move(printer), first, last, copies);
}

} // namespace plat
