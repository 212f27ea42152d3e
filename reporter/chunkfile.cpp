/*
 * Walks a file of nested chunks, checking each step against the bytes that are there. Opening sets
 * the image and the first label; readFileChunk() then accepts the file only if its top chunk spans
 * it exactly. From that chunk, subChunk(), readList() and readRecord() go down by offsets relative
 * to the parent's data, building each child through chunkAt(). A Chunk holds a pointer to its
 * ChunkFile and an offset but no data, so the ChunkFile must outlive it, and data() fetches the
 * bytes through slice().
 */
#include "chunkfile.h"

#include <algorithm>
#include <cstring>

#include "format.h"

namespace {

const ChunkLbl fileLabel("YLPR");

std::uint32_t storedVersion(const ChunkLbl& l) { return l.version; }
std::uint32_t noExtraWords(const ChunkLbl&) { return 0; }

// With align 4 a size of 5 becomes (5 + 3) / 4 * 4 = 8, and 8 stays 8. An align of 0 takes the
// early return too, so the division never sees zero.
std::uint64_t padded(std::uint64_t size, std::uint8_t align) {
    if (align <= 1) return size;
    return (size + align - 1) / align * align;
}

}  // namespace

// ---- ByteView

void ByteView::need(std::size_t offset, std::size_t count) const {
    // Compares count with what is left after offset, since offset + count could wrap around. The
    // first test keeps the subtraction from going below zero.
    if (offset > bytes_.size() || count > bytes_.size() - offset)
        throw Exception(format("Read of %d bytes at offset %d outside a range of %d bytes",
                               count, offset, bytes_.size()));
}

std::uint8_t ByteView::u8(std::size_t offset) const {
    need(offset, 1);
    return bytes_[offset];
}

std::int8_t ByteView::i8(std::size_t offset) const { return static_cast<std::int8_t>(u8(offset)); }

std::uint16_t ByteView::u16(std::size_t offset) const {
    need(offset, 2);
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

std::int16_t ByteView::i16(std::size_t offset) const {
    return static_cast<std::int16_t>(u16(offset));
}

std::uint32_t ByteView::u32(std::size_t offset) const {
    need(offset, 4);
    // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more moved up by 24
    // would run into the sign bit.
    return std::uint32_t(bytes_[offset]) | std::uint32_t(bytes_[offset + 1]) << 8 |
           std::uint32_t(bytes_[offset + 2]) << 16 | std::uint32_t(bytes_[offset + 3]) << 24;
}

std::int32_t ByteView::i32(std::size_t offset) const {
    return static_cast<std::int32_t>(u32(offset));
}

std::span<const unsigned char> ByteView::sub(std::size_t offset, std::size_t count) const {
    need(offset, count);
    return bytes_.subspan(offset, count);
}

std::string_view ByteView::text(std::size_t offset, std::size_t count) const {
    auto field = sub(offset, count);
    std::size_t n = 0;
    while (n < field.size() && field[n] != 0) ++n;
    // The result points into the viewed bytes and copies nothing, so it lasts only as long as they
    // do. A field without a zero byte comes back whole.
    return {reinterpret_cast<const char*>(field.data()), n};
}

// ---- ChunkLbl

ChunkLbl::ChunkLbl(std::string_view label4, std::uint32_t labelVersion) : version(labelVersion) {
    if (label4.size() != label.size())
        throw Exception(format("Chunk label '%s' is not four characters long", label4));
    std::memcpy(label.data(), label4.data(), label.size());
}

std::string ChunkLbl::shown() const {
    std::string s;
    for (char ch : label) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F)
            s += ch;
        else
            s += format("\\x%02X", c);
    }
    return s;
}

ChunkLbl ChunkLbl::fromBytes(std::span<const unsigned char, 8> bytes) {
    ChunkLbl l;
    std::memcpy(l.label.data(), bytes.data(), 4);
    l.version = ByteView(bytes).u32(4);
    return l;
}

// ---- Chunk

std::uint64_t Chunk::dataSize() const { return padded(sizeWord, align); }

std::uint32_t Chunk::version() const {
    // An empty rule is passed over, because calling an empty std::function throws.
    if (file && file->versionRule) return file->versionRule(lbl);
    return lbl.version;
}

ByteView Chunk::data() const {
    if (!file) throw Exception("Chunk without a file");
    return ByteView(file->slice(dataOffset(), end()));
}

// ---- ChunkFile

ChunkFile::ChunkFile(const std::string& fileName)
    : versionRule(storedVersion), headerExtraRule(noExtraWords) {
    const platform::Attributes attrs = platform::attributes(fileName);
    if (!attrs.ok) throw FileAttributeException(fileName + ": " + attrs.reason);
    if (attrs.directory) throw Exception(fileName + " is not a file");
    openFile(fileName);
}

ChunkFile::ChunkFile(const std::string& fileName, std::vector<unsigned char> bytes)
    : versionRule(storedVersion), headerExtraRule(noExtraWords) {
    if (bytes.empty()) throw Exception(fileName + ": an empty file cannot be mapped");
    memory_ = std::move(bytes);
    setBytes(fileName);
}

void ChunkFile::openFile(const std::string& fileName) {
    platform::FileImage image;
    try {
        // Opens into a local image first, so a failure here leaves the file that was open, and the
        // views into it, as they were.
        image = platform::FileImage(fileName);
    } catch (const platform::SystemError& e) {
        throw Exception(fileName + ": " + e.what());
    }
    image_ = std::move(image);
    memory_.clear();
    memory_.shrink_to_fit();
    setBytes(fileName);
}

void ChunkFile::setBytes(const std::string& fileName) {
    // The name comes first because slice() puts it in its messages. With fewer than 8 bytes
    // labelAt() gives no label, and readFileChunk() refuses the file later.
    fileName_ = fileName;
    firstLabel_ = labelAt(slice(0, std::min<std::uint64_t>(8, fileLength())), 0);
}

std::optional<ChunkLbl> ChunkFile::labelAt(std::span<const unsigned char> range,
                                           std::uint64_t offset) const {
    if (offset > range.size() || range.size() - offset < 8) return std::nullopt;
    return ChunkLbl::fromBytes(range.subspan(offset).first<8>());
}

ChunkLbl ChunkFile::readLabel(std::uint64_t offset) const {
    if (offset > fileLength() || fileLength() - offset < 8)
        throw Exception(format("Error reading file %s: no chunk header at offset %d", fileName_,
                               offset));
    return *labelAt(slice(offset, offset + 8), 0);
}

ChunkLbl ChunkFile::checkLabel(const ChunkLbl& wanted, std::uint64_t offset) const {
    const ChunkLbl found = readLabel(offset);
    if (!found.sameLabel(wanted))
        throw Exception(format("Bad chunk label (%s != %s)", found.shown(), wanted.shown()));
    // Tests the stored version word, not what versionRule would make of it.
    if (wanted.version != 0 && found.version != wanted.version)
        throw Exception(format("Bad chunk %s version (%d != %d)", found.shown(), found.version,
                               wanted.version));
    return found;
}

Chunk ChunkFile::open(const std::string& fileName) {
    openFile(fileName);
    return readFileChunk();
}

Chunk ChunkFile::readFileChunk() {
    if (!firstLabel_) throw Exception("Unknown file format reading file " + fileName_);
    if (!firstLabel_->sameLabel(fileLabel))
        throw Exception(format("Unknown file header '%s' reading file %s", firstLabel_->shown(),
                               fileName_));
    const Chunk top = chunkAt(0);
    // Padding counts: a size word of 5 needs a file of 12 + 8 = 20 bytes. Bytes left over after
    // the top chunk fail here just as missing ones do.
    if (top.totalLength() != fileLength())
        throw Exception(format("Bad file length (%d != %d) reading file %s", top.totalLength(),
                               fileLength(), fileName_));
    return top;
}

// The name stays for later messages. Without the reset of the label, fileVersion() would go on
// answering for the closed file.
void ChunkFile::close() {
    image_.close();
    memory_.clear();
    firstLabel_.reset();
}

std::span<const unsigned char> ChunkFile::fileBytes() const { return slice(0, fileLength()); }

std::span<const unsigned char> ChunkFile::slice(std::uint64_t from, std::uint64_t to) const {
    if (from > to || to > fileLength())
        throw Exception(format("Error reading file %s: bytes %d to %d lie outside the file",
                               fileName_, from, to));
    if (!image_.isOpen()) return std::span<const unsigned char>(memory_).subspan(from, to - from);
    try {
        return image_.view(from, to);
    } catch (const platform::SystemError& e) {
        throw Exception(format("Error reading file %s: %s", fileName_, e.what()));
    }
}

std::uint8_t ChunkFile::byteAt(std::uint64_t index) const { return slice(index, index + 1)[0]; }

std::uint64_t ChunkFile::fileLength() const {
    return image_.isOpen() ? image_.size() : memory_.size();
}

std::uint32_t ChunkFile::fileVersion() const { return firstLabel_ ? firstLabel_->version : 0; }

// Checks the header only. The data may still run past the end of the file, so readFileChunk() and
// subChunk() compare the chunk's extent with the range that has to hold it.
Chunk ChunkFile::chunkAt(std::uint64_t offset) const {
    Chunk c;
    c.file = this;
    c.offset = offset;
    c.lbl = readLabel(offset);
    // A size word cut off by the end of the file reads its missing bytes as 0.
    const auto word = slice(offset + 8, std::min(offset + 12, fileLength()));
    for (std::size_t i = 0; i < word.size(); ++i) c.sizeWord |= std::uint32_t(word[i]) << (8 * i);
    c.valid = true;
    return c;
}

// ---- Operations on chunks

Chunk subChunk(Chunk parent, const ChunkLbl& wanted, std::uint64_t rel) {
    if (!parent.file) throw Exception("Chunk without a file");
    const ChunkFile& file = *parent.file;
    const std::uint64_t parentEnd = parent.end();
    const std::uint64_t offset = parent.dataOffset() + rel;
    auto tooLong = [&] {
        return Exception(
            format("Error reading file %s: chunk label '%s' (%s) data size exceeded at offset %d",
                   file.fileName(), parent.lbl.shown(), wanted.shown(), offset));
    };
    // The test of rel comes first: past the parent's end, parentEnd - offset would wrap to a huge
    // number and pass. With 16 data bytes, rel 4 leaves 12, just enough for a header without data,
    // while rel 8 leaves 8 and fails.
    if (rel > parent.dataSize() || parentEnd - offset < Chunk::headerSize) throw tooLong();
    Chunk child = file.chunkAt(offset);
    if (child.end() > parentEnd) throw tooLong();
    if (!child.lbl.sameLabel(wanted))
        throw Exception(format(
            "Error reading file %s: chunk label '%s' does not match requested label '%s'",
            file.fileName(), child.lbl.shown(), wanted.shown()));
    return child;
}

std::uint64_t readList(Chunk parent, const ChunkLbl& list, const ChunkLbl& item,
                       std::vector<Chunk>& items, std::uint64_t rel) {
    const Chunk listChunk = subChunk(parent, list, rel);
    items.reserve(items.size() + 32);
    std::uint64_t p = 0;
    // Each pass moves on by at least the 12 header bytes, so the loop ends even with items that
    // hold no data. Items must fill the list exactly: two of 20 bytes fill 40, but 4 bytes left
    // over make subChunk() throw, with the items found so far already appended.
    while (p < listChunk.dataSize()) {
        const Chunk c = subChunk(listChunk, item, p);
        p += c.totalLength();
        items.push_back(c);
    }
    return listChunk.totalLength();
}

std::uint64_t readRecord(Chunk parent, const ChunkLbl& label, ByteView& dest,
                         std::size_t recordSize, std::uint64_t rel) {
    const Chunk rec = subChunk(parent, label, rel);
    // Compares the padded size, so a size word of 10 passes for a 12-byte record. dest changes
    // only once the checks are through.
    if (rec.dataSize() != recordSize)
        throw Exception(
            format("Chunk %s size and destination type size are not equal (%d != %d)",
                   rec.lbl.shown(), rec.dataSize(), recordSize));
    dest = rec.data();
    return rec.totalLength();
}
