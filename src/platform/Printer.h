#pragma once

#include "platform/Graphics.h"

#include <functional>
#include <memory>
#include <string>

namespace plat {

namespace modules {
class PrintJob;
}

// A print job and the drawing surface of its current sheet. Coordinates are points (1/72 inch) from the
// top-left corner of the sheet's printable area; Width and Height are that area's size.
// The job is completed when the object is destroyed (or by finish()).
class Printer : public Graphics
{
  public:
    // What the print dialog answered.
    struct Choice
    {
        bool accepted = true; // false: the user cancelled
        std::string pdfPath;  // output file (answers given from code print into a PDF file)
        int firstPage = 1;
        int lastPage = 0; // 0: all pages
        int copies = 1;
    };
    using DialogAnswer = std::function<Choice()>;

    // While set, the print dialog is not shown: each OpenPrinterDialog takes its answer from this
    // function (tests, unattended runs). An empty function shows the dialog again.
    static void setDialogAnswer(DialogAnswer answer);

    // A job printing straight into a PDF file, no dialog; null when the file cannot be written.
    static std::unique_ptr<Printer> toPdf(const std::string& path, int firstPage = 1, int lastPage = 0, int copies = 1);

    ~Printer() override;

    // The page range and number of copies asked for in the dialog; LastPage 0 means all pages.
    int FirstPage() const { return firstPage_; }
    int LastPage() const { return lastPage_; }
    int Copies() const { return copies_; }

    // Ends the current sheet: what is drawn next goes on a new sheet. A sheet break with nothing drawn
    // after it produces no empty sheet at the end of the job.
    void NextPage();

    // Completes the job now; false when the output could not be written. Drawing afterwards does nothing.
    bool finish();

  protected:
    void beforeDraw() override;

  private:
    friend std::unique_ptr<Printer> OpenPrinterDialog();
    static std::unique_ptr<Printer> start(std::unique_ptr<modules::PrintJob> job, int firstPage, int lastPage,
                                          int copies);
    explicit Printer(std::unique_ptr<modules::PrintJob> job);

    std::unique_ptr<modules::PrintJob> job_; // the print module's printer and painter
    int firstPage_ = 1, lastPage_ = 0, copies_ = 1;
    int pendingPages_ = 0;
    bool finished_ = false;
};

// Shows the platform's print dialog (or takes the answer set with Printer::setDialogAnswer) and starts a
// print job on the chosen printer; null when the user cancels or the job cannot start.
// With no answer set and no display (the offscreen platform) it throws std::logic_error instead of blocking.
std::unique_ptr<Printer> OpenPrinterDialog();

} // namespace plat
