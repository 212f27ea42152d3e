// Files built of nested chunks: a 4-byte label, a 32-bit version, a 32-bit
// size word and the data, padded to a multiple of 4. A ChunkFile holds an
// image of one such file and hands out Chunk handles; records and lists are
// viewed where they lie in the image, which takes from the file only the
// parts that are read.
//
// Offsets and sizes are 64-bit throughout, so that no padded size or chunk end
// can wrap around, whatever the size words hold.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exception.h"
#include "platform.h"

// The file system could not give a file's attributes. Kept apart from the
// other failures of opening a file, since main reports it on its own.
class FileAttributeException : public Exception {
public:
    using Exception::Exception;
    const char* kind() const override { return "FileAttributeException"; }
};

// Bounds-checked little-endian reads over a range of the file's image. Every read
// of file bytes goes through it; a read outside the range is a failure, never
// an access outside the file.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::span<const unsigned char> bytes() const { return bytes_; }
    const unsigned char* data() const { return bytes_.data(); }

    std::uint8_t u8(std::size_t offset) const;
    std::int8_t i8(std::size_t offset) const;
    std::uint16_t u16(std::size_t offset) const;
    std::int16_t i16(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    std::int32_t i32(std::size_t offset) const;
    // count bytes from offset.
    std::span<const unsigned char> sub(std::size_t offset, std::size_t count) const;
    // The text of a field of count bytes: it ends at its first zero byte or at
    // the end of the field.
    std::string_view text(std::size_t offset, std::size_t count) const;

private:
    void need(std::size_t offset, std::size_t count) const;
    std::span<const unsigned char> bytes_;
};

// The first 8 bytes of a chunk header: label and version. As a wanted label,
// version 0 means any version.
struct ChunkLbl {
    std::array<char, 4> label{'\xFF', '\xFF', '\xFF', '\xFF'};
    std::uint32_t version = 0;

    ChunkLbl() = default;
    // label must hold exactly four characters.
    explicit ChunkLbl(std::string_view label4, std::uint32_t labelVersion = 0);
    // The 8 bytes of a header as they lie in the file.
    static ChunkLbl fromBytes(std::span<const unsigned char, 8> bytes);

    std::string_view text() const { return {label.data(), label.size()}; }
    // The label for a message: printable ASCII as it stands, any other byte
    // as \xHH: a zero byte would cut the message short.
    std::string shown() const;
    bool sameLabel(const ChunkLbl& other) const { return label == other.label; }
};

class ChunkFile;

// A handle on one chunk of a file; a plain value.
struct Chunk {
    static constexpr std::uint64_t headerSize = 12;

    const ChunkFile* file = nullptr;
    std::uint64_t offset = 0;     // file offset of the header
    ChunkLbl lbl;                 // the header's label and version word
    std::uint32_t sizeWord = 0;   // the header's size word, padding not included
    bool valid = false;
    std::uint8_t align = 4;

    std::string label() const { return std::string(lbl.text()); }
    std::uint32_t size() const { return sizeWord; }
    // The size word rounded up to the padding unit.
    std::uint64_t dataSize() const;
    // The version through the file's version rule.
    std::uint32_t version() const;
    std::uint64_t dataOffset() const { return offset + headerSize; }
    std::uint64_t end() const { return dataOffset() + dataSize(); }
    std::uint64_t totalLength() const { return headerSize + dataSize(); }
    // The padded data in the file's image.
    ByteView data() const;
};

class ChunkFile {
public:
    // Fails with FileAttributeException when the attributes of the name cannot
    // be read, with "<name> is not a file" for a directory and with the
    // system's text when the file cannot be opened: also when it is empty or
    // no regular file.
    explicit ChunkFile(const std::string& fileName);
    // A file held in memory instead, named fileName in messages. For tests:
    // an exactly-sized copy lets a memory checker see any read past the end,
    // which the image's last block hides. Empty bytes fail as an empty file
    // does.
    ChunkFile(const std::string& fileName, std::vector<unsigned char> bytes);
    virtual ~ChunkFile() = default;
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    // The 8 bytes at offset of range; none when they do not fit.
    virtual std::optional<ChunkLbl> labelAt(std::span<const unsigned char> range,
                                            std::uint64_t offset) const;
    // The 8 bytes at a file offset; a failure when they do not fit.
    virtual ChunkLbl readLabel(std::uint64_t offset) const;
    // The label at offset, which must bear the wanted label (and version, when
    // the wanted one is not 0).
    virtual ChunkLbl checkLabel(const ChunkLbl& wanted, std::uint64_t offset) const;
    // Opens another file in place of this one (every earlier view ends) and
    // checks its top chunk.
    virtual Chunk open(const std::string& fileName);
    // The top chunk: labelled "YLPR", as long as the file.
    virtual Chunk readFileChunk();
    virtual void close();
    // The whole file, every byte of it read.
    virtual std::span<const unsigned char> fileBytes() const;
    // Bytes from..to of the file; a failure unless from <= to <= fileLength(),
    // and when the file cannot give them (it may have been cut short since it
    // was opened). Every read of file bytes comes through here; the bytes
    // stay at their address until the file is closed.
    virtual std::span<const unsigned char> slice(std::uint64_t from, std::uint64_t to) const;
    virtual std::uint8_t byteAt(std::uint64_t index) const;
    virtual std::uint64_t fileLength() const;
    // The version word of the first label as stored; 0 without one.
    virtual std::uint32_t fileVersion() const;
    virtual Chunk chunkAt(std::uint64_t offset) const;

    const std::string& fileName() const { return fileName_; }

    // Gives the version of a chunk from its header.
    std::function<std::uint32_t(const ChunkLbl&)> versionRule;
    // Extra 4-byte words in a chunk header; always 0.
    std::function<std::uint32_t(const ChunkLbl&)> headerExtraRule;

private:
    void openFile(const std::string& fileName);

    void setBytes(const std::string& fileName);

    platform::FileImage image_;
    std::vector<unsigned char> memory_;   // used instead of image_ when set
    std::string fileName_;
    std::optional<ChunkLbl> firstLabel_;
};

// The child that starts rel bytes into parent's data. It must fit in the
// parent and bear the wanted label; its version is not checked.
Chunk subChunk(Chunk parent, const ChunkLbl& wanted, std::uint64_t rel);

// The list chunk at rel in parent and its items, all labelled item, appended
// to items. Returns the list's total length.
std::uint64_t readList(Chunk parent, const ChunkLbl& list, const ChunkLbl& item,
                       std::vector<Chunk>& items, std::uint64_t rel);

// The record chunk at rel in parent, whose padded data must be exactly
// recordSize bytes; dest becomes a view of that data. Returns the chunk's
// total length.
std::uint64_t readRecord(Chunk parent, const ChunkLbl& label, ByteView& dest,
                         std::size_t recordSize, std::uint64_t rel);

// The same for a record type R with a constant recordSize and a ByteView
// member view.
template <class R>
    requires requires(R r) {
        { R::recordSize } -> std::convertible_to<std::size_t>;
        r.view;
    }
std::uint64_t readRecord(Chunk parent, const ChunkLbl& label, R& dest, std::uint64_t rel) {
    return readRecord(parent, label, dest.view, R::recordSize, rel);
}
