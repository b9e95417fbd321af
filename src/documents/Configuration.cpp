#include "core/ViewRegistry.h"
#include "documents/Documents.h"

#include "core/CKeyChord.h"
#include "core/Errors.h"
#include "documents/SafeSave.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/MemoryBlock.h"
#include "platform/System.h"

#include <algorithm>
#include <array>
#include <vector>

namespace GlobalStuff {

namespace {

constexpr int kChordKeys = 20;
constexpr int kKeysPerChord = 10;
constexpr int kVstSlots = 4;

CKeyChord& keyChord(int i)
{
    return zel::deref(KeyChord.at(std::size_t(i)).get(), "KeyChord");
}

constexpr int kGeometrySlots = 8;

// The windows' positions and sizes in the order the file keeps them: each slot's top, left, width and height,
// those of the view that names the slot (ViewKind::geometry). A slot that no view names keeps what the file held.
std::array<int32_t*, 4 * kGeometrySlots> windowGeometry()
{
    static std::array<int32_t, 4 * kGeometrySlots> unclaimed{};
    std::array<int32_t*, 4 * kGeometrySlots> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = &unclaimed[i];
    for (const zel::ViewKind& kind : zel::viewKinds()) {
        const zel::Geometry& g = kind.geometry;
        if (g.slot < 0 || g.slot >= kGeometrySlots || !g.top || !g.left || !g.width || !g.height) continue;
        const std::size_t at = std::size_t(g.slot) * 4;
        out[at] = g.top;
        out[at + 1] = g.left;
        out[at + 2] = g.width;
        out[at + 3] = g.height;
    }
    return out;
}

// --- Saving ---

void putNumber(int32_t v)
{
    SetCfgValue(v);
}
void putBool(bool v)
{
    SetCfgValue(v ? 1 : 0);
}
void putString(const std::string& s)
{
    SetCfgString(s.c_str());
}
void putColor(plat::Color c)
{
    SetCfgValue(c.r);
    SetCfgValue(c.g);
    SetCfgValue(c.b);
}

void putValueList()
{
    putNumber(PianoChannel);
    putNumber(PianoVelocity);
    putNumber(ChordChannel);
    putNumber(ChordVelocity);
    for (int i = 0; i < kChordKeys; ++i)
        for (int j = 0; j < kKeysPerChord; ++j)
            putNumber(keyChord(i).Key.at(std::size_t(j)));
    for (const int32_t* v : windowGeometry())
        putNumber(*v);
    putNumber(SaveFontSize);
    putString(SaveFontName);
    putString(KaraokePictureFileName);
    putNumber(KaraokeMode);
    putNumber(KaraokeOutlineThickness);
    putBool(bRemoteEnabled);
    putBool(bPauseDrumloop);
    putBool(SaveRightToLeft);
    putString(InitialPlaylist);
    putColor(KaraokeColorLyrics);
    putColor(KaraokeColorChords);
    putColor(KaraokeColorSung);
    putNumber(KaraokeSongDelay);
    putNumber(KaraokeLyricsType);
    putNumber(KaraokeLinefeedType);
    putNumber(KaraokeNewVerseType);
    putBool(SaveUnicode);
    putNumber(KaraokeWallpaper);
    putBool(SaveSubtitles);
    putColor(KaraokeColorBackground);
    putNumber(KaraokeFontSizeEditor);
    putString(KaraokeFontNameEditor);
    putNumber(AsioSelected);
    putNumber(BufSize);
    for (int k = 0; k < kVstSlots; ++k) {
        putString(VstFile.at(std::size_t(k)));
        putString(VstName.at(std::size_t(k)));
    }
    putBool(bDirectTouch);
    putBool(bStyleList);
}

// A stored reference made from a copy of the path, so that saving changes no setting.
struct StoredRef
{
    std::string path;
    std::string info;
};

StoredRef storedRef(std::string path)
{
    StoredRef r{std::move(path), {}};
    GetFolderItemWithSaveInfo(r.path, r.info);
    return r;
}

// --- Loading ---

// Reads the value list in order. A value that the list lacks is reported absent and nothing is written.
struct ValueReader
{
    bool number(int32_t& out)
    {
        int32_t status = -1;
        int32_t value = 0;
        GetCfgValue(&status, &value);
        if (status < 0) return false;
        out = value;
        return true;
    }
    bool boolean(bool& out)
    {
        int32_t v = 0;
        if (!number(v)) return false;
        out = v == 1;
        return true;
    }
    bool string(std::string& out)
    {
        std::array<char, 512> block{};
        int32_t status = -1;
        GetCfgString(&status, block.data());
        block.back() = 0;
        if (status < 0) return false;
        out = block.data();
        return true;
    }
    bool color(plat::Color& out)
    {
        int32_t r = 0, g = 0, b = 0;
        if (!number(r) || !number(g) || !number(b)) return false;
        out = plat::RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        return true;
    }
};

// The save information of a reference: the run of bytes of the image that the engine reported, when it lies
// inside the image; otherwise none.
std::string saveInfoIn(const std::string& image, int32_t offset, int32_t length, const char* what)
{
    if (length == 0) return {};
    if (offset < 0 || length < 0 || std::size_t(offset) > image.size() ||
        std::size_t(length) > image.size() - std::size_t(offset)) {
        LogLine(1, std::string("Configuration: save information of the ") + what + " (offset " +
                       std::to_string(offset) + ", length " + std::to_string(length) + ") lies outside the " +
                       std::to_string(image.size()) + "-byte file; ignored");
        return {};
    }
    return image.substr(std::size_t(offset), std::size_t(length));
}

std::string pathIn(std::array<char, 512>& block)
{
    block.back() = 0;
    return block.data();
}

void applyValueList()
{
    ValueReader r;
    int32_t n = 0;
    PianoChannel = r.number(n) ? n : 0;
    PianoVelocity = r.number(n) ? n : 100;
    ChordChannel = r.number(n) ? n : 2;
    ChordVelocity = r.number(n) ? n : 50;
    for (int i = 0; i < kChordKeys; ++i)
        for (int j = 0; j < kKeysPerChord; ++j)
            // A slot is a piano key 0..87; anything else is an empty slot.
            keyChord(i).Key.at(std::size_t(j)) = r.number(n) && n >= 0 && n <= 87 ? n : -1;

    // Window geometry, on 205.
    if (r.number(n)) {
        const auto geometry = windowGeometry();
        *geometry[0] = n;
        for (std::size_t k = 1; k < geometry.size(); ++k)
            r.number(*geometry[k]);
    }

    // Karaoke font, on 237.
    if (r.number(n)) {
        KaraokeFontSize = SaveFontSize = n;
        std::string s;
        if (r.string(s)) KaraokeFontName = SaveFontName = s;
        r.string(KaraokePictureFileName);
        r.number(KaraokeMode);
        if (zel::isEdition(zel::Edition::SongPlayer)) KaraokeMode = 3;
    }

    // Karaoke display, on 241, with its inner groups.
    if (r.number(n)) {
        KaraokeOutlineThickness = n;
        r.boolean(bRemoteEnabled);
        r.boolean(bPauseDrumloop);
        bool b = false;
        if (r.boolean(b)) bRightToLeft = SaveRightToLeft = b;
        r.string(InitialPlaylist);
        r.color(KaraokeColorLyrics);
        r.color(KaraokeColorChords);
        r.color(KaraokeColorSung);
        if (r.number(n)) {
            KaraokeSongDelay = n;
            r.number(KaraokeLyricsType);
            r.number(KaraokeLinefeedType);
            r.number(KaraokeNewVerseType);
        }
        if (r.boolean(b)) Unicode = SaveUnicode = b;
        if (r.number(n)) {
            KaraokeWallpaper = n;
            if (r.boolean(b)) bSubtitles = SaveSubtitles = b;
        }
        r.color(KaraokeColorBackground);
    }

    // Editor font, on 265.
    if (r.number(n)) {
        KaraokeFontSizeEditor = n;
        r.string(KaraokeFontNameEditor);
    } else {
        KaraokeFontSizeEditor = 14;
        KaraokeFontNameEditor = "Courier New";
    }

    // Plug-in slots, on 267.
    if (r.number(n)) {
        AsioSelected = n;
        r.number(BufSize);
        for (int k = 0; k < kVstSlots; ++k) {
            r.string(VstFile.at(std::size_t(k)));
            r.string(VstName.at(std::size_t(k)));
        }
    } else {
        AsioSelected = 0;
        BufSize = 50;
        std::fill(VstFile.begin(), VstFile.end(), std::string());
        std::fill(VstName.begin(), VstName.end(), std::string());
    }

    r.boolean(bDirectTouch);
    VstAsioStart();
    r.boolean(bStyleList);
}

// Edition 1: the presets' style references get save information made now.
void renewPresetReferences()
{
    int32_t index = 0;
    for (;;) {
        std::array<char, 512> block{};
        ConfigLoadGetPresetStyle(&index, block.data());
        if (index < 0) break;
        std::string path = pathIn(block);
        std::string info;
        GetFolderItemWithSaveInfo(path, info);
        if (!SaveInfo || info.size() > SaveInfo->Size()) {
            LogLine(1, "Configuration: save information of the preset style " + path + " does not fit; not renewed");
        } else {
            SaveInfo->SetStringValue(0, info);
            ConfigLoadSetPresetSaveInfo(index, int32_t(info.size()), SaveInfo->data());
        }
        ++index;
    }
}

// Whether two files hold the same bytes. Files beyond 16 MiB are not compared and count as different: the quit
// writes over a refused file whose bytes are kept aside, so a copy must be one for certain.
bool sameBytes(const plat::FolderItem& a, const plat::FolderItem& b)
{
    constexpr std::int64_t kCompared = std::int64_t(16) << 20;
    if (a.Length() != b.Length() || a.Length() > kCompared) return false;
    try {
        return zel::docs::readWholeFile(a, kCompared) == zel::docs::readWholeFile(b, kCompared);
    } catch (const plat::IOException&) {
        return false;
    }
}

// Where the bytes of a refused configuration file are kept aside; empty when they could not be.
// Copies the file beside it under a name not yet taken; a copy an earlier start kept of the same bytes serves.
std::string keepRefusedCopy(const plat::FolderItem& file)
{
    const std::string name = file.Name();
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    const auto parent = file.Parent();
    if (!parent) return "";
    for (int n = 1; n < 1000; ++n) {
        const std::string copyName = stem + (n == 1 ? " (refused)" : " (refused " + std::to_string(n) + ")") + ext;
        const auto copy = parent->Child(copyName);
        if (!copy) continue;
        if (copy->Exists()) {
            // A copy kept at an earlier start of the same file serves again: a start does not add one each time.
            if (sameBytes(file, *copy)) return copy->AbsolutePath();
            continue;
        }
        if (file.CopyFileTo(*copy)) {
            LogLine(1,
                    "Configuration " + file.AbsolutePath() + " was refused; a copy is kept as " + copy->AbsolutePath());
            return copy->AbsolutePath();
        }
        LogLine(1, "Configuration " + file.AbsolutePath() + " was refused and cannot be copied: " + file.LastError());
        return "";
    }
    LogLine(1, "Configuration " + file.AbsolutePath() + " was refused; no free name for a copy beside it");
    return "";
}

// Why the settings could not be read, as the user is told it.
std::string refusalText(const std::string& image, const zel::docs::FileTooLarge* tooLarge)
{
    if (tooLarge)
        return "it is too large to be a settings file (" + zel::docs::byteCountText(tooLarge->size) +
               "; a settings file holds at most " + zel::docs::byteCountText(tooLarge->limit) + ")";
    if (image.empty()) return "it is empty";
    return "it is damaged, or it was written by a newer version of the program";
}

// Tells the user once that their settings could not be read from the file, and what becomes of them. At the
// start (atStart) the copy kept aside is named and the quit writes the session's settings in the file's place;
// without a copy the file stays as it is. The file the user chose (a backup) changes no setting.
void tellRefused(const plat::FolderItem& file, const std::string& why, bool atStart, const std::string& copy)
{
    std::string text = "Your settings could not be read from\n\n" + file.AbsolutePath() + "\n\nbecause " + why + ".";
    if (!atStart) {
        text += "\n\nYour settings stay as they are.";
    } else if (!copy.empty()) {
        text +=
            "\n\nThe program starts with its standard settings. The unreadable file is kept as\n\n" + copy +
            "\n\nWhen you quit, the settings of this session are saved in its place, and the next start finds them.";
    } else {
        text += "\n\nThe program starts with its standard settings. The file could not be copied aside, so it is "
                "left as it is, and the settings of this session are not saved.";
    }
    plat::MsgBox(text);
}

} // namespace

std::string ConfigurationImage()
{
    std::string image;
    zel::guard("Global.ConfigurationImage", [&] {
        std::string lastStyle;
        if (OpenedStyleFile)
            lastStyle = OpenedStyleFile->AbsolutePath();
        else if (PrevStyleFile)
            lastStyle = PrevStyleFile->AbsolutePath();
        const StoredRef style = storedRef(lastStyle);
        const StoredRef styleFolder = storedRef(InitialStyleFolder);
        const StoredRef midiFolder = storedRef(InitialMidiFolder);

        ConfigSaveInit();
        putValueList();
        const int32_t size = ConfigSavePrepare(
            CurrentWindow, styleFolder.path.c_str(), int32_t(styleFolder.info.size()), styleFolder.info.data(),
            midiFolder.path.c_str(), int32_t(midiFolder.info.size()), midiFolder.info.data(), style.path.c_str(),
            int32_t(style.info.size()), style.info.data(), SetDefault);
        if (size <= 0) throw zel::OutOfBoundsException("the engine prepared no configuration image");
        image.assign(std::size_t(size), '\0');
        GetBuffer(image.data());
    });
    return image;
}

bool SaveConfiguration(const plat::FolderItem& file, bool askedByUser)
{
    bool written = false;
    zel::guard("Global.SaveConfiguration", [&] {
        const std::string image = ConfigurationImage();
        if (image.empty()) return; // the image's failure is told
        if (askedByUser)
            zel::docs::saveUserDocument(file, image);
        else
            zel::docs::saveDocument(file, image);
        written = true;
    });
    return written;
}

bool LoadConfiguration(const plat::FolderItem& file, bool keepCopy, bool* copyKept)
{
    bool applied = false;
    if (copyKept) *copyKept = false;
    // A refused file: the settings keep their values, the user is told once; at the start its bytes are kept aside.
    const auto refused = [&](const std::string& image, const zel::docs::FileTooLarge* tooLarge,
                             const std::string& reason) {
        LogLine(1, "Configuration " + file.AbsolutePath() + " cannot be read (" + reason +
                       "); the settings it would hold keep their values");
        plat::SetMouseCursor(plat::AppCursor::Arrow);
        const std::string copy = keepCopy ? keepRefusedCopy(file) : std::string();
        if (copyKept) *copyKept = !copy.empty();
        tellRefused(file, refusalText(image, tooLarge), keepCopy, copy);
    };
    zel::guard("Global.LoadConfiguration", [&] {
        plat::SetMouseCursor(plat::AppCursor::Wait);
        std::string image;
        try {
            image = zel::docs::readWholeFile(file, zel::docs::kMaxConfigurationBytes);
        } catch (const zel::docs::FileTooLarge& e) {
            refused(image, &e, e.what());
            return;
        }

        std::array<char, 512> stylePath{}, midiPath{}, lastStylePath{};
        int32_t styleOffset = 0, styleLength = 0, midiOffset = 0, midiLength = 0, lastOffset = 0, lastLength = 0;
        int32_t window = CurrentWindow;
        const std::string data = PathWithSeparator(fDocuments ? fDocuments->AbsolutePath() : std::string());
        const int32_t loaded = ConfigLoad(image.data(), int32_t(image.size()), &window, stylePath.data(), &styleOffset,
                                          &styleLength, midiPath.data(), &midiOffset, &midiLength, lastStylePath.data(),
                                          &lastOffset, &lastLength, data.c_str(), &FirstSession);
        if (loaded < 0) {
            // A refused file changes nothing: the value list is not applied either. The engine's reason is the
            // log's; the user is told in words of their own.
            std::string reason = TakeEngineMessages();
            if (reason.empty()) reason = "the engine refused it";
            refused(image, nullptr, reason);
            return;
        } else {
            CurrentWindow = window;
            std::string info = saveInfoIn(image, styleOffset, styleLength, "style folder");
            InitialStyleFolder = pathIn(stylePath);
            GetFolderItemWithSaveInfo(InitialStyleFolder, info);
            ListStylesFolder = InitialStyleFolder;

            info = saveInfoIn(image, midiOffset, midiLength, "MIDI folder");
            InitialMidiFolder = pathIn(midiPath);
            GetFolderItemWithSaveInfo(InitialMidiFolder, info);
            ListFilesFolder = InitialMidiFolder;

            std::string lastStyle = pathIn(lastStylePath);
            if (zel::isEdition(zel::Edition::Arranger) && !lastStyle.empty()) {
                info = saveInfoIn(image, lastOffset, lastLength, "last style file");
                const FileRef styleFile = GetFolderItemWithSaveInfo(lastStyle, info);
                if (FileExists(styleFile)) {
                    // Into style 0, the current style that the live window and the style editor play.
                    int32_t styleId = 0;
                    LoadStyle(styleFile, styleId, -1, -1, styleFile->AbsolutePath());
                    // A file the engine refused is not the style's file: a later save must not overwrite it.
                    if (styleId >= 0) {
                        OpenedStyleFile = styleFile;
                        CurrentStyleId = styleId;
                    }
                } else {
                    plat::MsgBox("Unable to load style " + lastStyle);
                    InitialStyleFolder.clear();
                }
            }
            if (zel::isEdition(zel::Edition::Arranger) && FirstSession == 1) renewPresetReferences();
        }

        applyValueList();
        if (!zel::isEdition(zel::Edition::Arranger)) {
            bDirectTouch = false;
            bStyleList = false;
        }
        VstAsioMenuCaption();
        plat::SetMouseCursor(plat::AppCursor::Arrow);
        applied = true;
    });
    return applied;
}

} // namespace GlobalStuff
