/*
 * Reads a GPI file back into plain structs and throws at the first thing that breaks the layout.
 * Everything goes through a cursor bounded to one record: taking a record from it yields a second
 * cursor over that record's content and moves the first one past it, so the readers nest as the
 * records do, from file to category to area to POI. Fields must be read in file order, since a
 * cursor only moves forward. Values the structs have no place for are checked or skipped.
 */
#include "tests/conversion/gpi_file_reader.h"

#include <stdexcept>

namespace velkor::test {

namespace {

// Walks the bytes from at_ up to end_; at_ never passes end_, because each step forward goes
// through Need first. Positions count from the start of the whole file, in nested cursors too, so
// an error names a byte that can be looked up in a dump. Only a view is held: the input must
// outlive the cursor.
class Cursor {
public:
    Cursor(std::string_view bytes, std::size_t at, std::size_t end) : bytes_(bytes), at_(at), end_(end) {}

    // Little-endian, for n up to 4: the bytes 2C 01 give 0x012C, which is 300. Without the cast to
    // unsigned char, a byte from 0x80 up could be sign-extended over the bits of the others.
    std::uint32_t U(int n) {
        Need(static_cast<std::size_t>(n));
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint32_t{static_cast<unsigned char>(bytes_[at_++])} << (8 * i);
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U(4)); }
    std::string_view Bytes(std::size_t n) {
        Need(n);
        const std::string_view b = bytes_.substr(at_, n);
        at_ += n;
        return b;
    }
    // A text with its length, its language "EN" and its own length.
    std::string Text() {
        // The outer length also counts the two language bytes and the two bytes of the inner
        // length: for "Geocaches" it is 13 and the inner one 9.
        const std::uint32_t total = U(4);
        if (Bytes(2) != "EN") Fail("text without its language");
        const std::uint32_t length = U(2);
        if (total != length + 4) Fail("text whose two lengths disagree");
        return std::string(Bytes(length));
    }
    // A record inside this one: its type, and a cursor over its content.
    struct Record Next();
    bool AtEnd() const { return at_ == end_; }
    std::size_t At() const { return at_; }
    void ExpectEnd(const char* what) {
        if (!AtEnd()) Fail(std::string("bytes left at the end of ") + what);
    }
    // The position is where the cursor stands now, so a wrong value is reported at the byte after
    // it, not at its start.
    [[noreturn]] void Fail(const std::string& why) const {
        throw std::runtime_error("GPI at byte " + std::to_string(at_) + ": " + why);
    }

private:
    // The subtraction cannot wrap, as at_ never passes end_; at_ + n could, for a huge size where
    // size_t has 32 bits.
    void Need(std::size_t n) const {
        if (end_ - at_ < n) Fail("record ends early");
    }
    std::string_view bytes_;
    std::size_t at_, end_;
};

struct Record {
    std::uint32_t type;
    std::size_t ownEnd;  // where its own fields end
    Cursor content;
};

// The size leaves out the type, itself and the own size. A POI named "GC1;Trad;A" with an alert
// has 29 bytes of own fields and an alert record of 20 bytes, so its size is 49 and its own size
// 29. Types without the bit 0x80000 carry no own size, and their own part is the whole content.
Record Cursor::Next() {
    const std::uint32_t type = U(4);
    const std::uint32_t size = U(4);
    std::size_t ownEnd = 0;
    if (type & 0x80000) {
        const std::uint32_t own = U(4);
        if (own > size) Fail("own fields beyond the record");
        ownEnd = at_ + own;
    }
    // Checked before the inner cursor is made, so that no record can reach beyond the one it lies
    // in.
    Need(size);
    Cursor content(bytes_, at_, at_ + size);
    if (!(type & 0x80000)) ownEnd = at_ + size;
    // Moves past the record whether or not its content is ever read; bytes left over inside show
    // only when the caller checks the returned cursor.
    at_ += size;
    return {type, ownEnd, content};
}

GpiPoi ReadPoi(Record& record) {
    Cursor& c = record.content;
    GpiPoi poi;
    poi.latitude = c.I32();
    poi.longitude = c.I32();
    if (c.U(2) != 1) c.Fail("POI without its fixed 1");
    poi.alertFlag = c.U(1) != 0;
    poi.name = c.Text();
    // Reading goes on from the cursor, not from ownEnd, so a wrong own size would pass unnoticed
    // without this comparison.
    if (c.At() != record.ownEnd) c.Fail("POI's own size wrong");
    while (!c.AtEnd()) {
        Record inner = c.Next();
        Cursor& ic = inner.content;
        switch (inner.type) {
            case 3:
                poi.alertMetres = static_cast<std::uint16_t>(ic.U(2));
                if (ic.U(2) != 0) ic.Fail("alert with a speed");
                ic.Bytes(4);
                ic.U(1);
                ic.U(1);
                if (ic.U(1) != 4) ic.Fail("alert not by distance");
                ic.U(1);
                break;
            case 4:
                poi.iconReference = static_cast<std::uint16_t>(ic.U(2));
                break;
            case 0xA:
                poi.comment = ic.Text();
                break;
            default:
                ic.Fail("unknown record in a POI: " + std::to_string(inner.type));
        }
        ic.ExpectEnd("a POI's record");
    }
    return poi;
}

GpiArea ReadArea(Record& record) {
    Cursor& c = record.content;
    GpiArea area;
    area.north = c.I32();
    area.east = c.I32();
    area.south = c.I32();
    area.west = c.I32();
    c.U(4);
    if (c.U(2) != 1) c.Fail("area without its fixed 1");
    area.alertFlag = c.U(1) != 0;
    if (c.At() != record.ownEnd) c.Fail("area's own size wrong");
    while (!c.AtEnd()) {
        Record inner = c.Next();
        if (inner.type != 0x80002) c.Fail("no POI in an area");
        area.pois.push_back(ReadPoi(inner));
    }
    return area;
}

GpiIcon ReadIcon(Cursor& c) {
    GpiIcon icon;
    if (c.U(2) != 0) c.Fail("icon not numbered 0");
    icon.height = static_cast<int>(c.U(2));
    icon.width = static_cast<int>(c.U(2));
    icon.rowBytes = static_cast<int>(c.U(2));
    icon.bitsPerPixel = static_cast<int>(c.U(2));
    c.U(2);
    const std::uint32_t pixelBytes = c.U(4);
    if (c.U(4) != 0x2C) c.Fail("icon without its 0x2C");
    icon.paletteEntries = c.U(4);
    icon.transparent = c.U(4);
    if (c.U(4) != 1) c.Fail("icon without transparency");
    // For 22 by 22 pixels in rows of 24 bytes, pixelBytes is 528 and this value 572.
    if (c.U(4) != pixelBytes + 0x2C) c.Fail("icon's sizes disagree");
    if (icon.bitsPerPixel != 8 || icon.rowBytes < icon.width || icon.rowBytes % 4 != 0 ||
        pixelBytes != static_cast<std::uint32_t>(icon.rowBytes * icon.height))
        c.Fail("icon rows of another shape");
    // Each row is taken with its padding but only its first width bytes are kept, 22 of 24 for
    // such an icon, so a pixel is found at row * width + x.
    for (int row = 0; row < icon.height; ++row) {
        const std::string_view bytes = c.Bytes(static_cast<std::size_t>(icon.rowBytes));
        for (int x = 0; x < icon.width; ++x) icon.pixels.push_back(static_cast<std::uint8_t>(bytes[x]));
    }
    for (std::uint32_t i = 0; i < icon.paletteEntries; ++i) {
        // Red comes first and so lands in the lowest byte: 12 34 56 00 reads as 0x563412 and is
        // stored as 0x123456.
        const std::uint32_t rgb0 = c.U(4);  // R, G, B, 0 in that order
        icon.palette.push_back(((rgb0 & 0xFF) << 16) | (rgb0 & 0xFF00) | ((rgb0 >> 16) & 0xFF));
    }
    c.ExpectEnd("the icon");
    return icon;
}

}  // namespace

std::size_t GpiFile::PoiCount() const {
    std::size_t n = 0;
    for (const GpiArea& a : areas) n += a.pois.size();
    return n;
}

GpiFile ReadGpiFile(std::string_view bytes) {
    GpiFile file;
    Cursor top(bytes, 0, bytes.size());
    Record header = top.Next();
    if (header.type != 0) top.Fail("no header first");
    if (header.content.Bytes(8) != "GRMREC00") header.content.Fail("no GRMREC00");
    file.date = header.content.U(4);
    header.content.U(2);
    file.headerName = std::string(header.content.Bytes(header.content.U(2)));
    header.content.ExpectEnd("the header");

    Record poiHeader = top.Next();
    if (poiHeader.type != 1) top.Fail("no POI header second");
    // The literal is in two pieces because \0 followed by 00 would be read as a single octal
    // escape. The length is given because a view made from the pointer alone would end at the
    // first zero byte.
    if (poiHeader.content.Bytes(8) != std::string_view("POI\0\0\0"
                                                       "00",
                                                       8))
        poiHeader.content.Fail("no POI mark");
    file.codePage = static_cast<std::uint16_t>(poiHeader.content.U(2));
    poiHeader.content.U(2);
    poiHeader.content.ExpectEnd("the POI header");

    Record category = top.Next();
    if (category.type != 0x80009) top.Fail("no category third");
    Cursor& c = category.content;
    file.category = c.Text();
    // The category's own part holds its name and the areas; an icon may only follow it. This turns
    // true when a record starts exactly at ownEnd.
    bool afterOwn = false;
    while (!c.AtEnd()) {
        if (c.At() == category.ownEnd) afterOwn = true;
        Record inner = c.Next();
        if (inner.type == 0x80008) {
            if (afterOwn) c.Fail("area after the category's own part");
            file.areas.push_back(ReadArea(inner));
        } else if (inner.type == 5) {
            if (!afterOwn || file.icon) c.Fail("icon out of place");
            file.icon = ReadIcon(inner.content);
        } else {
            c.Fail("unknown record in the category: " + std::to_string(inner.type));
        }
    }
    // Without an icon the loop ends at ownEnd before afterOwn can be set, which is valid. An area
    // running across ownEnd leaves it unset as well, but ends elsewhere and fails here.
    if (!afterOwn && c.At() != category.ownEnd) c.Fail("category's own size wrong");

    Record end = top.Next();
    if (end.type != 0xFFFF || !end.content.AtEnd()) top.Fail("no end record");
    top.ExpectEnd("the file");
    return file;
}

}  // namespace velkor::test
