#include "platform/SafeWrite.h"

#include <QFile>
#include <QSaveFile>

namespace plat {

WriteResult writeFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty() || path[0] != '/')
        return {false, "cannot write \"" + path + "\": not an absolute path"};
    QSaveFile file(QFile::decodeName(QByteArray(path.data(), qsizetype(path.size()))));
    if (!file.open(QIODevice::WriteOnly))
        return {false, "cannot write " + path + ": " + file.errorString().toStdString()};
    if (!bytes.empty() && file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        return {false, "cannot write " + path + ": " + why};
    }
    // Small writes stay in the device's buffer until here: a failure to put them on disk must be caught
    // before the new file replaces the old one.
    if (!file.flush()) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        return {false, "cannot write " + path + ": " + why};
    }
    if (!file.commit())
        return {false, "cannot write " + path + ": " + file.errorString().toStdString()};
    return {true, {}};
}

} // namespace plat
