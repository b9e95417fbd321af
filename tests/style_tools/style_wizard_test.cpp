// The style wizard window: its rows for a new style and from a template, the field rules, OK building the style
// (also after an error, and for a song without notes), Save Template, and the choice dialog.

#include "core/core_test_support.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "style_tools/StyleWizard.h"
#include "style_tools/StyleWizardHooks.h"
#include "style_tools/TemplateStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace {

// Drives the wizard window through its fields and handlers and checks the style it builds in the
// engine and the template it leaves in GlobalStuff. StyleWizardAction selects how the window fills
// its rows and has to be set before instance() is called. Cells of the channel grid are numbered
// 16 * row + column, both from 0.
class StyleWizardWindowTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
        // GlobalStuff outlives a single test, so the template is replaced with fresh parts here.
        // Of the 17 slots the first 16 get a part, one for each wizard row; the last stays null.
        GlobalStuff::TemplatePart.assign(17, nullptr);
        for (int i = 0; i < 16; ++i)
            GlobalStuff::TemplatePart[static_cast<std::size_t>(i)] = std::make_shared<CTemplatePart>();
        GlobalStuff::CurrentStyleId = 0;
    }

    // Bar 1 empty; bars 2..5 drums on channel 10 and a bass on channel 2.
    static void makeSong()
    {
        // Bars count from 0 here, so the first note lies at tick 1920 and bar 1 of the song stays
        // silent. Drums alternate 36 and 38 on the four beats; the bass plays 36 on the first beat
        // and 43 on the third.
        for (int bar = 1; bar < 5; ++bar)
            for (int beat = 0; beat < 4; ++beat) {
                SmfAddEventNoPointer(0, bar * 1920 + beat * 480, 144 + 9, beat % 2 ? 38 : 36, 100, 0, "");
                if (beat % 2 == 0)
                    SmfAddEventNoPointer(0, bar * 1920 + beat * 480, 144 + 1, beat ? 43 : 36, 100, 0, "");
            }
    }

    // Asks for part names from number 1 upwards until the engine sets the number negative. With 14
    // parts, number 15 comes back negative while n is 14; a style without parts gives 0.
    static int32_t variationCount(int32_t id)
    {
        int32_t n = 0;
        for (;; ++n) {
            // The call writes to the number it is given, so a fresh copy is made from n in each
            // round.
            int32_t p = n + 1;
            char name[32] = {};
            StyleGetPartName(id, &p, name);
            if (p < 0) return n;
        }
    }
};

TEST_F(StyleWizardWindowTest, NewStyleRowsTakeTheEngineProposal)
{
    makeSong();
    GlobalStuff::StyleWizardAction = 1;
    StyleWizard& w = StyleWizard::instance();
    struct Row
    {
        int row;
        const char* from;
        const char* vel;
        int effect;
        const char* repeat;
        bool repeatShown;
    };
    // The proposal starts at bar 2 because bar 1 has no notes. Row 4 has an effect but no repeat
    // field, and row 14 gets no bars at all, so its bar and repeat texts are empty.
    const Row rows[] = {{0, "2", "85", 0, "3", true},  {3, "2", "150", 0, "3", true},  {4, "2", "85", 1, "", false},
                        {9, "2", "100", 3, "3", true}, {13, "2", "120", 2, "3", true}, {14, "", "100", 0, "", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(w.txtBarFrom(r.row)->Text(), r.from);
        EXPECT_EQ(w.txtVelocity(r.row)->Text(), r.vel);
        EXPECT_EQ(w.popEffect(r.row)->ListIndex(), r.effect);
        EXPECT_EQ(w.txtRepeat(r.row)->Text(), r.repeat);
        EXPECT_EQ(w.txtRepeat(r.row)->Visible(), r.repeatShown);
    }
    EXPECT_EQ(w.lblPart(15)->Text(), "Fill In BA");
    // Cell 16 * 2 + 9 = 41 is row 2, song channel 10, and keeps the drums on 10. Its neighbour for
    // song channel 2 proposes 11 for the bass. Row 14 has no bars, so its cell stays blank.
    EXPECT_EQ(w.txtChannel(16 * 2 + 9)->Text(), "10");
    EXPECT_EQ(w.txtChannel(16 * 2 + 1)->Text(), "11");
    EXPECT_EQ(w.txtChannel(16 * 14 + 9)->Text(), "");
    // Cell 255 is row 15, column 15, the last of the grid. With a step of 22 pixels it lies at 194
    // + 330 = 524 across and 32 + 330 = 362 down.
    EXPECT_EQ(w.txtChannel(255)->Left(), 194 + 22 * 15);
    EXPECT_EQ(w.txtChannel(255)->Top(), 32 + 22 * 15);
}

TEST_F(StyleWizardWindowTest, FieldRulesRangeCheckLengthVelocityRepeatsAndChannels)
{
    makeSong();
    GlobalStuff::StyleWizardAction = 1;
    StyleWizard& w = StyleWizard::instance();
    struct Case
    {
        const char* field;
        const char* typed;
        const char* after;
    };
    // Velocity is limited to 1..200 and an empty one becomes 1, yet -5 and 3.5 stay as typed.
    // Repeats are limited to 0..200 and may stay empty. A length above 16 becomes 16, and 0
    // empties the field.
    const Case cases[] = {{"vel", "", "1"},      {"vel", "0", "1"},  {"vel", "250", "200"}, {"vel", "-5", "-5"},
                          {"vel", "3.5", "3.5"}, {"rep", "-1", "0"}, {"rep", "300", "200"}, {"rep", "", ""},
                          {"len", "40", "16"},   {"len", "0", ""},   {"len", "4", "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const std::string f = c.field;
        plat::EditField* e = f == "vel" ? w.txtVelocity(1) : f == "rep" ? w.txtRepeat(1) : w.txtBarlength(1);
        // A length of 0 also clears the first bar, so it is set again for each case.
        w.txtBarFrom(1)->Text("2");
        // Setting the text does not stand for leaving the field; the rule is applied by the
        // LostFocus handler called next.
        e->Text(c.typed);
        if (f == "vel")
            w.txtVelocity_LostFocus(1);
        else if (f == "rep")
            w.txtRepeat_LostFocus(1);
        else
            w.txtBarlength_LostFocus(1);
        EXPECT_EQ(e->Text(), c.after);
        if (f == "len") {
            EXPECT_EQ(w.txtBarFrom(1)->Text(), std::string(c.after).empty() ? "" : "2");
        }
    }
    // A channel outside 1..16 empties the cell; a valid one goes to the column's filled cells; "x" clears the column.
    w.txtBarlength(1)->Text("1");
    w.txtChannel(16 * 0 + 1)->Text("17");
    w.txtChannel_LostFocus(1);
    EXPECT_EQ(w.txtChannel(1)->Text(), "");
    // Typed in row 0, the 12 must also appear in row 5 of the same column, but not in row 14,
    // whose cell was blank.
    w.txtChannel(16 * 0 + 1)->Text("12");
    w.txtChannel_LostFocus(1);
    EXPECT_EQ(w.txtChannel(16 * 5 + 1)->Text(), "12");
    EXPECT_EQ(w.txtChannel(16 * 14 + 1)->Text(), "");
    // An "x" in row 3 empties the drum column in all 16 rows, not just from that row down.
    w.txtChannel(16 * 3 + 9)->Text("x");
    w.txtChannel_LostFocus(16 * 3 + 9);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(w.txtChannel(16 * r + 9)->Text(), "");
}

TEST_F(StyleWizardWindowTest, OkBuildsTheStyleOnceAndKeepsTheTemplate)
{
    makeSong();
    GlobalStuff::StyleWizardAction = 1;
    StyleWizard& w = StyleWizard::instance();
    w.txtRepeat(0)->Text("1");
    w.btnOK_Action();
    EXPECT_TRUE(w.isClosed());
    // Of the 16 rows 14 become variations; row 14, which has no bars, is among those left out.
    EXPECT_EQ(variationCount(GlobalStuff::CurrentStyleId), 14);
    int32_t part = 1, offset = 0, length = 0;
    StyleGetPartBars(GlobalStuff::CurrentStyleId, &part, &offset, &length);
    EXPECT_EQ(length, 2); // Main A: one bar and one repeat
    EXPECT_EQ(GlobalStuff::TemplatePart[0]->From, 2);
    EXPECT_EQ(GlobalStuff::TemplatePart[4]->Effect, 1);
    // Row 4 shows no repeat text, and the empty text is stored as 0.
    EXPECT_EQ(GlobalStuff::TemplatePart[4]->Repeats, 0);
    EXPECT_FALSE(GlobalStuff::OpenedStyleFile.has_value());

    // The template in memory fills the next opening; OK again builds the same style, each row once.
    GlobalStuff::StyleWizardAction = 3;
    StyleWizard& again = StyleWizard::instance();
    // The 1 typed before the first OK comes back, not the 3 that the engine proposes for this row.
    EXPECT_EQ(again.txtRepeat(0)->Text(), "1");
    EXPECT_EQ(again.txtRepeat(14)->Text(), "");
    again.btnOK_Action();
    // Still 14 and not 28: the second build does not add its parts to those of the first.
    EXPECT_EQ(variationCount(GlobalStuff::CurrentStyleId), 14);
}

TEST_F(StyleWizardWindowTest, AnEmptySongBuildsNothingAndOpensNoFileDialogInTheWizard)
{
    GlobalStuff::StyleWizardAction = 1;
    StyleWizard& w = StyleWizard::instance();
    // Row 0 is filled by hand so that OK has a bar to build, although the song holds no notes.
    w.txtBarFrom(0)->Text("1");
    w.txtBarlength(0)->Text("1");
    // An arbitrary id that must survive the failed build.
    GlobalStuff::CurrentStyleId = 7;
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("OK");
    w.btnOK_Action();
    // One message and no file dialog from inside the wizard.
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, plat::DialogKind::Message);
    EXPECT_NE(shown[0].text.find("no notes"), std::string::npos);
    EXPECT_FALSE(w.isClosed());
    // After the failure the window stays open with OK enabled, so the user can correct the rows
    // and try again.
    EXPECT_TRUE(w.btnOK.Enabled());
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 7);
    // The failed OK left the shared window open, so the test closes it itself.
    w.Close();
}

TEST_F(StyleWizardWindowTest, SaveTemplateWritesTheFileWithTheTemplateExtension)
{
    makeSong();
    QTemporaryDir dir;
    const std::string song = dir.path().toStdString() + "/song.mid";
    {
        // The file may be empty, since the notes are already in the engine and the template
        // records just the song's path.
        QFile f(QString::fromStdString(song));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(song);
    GlobalStuff::StyleWizardAction = 1;
    StyleWizard& w = StyleWizard::instance();
    const std::string path = dir.path().toStdString() + "/mine.tmp";
    // The answer is queued before the handler runs, because the dialog is asked for inside the
    // call.
    plat::DialogScript::expectSaveFile(path);
    w.btnSave_Action();
    EXPECT_FALSE(w.isClosed());
    EXPECT_EQ(w.savedTemplatePath, path);
    // 706 bytes are a 2-byte path length plus 16 records of 44 bytes; the path's own bytes come on
    // top.
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), qint64(706 + song.size()));
    // A value outside 16 bits: refused with a message, the file stays.
    w.txtRepeat(0)->Text("70000");
    plat::DialogScript::expectSaveFile(path);
    plat::DialogScript::expectMessage("OK");
    w.btnSave_Action();
    // Changed in memory so that the 3 found after reading can only come from the file saved first.
    GlobalStuff::TemplatePart[0]->Repeats = 0;
    std::string error;
    ASSERT_TRUE(zel::tmpl::readTemplateFile(path, error)) << error;
    EXPECT_EQ(GlobalStuff::TemplatePart[0]->Repeats, 3);
    EXPECT_EQ(GlobalStuff::TemplateMidiFile, song);

    // A name typed without an extension gets ".tmp", so that Load Template offers it.
    struct Case
    {
        const char* typed;
        const char* written;
    };
    // Replaces the 70000, which would make the following saves fail as well.
    w.txtRepeat(0)->Text("2");
    // A dot in the name is not enough: "two.parts" still gets ".tmp" added, while "kept.tmp" is
    // left alone.
    for (const Case& c :
         {Case{"plain", "plain.tmp"}, Case{"two.parts", "two.parts.tmp"}, Case{"kept.tmp", "kept.tmp"}}) {
        const std::string typed = dir.path().toStdString() + "/" + c.typed;
        const std::string written = dir.path().toStdString() + "/" + c.written;
        plat::DialogScript::expectSaveFile(typed);
        w.btnSave_Action();
        EXPECT_EQ(w.savedTemplatePath, written) << c.typed;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(written))) << c.typed;
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(typed))) << c.typed;
        }
    }
    w.Close();
}

TEST_F(StyleWizardWindowTest, ChoiceDialogOffersTheTemplateOnlyWhenOneIsInMemory)
{
    zel::registerStyleTools();
    ASSERT_TRUE(zel::styleWizardHooks().choose);
    StyleWizardChoice& d = StyleWizardChoice::instance();
    EXPECT_FALSE(d.optContinue.Enabled());
    EXPECT_TRUE(d.optMidiFile.Value());
    d.optTemplate.Value(true);
    d.btnOK.Action();
    EXPECT_EQ(GlobalStuff::StyleWizardAction, 2);
    // A song path in the template memory is enough for the dialog to count a template as present
    // and to preselect going on with it.
    GlobalStuff::TemplateMidiFile = "/a.mid";
    StyleWizardChoice& again = StyleWizardChoice::instance();
    EXPECT_TRUE(again.optContinue.Value());
    again.btnCancel.Action();
    // Cancel leaves 0, not the 2 chosen by the OK before.
    EXPECT_EQ(GlobalStuff::StyleWizardAction, 0);
}

} // namespace
