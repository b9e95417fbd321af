// Configuration encoding: the C functions over tq::config::ConfigSession.

#include "engine/EngineState.h"
#include "engine/PreparedBuffer.h"
#include "engine/TextOut.h"
#include "engine/config/ConfigSession.h"
#include "engine/style/LiveKeys.h"
#include "engine/tqseq.h"

#include <limits>

namespace {

// Paths are written to the caller's buffers with this limit, so each must hold 512 bytes: up to
// 511 of text and the terminating NUL.
constexpr std::size_t kPathBuffer = 512;
constexpr std::size_t kStringBuffer = 512;

// A null path becomes an empty one. A negative length, or a positive one without data, is logged
// and the save information left empty; length 0 is accepted silently.
tq::config::FileRef makeRef(const tq::ApiCall& call, const char* path, std::int32_t infoLength, const void* info)
{
    tq::config::FileRef ref;
    if (path != nullptr) ref.path = path;
    if (infoLength > 0 && info != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(info);
        ref.saveInfo.assign(p, p + infoLength);
    } else if (infoLength != 0) {
        tq::logLine(tq::kLogError, std::string(call.name()) + ": save information of \"" + ref.path +
                                       "\" with length " + std::to_string(infoLength) + " ignored");
    }
    return ref;
}

// A null ref writes an empty path and zeros, so the caller never reads leftovers of an earlier
// load.
void putRef(const tq::config::FileRef* ref, char* path, std::int32_t* offset, std::int32_t* length)
{
    tq::copyOut(path, kPathBuffer, ref ? std::string_view(ref->path) : std::string_view());
    tq::putOut(offset, ref ? static_cast<std::int32_t>(ref->saveInfoOffset) : 0);
    tq::putOut(length, ref ? static_cast<std::int32_t>(ref->saveInfo.size()) : 0);
}

} // namespace

extern "C" {

// Begins a save. SetCfgValue and SetCfgString then append in order, ConfigSavePrepare builds the
// image and returns its size, and GetBuffer copies it out.
int32_t ConfigSaveInit(void)
{
    tq::ApiCall call("ConfigSaveInit");
    tq::config::session().saveInit();
    return 0;
}

int32_t SetCfgValue(int32_t value)
{
    tq::ApiCall call("SetCfgValue");
    tq::config::session().appendNumber(value);
    return 0;
}

int32_t SetCfgString(const char* text)
{
    tq::ApiCall call("SetCfgString");
    // A null text is stored as an empty string rather than skipped, because the strings are read
    // back one after another and a gap would shift all later ones.
    if (!call.require(text, "text is null; stored as \"\"")) text = "";
    tq::config::session().appendString(text);
    return 0;
}

int32_t ConfigSavePrepare(int32_t currentWindow, const char* styleFolderPath, int32_t styleFolderInfoLen,
                          const void* styleFolderInfo, const char* midiFolderPath, int32_t midiFolderInfoLen,
                          const void* midiFolderInfo, const char* lastStylePath, int32_t lastStyleInfoLen,
                          const void* lastStyleInfo, int32_t setDefault)
{
    tq::ApiCall call("ConfigSavePrepare");
    // The order is part of the format: ConfigLoad takes refs 0, 1 and 2 as style folder, MIDI
    // folder and last style.
    const std::array<tq::config::FileRef, 3> refs = {
        makeRef(call, styleFolderPath, styleFolderInfoLen, styleFolderInfo),
        makeRef(call, midiFolderPath, midiFolderInfoLen, midiFolderInfo),
        makeRef(call, lastStylePath, lastStyleInfoLen, lastStyleInfo)};
    // setDefault != 0 marks the image as the installation default: loading it starts a first session.
    std::vector<std::uint8_t> image = tq::config::session().prepare(currentWindow, refs, setDefault != 0);
    // The size is returned as int32_t, so an image above 2147483647 bytes could not be reported.
    // It is refused before the prepared buffer is replaced, which leaves the earlier content
    // there.
    if (image.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        tq::setMessage("The configuration is too large to be saved.");
        tq::logLine(tq::kLogError, "ConfigSavePrepare: image of " + std::to_string(image.size()) + " bytes refused");
        return -1;
    }
    const auto size = static_cast<std::int32_t>(image.size());
    tq::setPreparedBuffer(std::move(image));
    return size;
}

// The caller must provide at least as many bytes as the preparing call returned, since no size is
// passed to check against. Any later prepare replaces what is copied here.
int32_t GetBuffer(void* buf)
{
    tq::ApiCall call("GetBuffer");
    if (!call.require(buf, "buffer is null")) return -1;
    const std::int32_t n = tq::copyPreparedBuffer(buf);
    if (n < 0) tq::logLine(tq::kLogError, "GetBuffer: nothing has been prepared");
    return n;
}

int32_t ConfigLoad(const void* image, int32_t size, int32_t* currentWindow, char* styleFolderPath,
                   int32_t* styleFolderInfoOffset, int32_t* styleFolderInfoLen, char* midiFolderPath,
                   int32_t* midiFolderInfoOffset, int32_t* midiFolderInfoLen, char* lastStylePath,
                   int32_t* lastStyleInfoOffset, int32_t* lastStyleInfoLen, const char* dataFolderPath,
                   int32_t* firstSession)
{
    tq::ApiCall call("ConfigLoad");
    // A size of zero or less is handed on as no image at all, so a negative value never turns into
    // a huge size_t.
    const tq::config::LoadResult r =
        tq::config::session().load(size > 0 ? image : nullptr, size > 0 ? static_cast<std::size_t>(size) : 0,
                                   dataFolderPath != nullptr ? dataFolderPath : "");
    if (!r.ok) {
        // Nothing is loaded: every value reads as absent; the program keeps its settings.
        tq::setMessage("The configuration file cannot be read: " + r.error + ".");
        tq::logLine(tq::kLogError, "ConfigLoad: " + r.error);
        // The three references and firstSession are blanked, while currentWindow is not written
        // and keeps the caller's value.
        putRef(nullptr, styleFolderPath, styleFolderInfoOffset, styleFolderInfoLen);
        putRef(nullptr, midiFolderPath, midiFolderInfoOffset, midiFolderInfoLen);
        putRef(nullptr, lastStylePath, lastStyleInfoOffset, lastStyleInfoLen);
        tq::putOut(firstSession, 0);
        return -1;
    }
    tq::putOut(currentWindow, r.window);
    putRef(&r.refs[0], styleFolderPath, styleFolderInfoOffset, styleFolderInfoLen);
    putRef(&r.refs[1], midiFolderPath, midiFolderInfoOffset, midiFolderInfoLen);
    putRef(&r.refs[2], lastStylePath, lastStyleInfoOffset, lastStyleInfoLen);
    tq::putOut(firstSession, r.firstSession ? 1 : 0);
    return 0;
}

// Finds one preset per call, index giving the lowest number to consider and receiving the one
// found. After a result of 5 the next call must start at 6, or it finds 5 again; -1 ends the
// search. A null index starts at 0.
int32_t ConfigLoadGetPresetStyle(int32_t* index, char* path)
{
    tq::ApiCall call("ConfigLoadGetPresetStyle");
    const int from = index ? *index : 0;
    for (const auto& [i, action] : tq::style::liveKeys().presets()) {
        if (i < from || action->preset.fileType != 0 || action->preset.path.empty()) continue;
        tq::putOut(index, i);
        tq::copyOut(path, kPathBuffer, action->preset.path);
        return 0;
    }
    tq::putOut(index, -1);
    tq::copyOut(path, kPathBuffer, "");
    return -1;
}

int32_t ConfigLoadSetPresetSaveInfo(int32_t index, int32_t length, const void* saveInfo)
{
    tq::ApiCall call("ConfigLoadSetPresetSaveInfo");
    for (const auto& [i, action] : tq::style::liveKeys().presets()) {
        if (i != index) continue;
        // Checked before anything is assigned, so a refused call keeps the preset's old
        // information: 4000 bytes are accepted, 4001 are not. Length 0 is valid even with a null
        // pointer and empties it.
        if (length < 0 || length > 4000 || (length > 0 && !saveInfo)) {
            tq::logLine(tq::kLogError,
                        "ConfigLoadSetPresetSaveInfo: bad save information length " + std::to_string(length));
            return -1;
        }
        const auto* b = static_cast<const std::uint8_t*>(saveInfo);
        action->preset.saveInfo.assign(b, b + length);
        return 0;
    }
    tq::logLine(tq::kLogError, "ConfigLoadSetPresetSaveInfo: no Live preset " + std::to_string(index));
    return -1;
}

// The return value is 0 either way; status tells whether a number was there (0) or not (-1). When
// absent, value is not written, so a default the caller put there survives.
int32_t GetCfgValue(int32_t* status, int32_t* value)
{
    tq::ApiCall call("GetCfgValue");
    std::int32_t v = 0;
    const bool present = tq::config::session().nextNumber(v);
    tq::putOut(status, present ? 0 : -1);
    if (present) tq::putOut(value, v);
    return 0;
}

// Unlike GetCfgValue this writes its output in either case, so a default placed in text is lost;
// the buffer must hold 512 bytes.
int32_t GetCfgString(int32_t* status, char* text)
{
    tq::ApiCall call("GetCfgString");
    std::string s;
    const bool present = tq::config::session().nextString(s);
    tq::putOut(status, present ? 0 : -1);
    tq::copyOut(text, kStringBuffer, s);
    return 0;
}

} // extern "C"
