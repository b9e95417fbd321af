// The platform's print module (libzplatform_print.so): the only code that uses Qt PrintSupport.

#include "platform/PlatformModules.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QtDebug>

namespace plat::modules {

namespace {

// Drawing coordinates are points, 1/72 inch, whatever the printer's resolution. begin() must
// succeed before width(), height() or painter() are of use: until then the size is what the
// constructor got, and start() passes 0, 0.
class QtPrintJob final : public PrintJob
{
  public:
    QtPrintJob(std::unique_ptr<QPrinter> printer, int width, int height)
        : printer_(std::move(printer)), width_(width), height_(height)
    {
    }

    bool begin()
    {
        if (!painter_.begin(printer_.get())) return false;
        // At 600 dpi the scale is 8.33, so a page 4960 device pixels wide reports a width of 595
        // points.
        const double scale = printer_->resolution() / 72.0;
        painter_.scale(scale, scale);
        width_ = int(printer_->width() / scale);
        height_ = int(printer_->height() / scale);
        return true;
    }

    QPainter* painter() override { return &painter_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void newPage() override { printer_->newPage(); }
    bool end() override { return painter_.end(); }

  private:
    // Must stay declared before painter_: members are destroyed in reverse order, and the painter
    // draws on this printer.
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_; // ended before the printer goes
    int width_ = 0, height_ = 0;
};

std::unique_ptr<PrintJob> start(std::unique_ptr<QPrinter> printer)
{
    // The program prints the page range and the copies itself; the printer gets one copy of every sheet.
    printer->setCopyCount(1);
    printer->setPrintRange(QPrinter::AllPages);
    printer->setFromTo(0, 0);
    // Read before the move below, which leaves printer null; the name is needed for the warning.
    const QString file = printer->outputFileName();
    auto job = std::make_unique<QtPrintJob>(std::move(printer), 0, 0);
    if (!job->begin()) {
        qWarning("Printer: cannot start the print job (%s)", qUtf8Printable(file));
        return nullptr;
    }
    return job;
}

class QtPrintSystem final : public PrintSystem
{
  public:
    std::unique_ptr<PrintJob> toPdf(const std::string& path) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(path));
        return start(std::move(printer));
    }

    PrintDialogResult dialog() override
    {
        // A cancelled dialog returns this untouched, with no job in it.
        PrintDialogResult result;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get());
        dialog.setMinMax(1, 99999);
        if (dialog.exec() != QDialog::Accepted) return result;
        // The range and the copies have to be read before start(), which resets both on the
        // printer and takes it over. With 3 copies chosen, result.copies is 3 while the printer is
        // set to 1.
        if (printer->printRange() == QPrinter::PageRange) {
            result.firstPage = printer->fromPage();
            result.lastPage = printer->toPage();
        }
        result.copies = printer->copyCount();
        result.job = start(std::move(printer));
        return result;
    }
};

} // namespace

} // namespace plat::modules

// C linkage and default visibility keep the name plain and exported, so that it can be looked up
// in the library at run time.
extern "C" __attribute__((visibility("default"))) void* zplatPrintSystem()
{
    // Made on the first call and shared by later ones; the caller gets a borrowed pointer and must
    // not delete it.
    static plat::modules::QtPrintSystem system;
    // Converted to the base before it becomes void*, so the receiver must cast back to exactly
    // PrintSystem*.
    return static_cast<plat::modules::PrintSystem*>(&system);
}
