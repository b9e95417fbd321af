#pragma once

#include "platform/FolderItem.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class QFileDevice;

namespace plat {

// A file that cannot be opened, read or written. The program's handlers catch it with every other error.
class IOException : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// Reads a text file line by line. The stream's encoding says how the file's bytes become text: Unknown and
// UTF8 give the bytes as they are (a UTF-8 byte-order mark at the start is skipped for UTF8), WindowsANSI
// converts them from Windows-1252 to UTF-8. Line ends "\n", "\r\n" and "\r" are all accepted.
class TextInputStream
{
  public:
    // Throws IOException when the file is missing, is a folder or cannot be read.
    static std::unique_ptr<TextInputStream> Open(const FolderItem& file);

    void setEncoding(Encoding e) { encoding_ = e; }
    Encoding encoding() const { return encoding_; }

    // The next line without its line end; "" at the end of the file.
    std::string ReadLine();
    // Everything from the current place to the end.
    std::string ReadAll();
    bool Eof() const { return pos_ >= bytes_.size(); }
    void Close()
    {
        bytes_.clear();
        pos_ = 0;
    }

  private:
    TextInputStream() = default;
    std::string text(std::string_view raw) const;

    std::string bytes_;
    std::size_t pos_ = 0;
    Encoding encoding_ = Encoding::Unknown;
};

// Writes a text file. Lines end with "\n". Text given to the stream is UTF-8; with the WindowsANSI encoding
// it is written as Windows-1252 (characters outside it as "?"), otherwise as it is.
class TextOutputStream
{
  public:
    // A new file at the place of file: written beside it and put in place when the stream is closed, so an
    // existing file stays whole until then and is kept when writing fails. Throws IOException when the file
    // cannot be made.
    static std::unique_ptr<TextOutputStream> Create(const FolderItem& file);
    // Opens file for adding at its end, making it when it is missing. Throws IOException when it cannot.
    static std::unique_ptr<TextOutputStream> Append(const FolderItem& file);
    // Closes. A created file whose stream is destroyed by an exception on its way is not put in place.
    ~TextOutputStream();

    void setEncoding(Encoding e) { encoding_ = e; }
    Encoding encoding() const { return encoding_; }

    // Throw IOException when the bytes cannot be written.
    void Write(std::string_view text);
    void WriteLine(std::string_view text);
    void Flush();
    // Finishes the file (for Create: puts it in place). Throws IOException when that fails; a created file
    // is then not put in place. Closing again does nothing.
    void Close();

  private:
    explicit TextOutputStream(std::unique_ptr<QFileDevice> file);

    std::unique_ptr<QFileDevice> file_;
    Encoding encoding_ = Encoding::Unknown;
    bool failed_ = false;
    int uncaught_;
};

// Reads and writes a file as bytes and 8-, 16- and 32-bit numbers, big-endian unless LittleEndian is set.
// Reading past the end gives 0 (or fewer bytes) and leaves the position at the end; it never throws.
class BinaryStream
{
  public:
    // Opens an existing file for reading, or for reading and writing in place. Throws IOException.
    static std::unique_ptr<BinaryStream> Open(const FolderItem& file, bool writable = false);
    // A new file at the place of file, written beside it and put in place on Close (see TextOutputStream).
    // Such a stream is only written. Throws IOException.
    static std::unique_ptr<BinaryStream> Create(const FolderItem& file);
    ~BinaryStream(); // as ~TextOutputStream

    bool LittleEndian = false;

    std::int64_t Position() const;
    void SetPosition(std::int64_t pos); // negative positions become 0
    std::int64_t Length() const;
    bool Eof() const { return Position() >= Length(); }

    std::uint8_t ReadUInt8();
    std::int8_t ReadInt8();
    std::uint16_t ReadUInt16();
    std::int16_t ReadInt16();
    std::uint32_t ReadUInt32();
    std::int32_t ReadInt32();
    // Up to count bytes; fewer at the end of the file.
    std::string ReadBytes(std::size_t count);

    // Throw IOException when the stream cannot be written.
    void WriteUInt8(std::uint8_t v);
    void WriteInt8(std::int8_t v);
    void WriteUInt16(std::uint16_t v);
    void WriteInt16(std::int16_t v);
    void WriteUInt32(std::uint32_t v);
    void WriteInt32(std::int32_t v);
    void WriteBytes(std::string_view bytes);

    // See TextOutputStream::Close.
    void Close();

  private:
    explicit BinaryStream(std::unique_ptr<QFileDevice> file);
    std::uint32_t readNumber(int width);
    void writeNumber(std::uint32_t v, int width);

    std::unique_ptr<QFileDevice> file_;
    bool failed_ = false;
    int uncaught_;
};

} // namespace plat
