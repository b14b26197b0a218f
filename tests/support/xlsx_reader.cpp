/*
 * Reads the cells of an .xlsx workbook so that a test can check what was written. ReadXlsx loads
 * the whole file, Unzip turns it into a map from member name to content, and the XML parts are
 * parsed from that map. Shared strings and style formats are read before the sheets, because cells
 * refer to both by index. Structural errors such as a truncated archive or a missing sheet part
 * are thrown as std::runtime_error.
 */
#include "support/xlsx_reader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarvelin::test {

namespace {

// Reads a little-endian number of up to four bytes, starting from its last byte: 50 4b 01 02 (hex)
// gives 0x02014b50. The bounds check here is what stops header reads past the end of the archive.
std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    if (at + static_cast<std::size_t>(bytes) > b.size()) throw std::runtime_error("zip: truncated");
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The members of a zip archive by name, uncompressed.
std::map<std::string, std::string> Unzip(const std::string& zip) {
    // The end record has 22 fixed bytes and may be followed by an archive comment, so the search
    // starts at the last place it can fit and moves towards the front.
    if (zip.size() < 22) throw std::runtime_error("zip: too short");
    std::size_t end = zip.size() - 22;  // the end record, searched for from the back
    while (Le(zip, end, 4) != 0x06054b50) {
        if (end == 0) throw std::runtime_error("zip: no end of central directory");
        --end;
    }
    // Offset 10 holds the number of entries, and offset 16 the position of the central directory.
    const std::uint32_t entries = Le(zip, end + 10, 2);
    std::size_t at = Le(zip, end + 16, 4);
    std::map<std::string, std::string> members;
    for (std::uint32_t e = 0; e < entries; ++e) {
        if (Le(zip, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad central directory");
        const std::uint32_t method = Le(zip, at + 10, 2);
        // Both sizes come from the central directory, since a zip written as a stream may leave
        // them zero in the local header.
        const std::uint32_t packed = Le(zip, at + 20, 4);
        const std::uint32_t size = Le(zip, at + 24, 4);
        const std::uint32_t nameLength = Le(zip, at + 28, 2);
        const std::uint32_t extra = Le(zip, at + 30, 2);
        const std::uint32_t comment = Le(zip, at + 32, 2);
        const std::uint32_t local = Le(zip, at + 42, 4);
        const std::string name = zip.substr(at + 46, nameLength);
        // Moves to the next directory entry: 46 fixed bytes, then three fields of variable length.
        at += 46 + nameLength + extra + comment;

        if (Le(zip, local, 4) != 0x04034b50) throw std::runtime_error("zip: bad local header of " + name);
        // The local header's own lengths are used, because its extra field can differ from the
        // directory's. For "xl/workbook.xml" (15 characters) at offset 0 with no extra field, the
        // data starts at 30 + 15 = 45.
        const std::size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        if (data + packed > zip.size()) throw std::runtime_error("zip: truncated member " + name);
        std::string out(size, '\0');
        if (method == 0) {
            out = zip.substr(data, packed);
        } else if (method == 8) {
            z_stream z{};
            // Negative window bits select raw deflate: zip members carry no zlib header or
            // checksum.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("zip: inflate");
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = size;
            // The whole member is inflated in one call, so any result but Z_STREAM_END means
            // damaged data or more output than the stated size. The state is released before the
            // throw.
            const int result = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (result != Z_STREAM_END) throw std::runtime_error("zip: cannot inflate " + name);
        } else {
            throw std::runtime_error("zip: unknown method of " + name);
        }
        members[name] = std::move(out);
    }
    return members;
}

QXmlStreamReader Xml(const std::map<std::string, std::string>& members, const std::string& name) {
    const auto it = members.find(name);
    if (it == members.end()) throw std::runtime_error("xlsx: no " + name);
    return QXmlStreamReader(QByteArray::fromStdString(it->second));
}

std::vector<std::string> SharedStrings(const std::map<std::string, std::string>& members) {
    std::vector<std::string> strings;
    // A workbook without shared strings may lack this part, so its absence is no error.
    if (!members.count("xl/sharedStrings.xml")) return strings;
    QXmlStreamReader xml = Xml(members, "xl/sharedStrings.xml");
    QString item;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            inItem = true;
            item.clear();
        } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
            // An item with formatted runs has several t elements, which are joined: "ab" and "cd"
            // become "abcd".
            item += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"si") {
            // Empty items are pushed too, as cells find their string by its position.
            strings.push_back(item.toStdString());
            inItem = false;
        }
    }
    return strings;
}

// The number format of each cell style (the "s" of a cell), as XlsxCell
// gives it.
std::vector<std::string> StyleFormats(const std::map<std::string, std::string>& members) {
    std::vector<std::string> formats;
    if (!members.count("xl/styles.xml")) return formats;
    QXmlStreamReader xml = Xml(members, "xl/styles.xml");
    std::map<int, std::string> codes;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt") {
            codes[xml.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                xml.attributes().value(QStringLiteral("formatCode")).toString().toStdString();
        } else if (xml.isStartElement() && xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (xml.isStartElement() && xml.name() == u"xf" && inCellXfs) {
            // Only the xf elements inside cellXfs count; those of cellStyleXfs would shift the
            // positions that cells refer to.
            const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
            // A code defined in the workbook comes first, then an empty string for id 0, and for
            // other ids the number itself, so 14 gives "#14".
            formats.push_back(codes.count(id) ? codes[id] : id == 0 ? std::string() : "#" + std::to_string(id));
        }
    }
    return formats;
}

}  // namespace

std::vector<XlsxSheet> ReadXlsx(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("xlsx: cannot open " + fileName);
    const auto members = Unzip(std::string(std::istreambuf_iterator<char>(in), {}));
    const std::vector<std::string> strings = SharedStrings(members);
    const std::vector<std::string> formats = StyleFormats(members);

    std::vector<XlsxSheet> sheets;
    QXmlStreamReader book = Xml(members, "xl/workbook.xml");
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == u"sheet")
            sheets.push_back({book.attributes().value(QStringLiteral("name")).toString().toStdString(), {}, {}});
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Sheets are matched to parts by position, the first listed to sheet1.xml, so the workbook
        // must number its parts in that order.
        QXmlStreamReader xml = Xml(members, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
        std::string reference, type, format;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"c") {
                // The c element comes before the value nested in it, so its attributes are kept
                // here until that value is read.
                reference = xml.attributes().value(QStringLiteral("r")).toString().toStdString();
                type = xml.attributes().value(QStringLiteral("t")).toString().toStdString();
                // A cell without an "s" attribute gives 0, the first style.
                const auto style = static_cast<std::size_t>(xml.attributes().value(QStringLiteral("s")).toInt());
                format = style < formats.size() ? formats[style] : std::string();
            } else if (xml.name() == u"v" || (xml.name() == u"t" && type == "inlineStr")) {
                const std::string value = xml.readElementText().toStdString();
                XlsxCell cell;
                // Formats are recorded only with a value, so a styled but empty cell appears in
                // neither map.
                if (!format.empty()) sheets[i].formats[reference] = format;
                if (type == "s") {
                    // The value is an index into the shared strings; at() throws when it is out of
                    // range.
                    cell.text = strings.at(std::stoul(value));
                } else {
                    cell.text = value;
                    // A cell with no type is a number by default; its text stays as written in the
                    // file.
                    cell.number = type.empty() || type == "n";
                }
                sheets[i].cells[reference] = cell;
            }
        }
        // atEnd() is also true after a parse error, so the loop alone can't tell a broken sheet
        // from a finished one.
        if (xml.hasError()) throw std::runtime_error("xlsx: bad sheet XML: " + xml.errorString().toStdString());
    }
    return sheets;
}

}  // namespace tarvelin::test
