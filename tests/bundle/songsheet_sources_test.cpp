// The sources of the bundle's song sheets: a style of the bundle, a tempo the song player takes, a sheet whose
// chord lines hold only chord names the engine knows and valid part codes, each with its lyric line.

#include "documents/InstallList.h"
#include "engine/tqseq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Source
{
    std::string style;
    // Stays -1 when the header line is absent, which fails the range check in the test; type works
    // the same way.
    int tempo = -1;
    int type = -1;
    std::vector<std::string> sheet;
};

// Reads "key: value" header lines up to "sheet:", then takes every later line unchanged, even a
// blank one or one that looks like a header. Unknown header lines are skipped. A file that cannot
// be opened gives an empty sheet, which the test reports.
Source readSource(const std::string& path)
{
    Source s;
    std::ifstream in(path);
    std::string line;
    bool inSheet = false;
    while (std::getline(in, line)) {
        if (inSheet) {
            s.sheet.push_back(line);
        } else if (line.rfind("style: ", 0) == 0) {
            s.style = line.substr(7);
        } else if (line.rfind("tempo: ", 0) == 0) {
            s.tempo = std::stoi(line.substr(7));
        } else if (line.rfind("type: ", 0) == 0) {
            s.type = std::stoi(line.substr(6));
        } else if (line == "sheet:") {
            inSheet = true;
        }
    }
    return s;
}

// Strips spaces only, so " Am " gives "Am" and a beat of nothing but spaces gives an empty string.
std::string trimmed(const std::string& t)
{
    const auto a = t.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

class BundleSongSheetSource : public ::testing::TestWithParam<std::string>
{
  protected:
    void SetUp() override
    {
        ObjectsClose();
        ObjectsInit(4);
        SmfInit(0);
    }
    void TearDown() override { ObjectsClose(); }

    // Asks the engine itself: the name is written into a temporary event in sequence 0 and read
    // back, and an empty text or "none" means unknown. The event is deleted before the result is
    // returned, so calls don't pile up events.
    static bool engineKnowsChord(const std::string& name)
    {
        int32_t id = SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "");
        SmfSetEventValue1(0, id, name.c_str());
        char text[1024] = {};
        SmfGetEventValue1(0, &id, text);
        SmfDeleteEvent(0, &id);
        return text[0] != 0 && std::string(text) != "none";
    }
};

TEST_P(BundleSongSheetSource, NamesABundledStyleAndHoldsAPlayableSheet)
{
    // Cuts the four-character extension, so "Home on the range.sng" is checked through "Home on
    // the range.txt" in the source tree.
    const std::string name = GetParam().substr(0, GetParam().size() - 4);
    const Source s = readSource(std::string(ZEL_TEST_SOURCE_DIR) + "/../bundle/songs/" + name + ".txt");
    ASSERT_FALSE(s.sheet.empty()) << name << ".txt has no sheet";
    const auto& styles = zel::docs::installedStyles();
    EXPECT_NE(std::find(styles.begin(), styles.end(), s.style), styles.end()) << s.style;
    EXPECT_GE(s.tempo, 10);
    EXPECT_LE(s.tempo, 250);
    EXPECT_TRUE(s.type == 0 || s.type == 1);

    int bars = 0, lyricLines = 0;
    bool ending = false;
    for (std::size_t i = 0; i < s.sheet.size(); ++i) {
        const std::string& line = s.sheet[i];
        // Also rejects tabs and the carriage return that std::getline leaves on lines with Windows
        // endings.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; })) << line;
        if (line.empty() || line[0] != '.') continue;
        // Must stay fatal and come first, since the next statement reads the following line.
        ASSERT_LT(i + 1, s.sheet.size()) << "a chord line without its lyric line";
        // Adds 1 unless the next line is another chord line; an empty lyric line counts.
        lyricLines += s.sheet[i + 1].empty() || s.sheet[i + 1][0] != '.';
        EXPECT_EQ(line.back(), '|') << "a chord line ends with its last bar mark: " << line;
        std::stringstream bar(line.substr(1));
        std::string text;
        // The closing bar mark leaves no extra piece behind: ".C  |F  |" gives two bars.
        while (std::getline(bar, text, '|')) {
            ++bars;
            const auto open = text.rfind('{');
            const auto close = text.rfind('}');
            if (open != std::string::npos && close != std::string::npos && open < close) {
                const std::string group = text.substr(open + 1, close - open - 1);
                for (char c : group)
                    EXPECT_NE(std::string("iefabcdIEFABCD").find(c), std::string::npos) << "part code " << c;
                ending = ending || group.find('e') != std::string::npos;
                // Takes the part group out before the beats are split, so its letters are not read
                // as a chord: "{i}C,,G7 " leaves "C,,G7 ".
                text = text.substr(0, open) + text.substr(close + 1);
            }
            std::stringstream beats(text);
            std::string chord;
            int beat = 0;
            // Commas separate beats: "C,,G7 " gives three pieces, the empty second one being a
            // beat without a new chord. It still counts towards the limit of four but is not sent
            // to the engine.
            while (std::getline(beats, chord, ',')) {
                ++beat;
                chord = trimmed(chord);
                if (!chord.empty()) {
                    EXPECT_TRUE(engineKnowsChord(chord)) << "\"" << chord << "\" in " << line;
                }
            }
            EXPECT_LE(beat, 4) << line;
        }
    }
    EXPECT_GE(bars, 16);
    EXPECT_GE(lyricLines, 8);
    EXPECT_TRUE(ending) << "the song does not end with an ending";
}

INSTANTIATE_TEST_SUITE_P(Bundle, BundleSongSheetSource, ::testing::ValuesIn(zel::docs::installedSongSheets()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names allow no spaces or dots, so the extension goes and the
                             // rest is mapped: Home_on_the_range.
                             std::string n;
                             for (char c : info.param.substr(0, info.param.size() - 4))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

} // namespace
