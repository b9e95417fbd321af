// Style documents: the styles a song refers to with the fallback to the data folder's "Styles" and its
// message, style paths from songs read only when they name style files, refused styles, picking, new style.

#include "documents_test_support.h"
#include "support/TestData.h"

#include "documents/FileTypes.h"

#include <sys/stat.h>

namespace {

using namespace GlobalStuff;

bool slotHoldsStyle(int32_t styleId)
{
    // The variable carries the question in and the answer out: 1 asks for a part, and a negative
    // value afterwards is taken as an empty slot.
    int32_t part = 1;
    char name[32] = {};
    StyleGetPartName(styleId, &part, name);
    return part >= 0;
}

class StyleDocumentsTest : public doctest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        styles_ = data_ + "Styles/";
        // mkpath also succeeds when the folder is already there.
        QDir().mkpath(QString::fromStdString(styles_));
    }

    // Needs the test data, so tests that call this begin with the skip macro.
    void putStyle(const std::string& path)
    {
        doctest::writeFile(path, coretest::readFile(doctest::testdata("styles/LingusFunk.S066.sty")));
    }

    void referTo(const std::string& text, int32_t tick = 0)
    {
        // The reference is a text event with status -3. Event ids start at 100, so a smaller
        // result means it was not added. A failed ASSERT leaves this helper but not the calling
        // test.
        ASSERT_GE(SmfAddEventNoPointer(0, tick, -3, 0, 0, 0, text.c_str()), 100);
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        // File dialogs are recorded in the same list and are left out here, so a test can compare
        // the message texts alone.
        for (const auto& d : plat::DialogScript::shown())
            if (d.kind == plat::DialogKind::Message) out.push_back(d.text);
        return out;
    }

    std::string styles_;
};

TEST_F(StyleDocumentsTest, AMovedStyleIsFoundInTheDataFoldersStylesWithoutAMessage)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    putStyle(styles_ + "Funk.sty");
    // A Unix path, a Windows path with backslashes and a bare name. All three have to come down to
    // Funk.sty, which is then found in the Styles folder.
    for (const std::string ref : {"/gone/away/Funk.sty", "C:\\Styles\\Funk.sty", "Funk.sty"}) {
        SCOPED_TRACE(ref);
        // Empties the song, so that it holds one reference in each round.
        SmfInit(0);
        referTo(ref);
        // Set beforehand, so that false afterwards proves the load cleared it.
        bStyleMissing = true;
        LoadSequenceStyles(0);
        EXPECT_FALSE(bStyleMissing);
        // The first style a song refers to goes into slot 10, the next into slot 11.
        EXPECT_TRUE(slotHoldsStyle(10));
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(StyleDocumentsTest, EveryMissingStyleHasItsMessageAndComingBackClearsTheMark)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    referTo("/gone/One.sty");
    // A second reference at a later tick, which gives the song two styles and fixes the order of
    // the two messages.
    referTo("/gone/Two.sty", 480);
    // One answer is queued for each missing style, as each brings up a box of its own.
    plat::DialogScript::expectMessage("OK");
    plat::DialogScript::expectMessage("OK");
    LoadSequenceStyles(0);
    EXPECT_TRUE(bStyleMissing);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Style /gone/One.sty doesn't exist.", "Style /gone/Two.sty doesn't exist."}));
    // The references still name /gone, so the second load can succeed only through the Styles
    // folder.
    putStyle(styles_ + "One.sty");
    putStyle(styles_ + "Two.sty");
    plat::DialogScript::reset();
    LoadSequenceStyles(0);
    EXPECT_FALSE(bStyleMissing);
    EXPECT_TRUE(slotHoldsStyle(10));
    EXPECT_TRUE(slotHoldsStyle(11));
}

TEST_F(StyleDocumentsTest, APathFromASongIsReadOnlyWhenItNamesAStyleFile)
{
    doctest::writeFile(data_ + "secret.txt", "not a style");
    QDir().mkpath(QString::fromStdString(data_ + "folder.sty"));
    // Opening a pipe for reading waits until something opens it for writing. A loader that tried
    // it would hang here, so the kind of file has to be checked before it is opened.
    ASSERT_EQ(::mkfifo((data_ + "pipe.sty").c_str(), 0600), 0);
    // In turn: a real file with another extension, a folder and a pipe that both end in .sty, a
    // path that is a folder, and an empty name. The extension alone is therefore not enough to
    // accept a path.
    for (const std::string& ref :
         {data_ + "secret.txt", data_ + "folder.sty", data_ + "pipe.sty", std::string(".."), std::string("")}) {
        SCOPED_TRACE(ref);
        SmfInit(0);
        referTo(ref);
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        LoadSequenceStyles(0);
        EXPECT_TRUE(bStyleMissing);
        // A song without a style name says that none is chosen rather than naming an empty one.
        EXPECT_EQ(messages(), std::vector<std::string>{ref.empty() ? "No style is chosen for this song: choose one "
                                                                     "with the Style button."
                                                                   : "Style " + ref + " doesn't exist."});
        EXPECT_FALSE(slotHoldsStyle(10));
    }
}

TEST_F(StyleDocumentsTest, EditionsTwoAndThreeLoadNoSongStyles)
{
    for (int32_t edition : {2, 3}) {
        SCOPED_TRACE(edition);
        startEdition(edition);
        referTo("/gone/One.sty");
        // The mark stays as it was set and no box appears, which together show that the reference
        // was not looked up: a lookup of this path would have brought a message.
        bStyleMissing = true;
        LoadSequenceStyles(0);
        EXPECT_TRUE(bStyleMissing);
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(StyleDocumentsTest, ARefusedStyleIsNeverTheOpenedStyle)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    const std::string good = styles_ + "Good.sty";
    putStyle(good);
    // The scripted choice has to be queued before the call that opens the dialog.
    plat::DialogScript::expectOpenFile(good);
    OpenStyleFile();
    ASSERT_TRUE(OpenedStyleFile.has_value());
    EXPECT_EQ(OpenedStyleFile->AbsolutePath(), good);
    EXPECT_EQ(CurrentStyleId, 0);
    // The start folder for the next dialog follows the chosen file and keeps its closing slash.
    EXPECT_EQ(InitialStyleFolder, styles_);

    const std::string bad = data_ + "Other/Bad.sty";
    doctest::writeFile(bad, "no style in here");
    plat::DialogScript::expectOpenFile(bad);
    plat::DialogScript::expectMessage("OK");
    OpenStyle();
    ASSERT_TRUE(OpenedStyleFile.has_value());
    EXPECT_EQ(OpenedStyleFile->AbsolutePath(), good) << "the refused file did not become the style's file";
    // The id from the good style stays as well, so the id and the opened file still belong
    // together.
    EXPECT_EQ(CurrentStyleId, 0);
    EXPECT_EQ(coretest::readFile(bad), "no style in here");
    const auto shown = plat::DialogScript::shown();
    // Nothing was reset in between, so the list holds the dialog for the good file, the dialog for
    // the bad one and then the message, which is shown[2].
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Select a style file");
    EXPECT_NE(shown[2].text.find(bad + " cannot be loaded"), std::string::npos) << shown[2].text;
    EXPECT_EQ(shown[0].filter, std::vector<std::string>{FileTypes::StyleFiles().filterText()});
}

TEST_F(StyleDocumentsTest, LoadStyleWithoutAFileOrWithAMissingOne)
{
    // An id that neither call may change, since neither of them loads a style.
    int32_t id = 3;
    // No file at all is passed over in silence, while a file that is named but missing gets a
    // message.
    LoadStyle(std::nullopt, id, -1, -1, "");
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    plat::DialogScript::expectMessage("OK");
    LoadStyle(item(styles_ + "missing.sty"), id, -1, -1, "");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(messages(), std::vector<std::string>{"Unable to load style " + styles_ + "missing.sty"});
}

TEST_F(StyleDocumentsTest, TheStylesTempoReachesTheSongOncePerRequest)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    putStyle(styles_ + "Funk.sty");
    const std::string bytes = coretest::readFile(styles_ + "Funk.sty");
    // A tempo to be overwritten by the first load and kept by the second.
    SmfSetTempo(0, 77);
    bUseTempoOfStyleInSong = true;
    int32_t id = 0;
    LoadStyle(item(styles_ + "Funk.sty"), id, -1, -1, "");
    ASSERT_EQ(id, 0);
    // The loaded style's own tempo is read through sequence 100.
    const int32_t styleTempo = SmfGetTempo(100);
    EXPECT_EQ(SmfGetTempo(0), styleTempo);
    // The load clears the request itself. The second load therefore leaves the song at 77,
    // although it reads the same style.
    EXPECT_FALSE(bUseTempoOfStyleInSong);
    SmfSetTempo(0, 77);
    LoadStyle(item(styles_ + "Funk.sty"), id, -1, -1, "");
    EXPECT_EQ(SmfGetTempo(0), 77);
}

TEST_F(StyleDocumentsTest, PickingAndANewStyle)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    InitialStyleFolder = "/start/";
    // A cancelled dialog gives an empty name and no picked style, and the start folder stays where
    // it was.
    plat::DialogScript::expectCancel();
    EXPECT_EQ(PickStyleName(), "");
    EXPECT_FALSE(PickedStyle.has_value());
    EXPECT_EQ(InitialStyleFolder, "/start/");
    putStyle(styles_ + "P.sty");
    plat::DialogScript::expectOpenFile(styles_ + "P.sty");
    EXPECT_EQ(PickStyleName(), styles_ + "P.sty");
    EXPECT_EQ(InitialStyleFolder, styles_);
    EXPECT_EQ(plat::DialogScript::shown().back().title, "Select a Style file");

    // InitStyle remembers the open style file as the previous one, but with none open it must not
    // wipe out what was remembered before.
    PrevStyleFile = item("/prev.sty");
    InitStyle();
    EXPECT_EQ(PrevStyleFile->AbsolutePath(), "/prev.sty") << "no style file was open";
    OpenedStyleFile = item(styles_ + "P.sty");
    // Given a value other than -1, so that the reset to -1 by InitStyle can be seen.
    ClipBoardId = 100;
    InitStyle();
    EXPECT_EQ(PrevStyleFile->AbsolutePath(), styles_ + "P.sty");
    EXPECT_FALSE(OpenedStyleFile.has_value());
    EXPECT_EQ(ClipBoardId, -1);
}

} // namespace
