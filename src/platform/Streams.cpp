/*
 * Text and binary streams over files named by a FolderItem. TextInputStream loads the whole file
 * in Open() and then works in memory, while the writing streams own a Qt file device: a QSaveFile
 * for a new file, a QFile for an existing or appended one. Failed writes set failed_, and finish()
 * then discards a new file instead of committing it. Close() reports a failure by throwing; the
 * destructors finish silently.
 */
#include "platform/Streams.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace plat {

namespace {

QString qPath(const FolderItem& f)
{
    // QFile turns names back into bytes with encodeName, so decodeName is the matching conversion.
    const std::string p = f.AbsolutePath();
    return QFile::decodeName(QByteArray(p.data(), qsizetype(p.size())));
}

std::string describe(const FolderItem& f, const char* what, const QFileDevice& dev)
{
    return std::string("cannot ") + what + " " + f.AbsolutePath() + ": " + dev.errorString().toStdString();
}

// Commits a new file or closes an opened one; false when the bytes did not reach the disk.
bool finish(QFileDevice& file, bool failed)
{
    // A QSaveFile is ended by commit(), which gives it its final name; other devices are closed.
    if (auto* save = qobject_cast<QSaveFile*>(&file)) {
        // Bytes still in the device's buffer must reach the disk before the new file replaces the old one.
        if (!failed && !save->flush()) failed = true;
        if (failed) {
            // After cancelWriting(), commit() only throws the temporary file away, so a file
            // already under the target name stays as it was.
            save->cancelWriting();
            save->commit();
            return false;
        }
        return save->commit();
    }
    // close() returns nothing, so buffered bytes are flushed first to learn of an error. A device
    // open for reading has nothing to flush.
    const bool flushed = !file.isWritable() || file.flush();
    file.close();
    return flushed && !failed;
}

// Nothing appears or changes under the target name until finish() commits.
std::unique_ptr<QFileDevice> openForNew(const FolderItem& file)
{
    if (file.Directory()) throw IOException("cannot create " + file.AbsolutePath() + ": it is a folder");
    auto save = std::make_unique<QSaveFile>(qPath(file));
    if (!save->open(QIODevice::WriteOnly)) throw IOException(describe(file, "create", *save));
    return save;
}

} // namespace

// --- TextInputStream ---

std::unique_ptr<TextInputStream> TextInputStream::Open(const FolderItem& file)
{
    if (file.Directory()) throw IOException("cannot read " + file.AbsolutePath() + ": it is a folder");
    QFile f(qPath(file));
    if (!f.open(QIODevice::ReadOnly)) throw IOException(describe(file, "read", f));
    const QByteArray all = f.readAll();
    // readAll() returns whatever it got even after an error, so only error() tells a partial read
    // from a whole one.
    if (f.error() != QFileDevice::NoError) throw IOException(describe(file, "read", f));
    std::unique_ptr<TextInputStream> s(new TextInputStream());
    s->bytes_.assign(all.constData(), std::size_t(all.size()));
    return s;
}

// Only WindowsANSI is converted; under another encoding the bytes pass through unchanged and
// unchecked.
std::string TextInputStream::text(std::string_view raw) const
{
    if (encoding_ == Encoding::WindowsANSI) return windows1252ToUtf8(raw);
    return std::string(raw);
}

std::string TextInputStream::ReadLine()
{
    // The byte order mark is skipped only at the start and only under UTF8, so the encoding must
    // be set before the first read.
    if (pos_ == 0 && encoding_ == Encoding::UTF8 && bytes_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    // An empty result can also be a blank line; Eof() before the call tells them apart.
    if (Eof()) return {};
    std::size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r')
        ++end;
    std::string line = text(std::string_view(bytes_).substr(pos_, end - pos_));
    pos_ = end;
    if (pos_ < bytes_.size()) {
        // A "\r\n" pair counts as one line end: in "a\r\nb" the position goes from 1 to 3. A lone
        // "\r" or "\n" is one too.
        if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n')
            pos_ += 2;
        else
            pos_ += 1;
    }
    return line;
}

// Returns what is left after earlier ReadLine() calls, with its line ends unchanged.
std::string TextInputStream::ReadAll()
{
    if (pos_ == 0 && encoding_ == Encoding::UTF8 && bytes_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (Eof()) return {};
    std::string rest = text(std::string_view(bytes_).substr(pos_));
    pos_ = bytes_.size();
    return rest;
}

// --- TextOutputStream ---

TextOutputStream::TextOutputStream(std::unique_ptr<QFileDevice> file)
    : file_(std::move(file)), uncaught_(std::uncaught_exceptions())
{
}

TextOutputStream::~TextOutputStream()
{
    // More uncaught exceptions than at construction means the stream is being destroyed by
    // unwinding, so a half-written new file is dropped. Comparing with the stored count, not with
    // 0, lets a stream made during an earlier unwinding still commit. The result is ignored, since
    // a destructor must not throw.
    if (file_) finish(*file_, failed_ || std::uncaught_exceptions() > uncaught_);
}

std::unique_ptr<TextOutputStream> TextOutputStream::Create(const FolderItem& file)
{
    return std::unique_ptr<TextOutputStream>(new TextOutputStream(openForNew(file)));
}

// Writes straight to the real file, so bytes written before a failure stay, unlike with Create().
// A missing file is made.
std::unique_ptr<TextOutputStream> TextOutputStream::Append(const FolderItem& file)
{
    if (file.Directory()) throw IOException("cannot write " + file.AbsolutePath() + ": it is a folder");
    auto f = std::make_unique<QFile>(qPath(file));
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append)) throw IOException(describe(file, "write", *f));
    return std::unique_ptr<TextOutputStream>(new TextOutputStream(std::move(f)));
}

void TextOutputStream::Write(std::string_view text)
{
    if (!file_) throw IOException("cannot write: the stream is closed");
    const std::string bytes = encoding_ == Encoding::WindowsANSI ? utf8ToWindows1252(text) : std::string(text);
    if (bytes.empty()) return;
    // A short write counts as a failure too; failed_ makes a later Close() throw as well.
    if (file_->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        failed_ = true;
        throw IOException("cannot write " + file_->fileName().toStdString() + ": " +
                          file_->errorString().toStdString());
    }
}

// The line end is "\n" on its own, written separately, so a failure there can leave the text
// without it.
void TextOutputStream::WriteLine(std::string_view text)
{
    Write(text);
    Write("\n");
}

void TextOutputStream::Flush()
{
    // On a closed stream this does nothing, whereas Write() throws. For a new file it does not
    // commit: the target name still waits for Close() or the destructor.
    if (file_ && !file_->flush()) {
        failed_ = true;
        throw IOException("cannot write " + file_->fileName().toStdString() + ": " +
                          file_->errorString().toStdString());
    }
}

void TextOutputStream::Close()
{
    if (!file_) return;
    // Moved out first, so the stream counts as closed even if this throws and the destructor does
    // not finish the file again.
    std::unique_ptr<QFileDevice> f = std::move(file_);
    if (!finish(*f, failed_))
        throw IOException("cannot write " + f->fileName().toStdString() + ": " + f->errorString().toStdString());
}

// --- BinaryStream ---

BinaryStream::BinaryStream(std::unique_ptr<QFileDevice> file)
    : file_(std::move(file)), uncaught_(std::uncaught_exceptions())
{
}

BinaryStream::~BinaryStream()
{
    // The same unwinding rule as in ~TextOutputStream().
    if (file_) finish(*file_, failed_ || std::uncaught_exceptions() > uncaught_);
}

std::unique_ptr<BinaryStream> BinaryStream::Open(const FolderItem& file, bool writable)
{
    if (file.Directory()) throw IOException("cannot open " + file.AbsolutePath() + ": it is a folder");
    // Opening with ReadWrite would create a missing file, so existence is checked first.
    if (!file.Exists()) throw IOException("cannot open " + file.AbsolutePath() + ": it does not exist");
    auto f = std::make_unique<QFile>(qPath(file));
    if (!f->open(writable ? QIODevice::ReadWrite : QIODevice::ReadOnly)) throw IOException(describe(file, "open", *f));
    return std::unique_ptr<BinaryStream>(new BinaryStream(std::move(f)));
}

std::unique_ptr<BinaryStream> BinaryStream::Create(const FolderItem& file)
{
    return std::unique_ptr<BinaryStream>(new BinaryStream(openForNew(file)));
}

std::int64_t BinaryStream::Position() const
{
    return file_ ? file_->pos() : 0;
}

void BinaryStream::SetPosition(std::int64_t pos)
{
    // A negative position becomes 0.
    if (file_) file_->seek(pos < 0 ? 0 : pos);
}

std::int64_t BinaryStream::Length() const
{
    return file_ ? file_->size() : 0;
}

// width must be 1 to 4, the size of the buffer.
std::uint32_t BinaryStream::readNumber(int width)
{
    if (!file_ || !file_->isReadable()) return 0;
    unsigned char b[4] = {};
    const qint64 n = file_->read(reinterpret_cast<char*>(b), width);
    // With too few bytes left, the rest is skipped and 0 returned: ReadUInt32() with 3 bytes left
    // moves to the end. A 0 is therefore ambiguous unless the caller compares Position() with
    // Length().
    if (n != width) {
        file_->seek(file_->size());
        return 0;
    }
    std::uint32_t v = 0;
    // Builds the value from its highest byte down. Bytes 0x12 0x34 give 0x1234, or 0x3412 with
    // LittleEndian, where b[1] is taken first.
    for (int i = 0; i < width; ++i)
        v = (v << 8) | b[LittleEndian ? width - 1 - i : i];
    return v;
}

std::uint8_t BinaryStream::ReadUInt8()
{
    return std::uint8_t(readNumber(1));
}
std::int8_t BinaryStream::ReadInt8()
{
    // The narrowing cast restores the sign: 0xFF becomes -1.
    return std::int8_t(readNumber(1));
}
std::uint16_t BinaryStream::ReadUInt16()
{
    return std::uint16_t(readNumber(2));
}
std::int16_t BinaryStream::ReadInt16()
{
    return std::int16_t(readNumber(2));
}
std::uint32_t BinaryStream::ReadUInt32()
{
    return readNumber(4);
}
std::int32_t BinaryStream::ReadInt32()
{
    return std::int32_t(readNumber(4));
}

std::string BinaryStream::ReadBytes(std::size_t count)
{
    if (!file_ || !file_->isReadable() || count == 0) return {};
    // The buffer is limited to what remains: asking for 100 bytes with 8 left makes one of 8. A
    // position past the end counts as none left.
    const std::int64_t left = std::max<std::int64_t>(0, Length() - Position());
    std::string out(std::size_t(std::min<std::int64_t>(left, std::int64_t(count))), '\0');
    if (out.empty()) return out;
    const qint64 n = file_->read(out.data(), qint64(out.size()));
    // A failed read gives an empty string, a short one only the bytes that arrived.
    out.resize(n < 0 ? 0 : std::size_t(n));
    return out;
}

void BinaryStream::writeNumber(std::uint32_t v, int width)
{
    char b[4];
    // Takes the bytes of v from the lowest up: 0x1234 in two bytes is written as 0x34 0x12 with
    // LittleEndian, otherwise as 0x12 0x34.
    for (int i = 0; i < width; ++i)
        b[LittleEndian ? i : width - 1 - i] = char((v >> (8 * i)) & 0xFF);
    WriteBytes(std::string_view(b, std::size_t(width)));
}

void BinaryStream::WriteUInt8(std::uint8_t v)
{
    writeNumber(v, 1);
}
void BinaryStream::WriteInt8(std::int8_t v)
{
    // Goes through the unsigned type of the same width, so -1 is written as 0xFF.
    writeNumber(std::uint8_t(v), 1);
}
void BinaryStream::WriteUInt16(std::uint16_t v)
{
    writeNumber(v, 2);
}
void BinaryStream::WriteInt16(std::int16_t v)
{
    writeNumber(std::uint16_t(v), 2);
}
void BinaryStream::WriteUInt32(std::uint32_t v)
{
    writeNumber(v, 4);
}
void BinaryStream::WriteInt32(std::int32_t v)
{
    writeNumber(std::uint32_t(v), 4);
}

void BinaryStream::WriteBytes(std::string_view bytes)
{
    // Checked before the empty case, so even an empty write throws on a closed or read-only
    // stream.
    if (!file_ || !file_->isWritable())
        throw IOException("cannot write: the stream is closed or open for reading only");
    if (bytes.empty()) return;
    if (file_->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        failed_ = true;
        throw IOException("cannot write " + file_->fileName().toStdString() + ": " +
                          file_->errorString().toStdString());
    }
}

void BinaryStream::Close()
{
    // A second Close() does nothing.
    if (!file_) return;
    std::unique_ptr<QFileDevice> f = std::move(file_);
    if (!finish(*f, failed_))
        throw IOException("cannot write " + f->fileName().toStdString() + ": " + f->errorString().toStdString());
}

} // namespace plat
