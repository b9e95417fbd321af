/*
 * Holds the names of the files that each edition installs and puts them together as groups, each a
 * folder name with its file names. FirstSessionInstall walks the groups and copies each file from
 * the bundle's folder to the matching data folder, where "Files" means the data folder itself. The
 * folder and file name together form the key of a file's checksum in the installation record, so a
 * renamed entry counts as a new file there.
 */
#include "documents/InstallList.h"

namespace zel::docs {

namespace {

// The tables in this namespace are built during static initialisation, so installList must not be
// called from another source file's static initialiser, when they may not exist yet.
const std::vector<std::string> kPictures = {"Tenerife1.jpg", "Tenerife2.jpg", "Tenerife3.jpg", "Tenerife4.jpg",
                                            "Tenerife5.jpg"};

// Each name must match a file in the bundle. installOne logs a name it cannot find and still
// counts it as done, so a misspelt entry leaves its file out without holding up the record.
const std::vector<std::string> kMidiEdition1 = {"Auld Lang Syne.mid",
                                                "Battle Hymn of the Republic.mid",
                                                "Deck the Hall.mid",
                                                "Drunken sailor.mid",
                                                "Es ist ein Ros entsprungen.mid",
                                                "example pictures and subtitles.mid",
                                                "God rest you merry gentlemen.mid",
                                                "Greensleeves.mid",
                                                "Guantanamera.mid",
                                                "Hark The Herald Angels Sing.mid",
                                                "Hava Naguila.mid",
                                                "House of the rising sun.mid",
                                                "Jingle Bells.mid",
                                                "Lime juice tub.mid",
                                                "Medley.mid",
                                                "Nobody knows the trouble I ve seen.mid",
                                                "Scarborough Fair.mid",
                                                "Waltzing Mathilda.mid"};

// Not a plain subset of the edition 1 table: the spelling is mostly lower case, which matters on a
// case-sensitive file system, and "Medley.mid" and "Battle Hymn of the Republic.mid" have no
// counterpart.
const std::vector<std::string> kMidiEdition3 = {"auld lang syne.mid",
                                                "example pictures and subtitles.mid",
                                                "deck the hall.mid",
                                                "drunken sailor.mid",
                                                "es ist ein ros entsprungen.mid",
                                                "god rest you merry gentlemen.mid",
                                                "greensleeves.mid",
                                                "guantanamera.mid",
                                                "hark the herald angels sing.mid",
                                                "hava naguila.mid",
                                                "house of the rising sun.mid",
                                                "jingle bells.mid",
                                                "lime juice tub.mid",
                                                "nobody knows the trouble i ve seen.mid",
                                                "scarborough fair.mid",
                                                "waltzing mathilda.mid"};

// Takes a by value, so the shared tables passed in stay unchanged. The names of b follow those of
// a, and duplicates are not removed.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

const std::vector<std::string>& installedStyles()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<std::string> styles = {
        "AngelGroove.sty", "BackGround.sty", "Ballad.sty", "Barock.sty", "Bebop.sty", "Beguine.sty", "Bluegrass.sty",
        "BluesBallad.sty", "CajunTwoStep.sty", "CajunWaltz.sty", "Chacha.sty", "Christmas.sty", "Country.sty",
        "CountryBallad.sty", "CountryBoogie.sty", "Crooner.sty", "CyberNoise.sty", "Disco.sty", "Dixieland.sty",
        "ElectricReggae.sty", "ElectroFunk.sty", "Fiesta.sty", "Foxtrot.sty", "GermanMarch.sty", "HammondBeat.sty",
        "HeavyMetal.sty", "Jazz.sty", "Jig.sty", "LightRock.sty", "March.sty", "PopBallad.sty", "QuickStep.sty",
        "Reggae.sty", "Rock&Roll.sty", "RockBallad.sty", "RockShuffle.sty", "Rumba.sty", "RythmBallad.sty", "Salsa.sty",
        "Showtune.sty", "Shuffle.sty", "Sirtaki.sty", "Skiffle.sty", "SlowBeat.sty", "SlowBallad.sty",
        "SlowRockBallad.sty", "SlowWaltz.sty", "Soul.sty", "SouthernRock.sty", "SpaceFunk.sty", "Spanish.sty",
        "SwedishPop.sty", "Swing.sty", "Symphonic.sty", "Techno.sty", "TirolerPolka.sty", "Trance.sty", "Twist.sty",
        "Waltz.sty",
        // Four styles named after (invented) performers.
        "MarlaVenn.sty", "JoBrannigan.sty", "TheoKastell.sty", "RubyOrtega.sty"};
    return styles;
}

const std::vector<std::string>& installedSongSheets()
{
    static const std::vector<std::string> songs = {"Danny boy.sng", "Go down Moses.sng", "Home on the range.sng",
                                                   "Pack up your troubles.sng"};
    return songs;
}

// A folder name used here must also be known to FirstSessionInstall, which takes any name other
// than "Files", "Styles" and "MIDI files" for "Songs". RecordConfigurationAsInstalled finds the
// configuration file's key by looking for cfgName in the group that leads to the data folder
// itself, so cfgName belongs in "Files".
std::vector<InstallGroup> installList(int32_t edition, const std::string& cfgName, const std::string& insName)
{
    switch (edition) {
    case 1:
        return {{"Files", {cfgName, insName, "gm.ins", "xg.ins"}},
                {"Styles", installedStyles()},
                {"MIDI files", joined(kMidiEdition1, kPictures)},
                {"Songs", installedSongSheets()}};
    case 2:
        // The start-up reads the instrument file and the loops file from the data folder.
        return {{"Files", {cfgName, insName, "midiloops.mid"}}};
    case 3:
        // The pictures and the playlist go into the same folder as the songs: 16 MIDI files, 1
        // playlist and 5 pictures make 22 names.
        return {{"Files", {cfgName}}, {"MIDI files", joined(joined(kMidiEdition3, {"playlist.lst"}), kPictures)}};
    case 4:
        // This edition has no "MIDI files" group, so its single MIDI file travels with the four
        // song sheets in "Songs".
        return {{"Files", {cfgName}},
                {"Styles", installedStyles()},
                {"Songs", joined(installedSongSheets(), {"Greensleeves.mid"})}};
    default:
        // With an empty list FirstSessionInstall returns before it copies or records anything, and
        // RemoveStaleTemporaries has no folder to search.
        return {};
    }
}

} // namespace zel::docs
