/*
 * Checks print jobs by writing them to PDF files in a temporary folder and counting the pages in
 * the raw bytes. A job comes from Printer::toPdf or from the printer dialog, which a static
 * callback answers in place of a person. NextPage() asks for a page break that takes effect once
 * something is drawn after it. finish() or the destruction of the job completes the file, so the
 * page counts are taken after one of them.
 */
#include "platform/Picture.h"
#include "platform/Printer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using plat::Printer;

namespace {

// Sheets in a PDF file: page objects, not the page tree.
int pdfPageCount(const QString& path)
{
    QFile f(path);
    // -1 keeps an unreadable file apart from one in which no page was found.
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    int count = 0;
    // The search text is 11 characters long, so the character at at + 11 tells /Page from /Pages.
    // This relies on the page objects standing uncompressed in the file.
    for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1))
        if (data.mid(at + 11, 1) != "s") ++count;
    return count;
}

bool isPdf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

class PrinterTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The answers capture locals of a test by reference, so none may stay installed after its
    // test.
    void TearDown() override { Printer::setDialogAnswer(nullptr); }
    QString file(const char* name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(PrinterTest, PrintsPagesIntoAPdf)
{
    const QString path = file("three.pdf");
    {
        auto job = Printer::toPdf(path.toStdString());
        ASSERT_NE(job, nullptr);
        for (int page = 1; page <= 3; ++page) {
            job->TextSize(12);
            job->DrawString("Page " + std::to_string(page), 100, 100);
            job->DrawLine(10, 10, 200, 10);
            job->NextPage(); // also after the last page
        }
    } // the job completes when let go
    EXPECT_TRUE(isPdf(path));
    // Three breaks and still three pages: nothing is drawn after the last break, so it adds no
    // sheet.
    EXPECT_EQ(pdfPageCount(path), 3);
}

TEST_F(PrinterTest, PageSizeIsInPoints)
{
    auto job = Printer::toPdf(file("size.pdf").toStdString());
    ASSERT_NE(job, nullptr);
    // A4 or Letter, less the printable margins.
    EXPECT_GT(job->Width(), 450);
    // In points, A4 is 595 x 842 and Letter 612 x 792; the upper limits take the larger width and
    // the larger height.
    EXPECT_LE(job->Width(), 612);
    EXPECT_GT(job->Height(), 650);
    EXPECT_LE(job->Height(), 842);
    // Text measures the same as on a screen surface of the same font and size.
    plat::Picture screen(10, 10);
    job->TextSize(20);
    screen.Graphics().TextSize(20);
    EXPECT_NEAR(job->StringWidth("Staff title"), screen.Graphics().StringWidth("Staff title"), 1.0);
    EXPECT_TRUE(job->finish());
}

TEST_F(PrinterTest, EmptySheetsOnlyBetweenDrawnOnes)
{
    const QString path = file("gap.pdf");
    auto job = Printer::toPdf(path.toStdString());
    ASSERT_NE(job, nullptr);
    job->FillRect(10, 10, 50, 50);
    job->NextPage();
    job->NextPage(); // a sheet with nothing on it
    job->FillRect(10, 10, 50, 50);
    job->NextPage();
    job->NextPage();
    EXPECT_TRUE(job->finish());
    EXPECT_TRUE(job->finish());  // once is enough; again is harmless
    job->FillRect(0, 0, 10, 10); // after the end: nothing
    // Sheet 1 is drawn, sheet 2 stays empty between the two breaks, and sheet 3 is drawn. The two
    // breaks at the end and the rectangle after finish() add nothing.
    EXPECT_EQ(pdfPageCount(path), 3);
}

TEST_F(PrinterTest, PicturesAndClipsPrint)
{
    const QString path = file("pic.pdf");
    auto job = Printer::toPdf(path.toStdString());
    ASSERT_NE(job, nullptr);
    plat::Picture pic(8, 8);
    pic.Graphics().FillRect(2, 2, 4, 4);
    pic.Transparent(true);
    job->NextPage(); // pending break before anything is drawn: page 2 is the first drawn
    auto clip = job->Clip(50, 50, 100, 100);
    clip->DrawPicture(&pic, 0, 0, 16, 16, 0, 0, 8, 8);
    clip->FillOval(0, 0, 20, 20);
    EXPECT_TRUE(job->finish());
    EXPECT_EQ(pdfPageCount(path), 2);
}

TEST_F(PrinterTest, UnwritableOutputGivesNoJob)
{
    EXPECT_EQ(Printer::toPdf(file("no/such/folder/out.pdf").toStdString()), nullptr);
    EXPECT_EQ(Printer::toPdf(""), nullptr);
}

TEST_F(PrinterTest, DialogAnswerGivesRangeAndCopies)
{
    const QString path = file("answered.pdf");
    int asked = 0;
    Printer::setDialogAnswer([&] {
        ++asked;
        Printer::Choice c;
        c.pdfPath = path.toStdString();
        c.firstPage = 2;
        c.lastPage = 4;
        c.copies = 3;
        return c;
    });
    auto job = plat::OpenPrinterDialog();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(job->FirstPage(), 2);
    EXPECT_EQ(job->LastPage(), 4);
    EXPECT_EQ(job->Copies(), 3);
    job->DrawString("x", 10, 20, 0, false);
    // Letting go of the job completes the file, which is read next.
    job.reset();
    EXPECT_TRUE(isPdf(path));
    // The range and the copies are handed to the caller and do not multiply the output: one string
    // gives one page, despite pages 2 to 4 and 3 copies.
    EXPECT_EQ(pdfPageCount(path), 1);
}

TEST_F(PrinterTest, DialogDefaultsMeanAllPagesOnce)
{
    Printer::setDialogAnswer([&] {
        Printer::Choice c;
        c.pdfPath = file("all.pdf").toStdString();
        return c;
    });
    auto job = plat::OpenPrinterDialog();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->FirstPage(), 1);
    // A last page of 0 means that there is no upper limit, not that the range is empty.
    EXPECT_EQ(job->LastPage(), 0);
    EXPECT_EQ(job->Copies(), 1);
}

TEST_F(PrinterTest, CancelledDialogPrintsNothing)
{
    const QString path = file("cancelled.pdf");
    Printer::setDialogAnswer([&] {
        Printer::Choice c;
        c.accepted = false;
        // A path is given all the same, so the absence of the file shows that accepted = false is
        // enough to stop the job.
        c.pdfPath = path.toStdString();
        return c;
    });
    EXPECT_EQ(plat::OpenPrinterDialog(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(PrinterTest, UnansweredDialogFailsInsteadOfBlocking)
{
    Printer::setDialogAnswer(nullptr);
    // With no answer installed the call throws, so a test that forgets one ends with an error
    // rather than waiting for input.
    EXPECT_THROW(plat::OpenPrinterDialog(), std::logic_error);
}
