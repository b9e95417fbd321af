// The karaoke playlist's Save As: the rows written to the chosen file, the file remembered as the open playlist.

#include "documents/documents_test_support.h"

#include "documents/FileTypes.h"
#include "karaoke/SeqKaraoke.h"

namespace {

using KaraokePlaylistTest = doctest::DocumentsTest;

// A row keeps its folder in the tag and its file name in the cell, and a written line joins the
// two: "/music/" and "a.kar" give "/music/a.kar".
TEST_F(KaraokePlaylistTest, SavePlaylistAsWritesEveryRowButTheLast)
{
    SeqKaraoke& karaoke = SeqKaraoke::instance();
    karaoke.PlayList.DeleteAllRowsNoAction();
    karaoke.PlayList.AddRow("a.kar");
    karaoke.PlayList.RowTag(0, std::string("/music/"));
    karaoke.PlayList.AddRow("b.mid");
    karaoke.PlayList.RowTag(1, std::string("/other/"));
    // This empty third row is the one left out. Were it written too, the file would end in an
    // extra blank line.
    karaoke.PlayList.AddRow("");
    doctest::writeFile(data_ + "party.lst", "the old list\n");
    // The answer has no extension, so ".lst" is added before writing, and the list already there
    // is replaced whole.
    plat::DialogScript::expectSaveFile(data_ + "party");
    GlobalStuff::SavePlaylistAs();
    EXPECT_EQ(coretest::readFile(data_ + "party.lst"), "/music/a.kar\n/other/b.mid\n");
    EXPECT_EQ(GlobalStuff::InitialPlaylist, data_ + "party.lst");
    ASSERT_TRUE(GlobalStuff::OpenedPlaylist.has_value());
    EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), data_ + "party.lst");
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Save a Playlist");
    EXPECT_EQ(shown[0].suggestedName, "");
    EXPECT_EQ(shown[0].filter, std::vector<std::string>{FileTypes::Playlists().filterText()});
}

} // namespace
