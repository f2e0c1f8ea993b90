/*
 * Builds an Excel 97-2003 workbook (BIFF8 records inside an OLE2 compound file) from rows of
 * variants. Cells gather in memory for the current sheet; a full sheet is moved to a temporary
 * file and a new one begins with the same titles. Texts go into one table shared by the whole
 * workbook, and cells hold only their index in it. save() closes the current sheet, builds the
 * workbook globals with that table, fills in where each sheet starts, and writes header, stream,
 * directory and sector tables in that order. It then puts the writer back, so rows can still be
 * added and saved again.
 */
#include "export/XlsWriter.h"

#include "devices/GeneralNumber.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarel {

namespace {

// BIFF8 record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
};

// Largest data part of one record.
constexpr int kMaxRecordData = 8224;

// Cell formats: 15 style formats come first, as every reader expects.
constexpr quint16 kXfGeneral = 15;
// These indexes are positions in the XF list that globals() writes; adding or moving an XF there
// changes which format the cells get.
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfDateTime = 17;
constexpr quint16 kXfTitle = 18;
// Excel keeps the numbers below 164 for its built-in formats, so custom ones start here.
constexpr quint16 kFormatDate = 164;
constexpr quint16 kFormatDateTime = 165;

void put8(QByteArray& b, quint8 v) { b.append(char(v)); }
void put16(QByteArray& b, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& b, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}
void putUtf16(QByteArray& b, const QString& s, qsizetype from, qsizetype count)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Memory already holds UTF-16 in the file's byte order here, so the characters are copied in
    // one piece.
    b.append(reinterpret_cast<const char*>(s.utf16() + from), count * 2);
#else
    for (qsizetype i = from; i < from + count; ++i) put16(b, s.at(i).unicode());
#endif
}

// A cell record (NUMBER or LABELSST) laid out in place: type, length, row,
// column, format, then its value.
template <size_t N>
struct CellRecord {
    // The puts do no bounds check: together they must fill exactly N bytes, the 4-byte type and
    // length included. LABELSST is 4 + 10 = 14, NUMBER 4 + 14 = 18.
    char bytes[N];
    size_t at = 0;
    void put16(quint16 v)
    {
        qToLittleEndian(v, bytes + at);
        at += 2;
    }
    void put32(quint32 v)
    {
        qToLittleEndian(v, bytes + at);
        at += 4;
    }
    void putDouble(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, bytes + at);
        at += 8;
    }
};

// Frames `data` as one record. The length field has 16 bits and nothing is split here, so callers
// keep `data` within kMaxRecordData; the shared strings, which can exceed it, are framed by hand
// in globals().
void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}

// A 16-bit counted string, stored as UTF-16.
QByteArray unicodeString(const QString& s)
{
    QByteArray b;
    // The count is in UTF-16 units, so a character outside the basic plane counts as two.
    put16(b, quint16(s.size()));
    // Option byte 1 says that the characters take two bytes each.
    put8(b, 0x01);
    putUtf16(b, s, 0, s.size());
    return b;
}

// An 8-bit counted string, stored as UTF-16.
QByteArray shortUnicodeString(const QString& s)
{
    QByteArray b;
    // The count is one byte, so this form is only for short fixed names such as the font and
    // "Sheet1".
    put8(b, quint8(s.size()));
    put8(b, 0x01);
    putUtf16(b, s, 0, s.size());
    return b;
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, kind);   // 0x0005 workbook globals, 0x0010 worksheet
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x00000006);
    return d;
}

QByteArray font(bool bold)
{
    QByteArray d;
    put16(d, 200); // 10 points
    put16(d, 0);
    put16(d, 0x7FFF);
    put16(d, bold ? 700 : 400);
    put16(d, 0);
    put8(d, 0);
    put8(d, 0);
    put8(d, 0);
    put8(d, 0);
    d.append(shortUnicodeString(QStringLiteral("Arial")));
    return d;
}

// `fontIndex` counts the FONT records and `format` is a FORMAT number, 0 being General. A cell XF
// refers to style XF 0 as its parent, which is why the style XFs are written first.
QByteArray xf(quint16 fontIndex, quint16 format, bool style)
{
    QByteArray d;
    put16(d, fontIndex);
    put16(d, format);
    put16(d, style ? 0xFFF5 : 0x0001); // style: parent none; cell: locked, parent style 0
    put8(d, 0x20);                     // bottom aligned
    put8(d, 0);
    put8(d, 0);
    put8(d, style ? 0x00 : 0xF8);
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);
    return d;
}

// Days since 1899-12-30, the day count of a 1900-system workbook.
double serialDay(const QDateTime& t)
{
    static const QDate epoch(1899, 12, 30);
    // The whole part is the day and the fraction the time of day: 2000-01-01 12:00 gives 36526.5.
    // This epoch matches Excel from 1900-03-01 (day 61) on, because Excel counts a 29 February
    // 1900 that did not exist.
    return double(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// Compound document (OLE2) constants: 512-byte sectors.
constexpr quint32 kSector = 512;
// Markers used in place of a sector number in the FAT and in the header.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
// The number of FAT sectors the header can list by itself; further ones are listed in DIFAT
// sectors.
constexpr quint32 kHeaderDifat = 109;
// Sector numbers take 4 bytes, so a sector holds 128 of them.
constexpr quint32 kPerSector = kSector / 4;
// A stream below this size would belong in the mini stream: the Workbook
// stream is padded up to it instead.
constexpr quint32 kMiniCutoff = 4096;

// Builds one 128-byte directory entry, so four fill a sector. `child` is the index of another
// entry, `start` a sector number. An empty name makes an unused entry.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e;
    if (!name.isEmpty()) {
        putUtf16(e, name, 0, name.size());
        put16(e, 0);
    }
    // The name field is 64 bytes with its terminator, so a name has 31 characters at the most.
    e.append(QByteArray(64 - e.size(), '\0'));
    // The length is in bytes and counts the terminator: "Workbook" gives (8 + 1) * 2 = 18.
    put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    put8(e, type);
    put8(e, name.isEmpty() ? 0 : 1); // black
    put32(e, kNoStream);             // left sibling
    put32(e, kNoStream);             // right sibling
    put32(e, child);
    e.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class id, state bits, times
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    return e;
}

void writeAll(QSaveFile& f, const QByteArray& b)
{
    if (f.write(b) != b.size()) throw XlsError(f.errorString());
}

} // namespace

XlsWriter::XlsWriter(const QStringList& titles) : titles_(titles), sheets_(std::make_unique<QTemporaryFile>())
{
    // The size must be a power of two, because stringIndex() masks with size - 1. The table has to
    // exist before startSheet(), which already stores the titles in it.
    stringSlots_.assign(size_t(1) << 16, 0);
    if (titles_.size() > kMaxColumns)
        throw XlsError(QStringLiteral("A sheet holds %1 columns at the most").arg(kMaxColumns));
    if (!sheets_->open()) throw XlsError(sheets_->errorString());
    startSheet();
}

XlsWriter::~XlsWriter() = default;

// The finished sheets plus the one being filled, which exists from construction on.
int XlsWriter::sheetCount() const
{
    return int(sheetSizes_.size()) + 1;
}

void XlsWriter::startSheet()
{
    // The number of records is not known yet, so only the cells are kept here; finishSheet() puts
    // the sheet's opening records in front of them.
    cells_.clear();
    // Room for a full sheet of number cells (32 MB at the most), so the
    // records are not copied as the sheet grows; pages never written are
    // never taken.
    cells_.reserve(std::min<qsizetype>(qsizetype(kRowsPerSheet) * titles_.size() * 18, qsizetype(32) << 20));
    sheetRow_ = 0;
    // Row 0 of every sheet repeats the titles, so data starts at row 1 and a sheet holds
    // kRowsPerSheet - 1 data rows.
    for (int c = 0; c < titles_.size(); ++c) addTextCell(0, c, kXfTitle, titles_.at(c));
    sheetRow_ = 1;
}

// Wraps the gathered cells into a complete worksheet and appends it to the temporary file. Its
// size is noted because save() works out the sheet offsets from these sizes, in the same order as
// the sheets lie in the file.
void XlsWriter::finishSheet()
{
    QByteArray sheet;
    record(sheet, kBof, bof(0x0010));
    QByteArray dim;
    put32(dim, 0);
    // The row and column bounds are one past the last used: titles and 10 rows give 11.
    put32(dim, quint32(sheetRow_));
    put16(dim, 0);
    put16(dim, quint16(titles_.size()));
    put16(dim, 0);
    record(sheet, kDimensions, dim);
    // The cells are already framed records, so they are appended as they are.
    sheet.append(cells_);
    QByteArray w2;
    put16(w2, sheetSizes_.isEmpty() ? 0x06B6 : 0x00B6); // the first sheet is the selected one
    put16(w2, 0);
    put16(w2, 0);
    put16(w2, 64);
    put16(w2, 0);
    put16(w2, 0);
    put16(w2, 0);
    put32(w2, 0);
    record(sheet, kWindow2, w2);
    record(sheet, kEof, {});
    if (sheets_->write(sheet) != sheet.size()) throw XlsError(sheets_->errorString());
    sheetSizes_.append(quint32(sheet.size()));
    cells_.clear();
}

// Returns the table index of `text`, adding it when it is new. A slot holds the upper hash half in
// its upper 32 bits and index + 1 in its lower 32, so 0 can mean empty: the first text, index 0,
// is stored as 1.
quint32 XlsWriter::stringIndex(const QString& text)
{
    // The slot's place comes from the upper half of the hash, which the slot
    // keeps: the table grows without reading a text again.
    const quint64 high = quint64(qHash(QStringView(text), size_t(0x5a7e1))) & 0xFFFFFFFF00000000ull;
    size_t mask = stringSlots_.size() - 1;
    size_t i = size_t(high >> 32) & mask;
    // Linear probing; it ends because the table is at most half full and so has an empty slot.
    for (;; i = (i + 1) & mask) {
        const quint64 slot = stringSlots_[i];
        if (slot == 0) break;
        if ((slot & 0xFFFFFFFF00000000ull) == high) {
            const quint32 id = quint32(slot) - 1;
            // Different texts can share the upper hash half, so the text itself decides.
            if (strings_.at(id) == text) return id;
        }
    }
    strings_.append(text);
    stringChars_ += text.size();
    const quint32 id = quint32(strings_.size() - 1);
    stringSlots_[i] = high | (id + 1);
    // Kept at most half full.
    if (size_t(strings_.size()) * 2 > stringSlots_.size()) {
        // Doubling keeps the size a power of two. It first happens at the 32769th text, as 65538
        // exceeds 65536 slots. Indexes already handed out to cells stay valid, since only the
        // slots move.
        std::vector<quint64> grown(stringSlots_.size() * 2, 0);
        mask = grown.size() - 1;
        for (const quint64 slot : stringSlots_) {
            if (slot == 0) continue;
            size_t at = size_t(slot >> 32) & mask;
            while (grown[at] != 0) at = (at + 1) & mask;
            grown[at] = slot;
        }
        stringSlots_.swap(grown);
    }
    return id;
}

void XlsWriter::addTextCell(int row, int col, quint16 xfIndex, const QString& text)
{
    // An empty text writes no cell and leaves the cell blank.
    if (text.isEmpty()) return;
    // Cut before the lookup, so texts that differ only after the limit share one entry.
    const quint32 id = stringIndex(text.size() > kMaxCellText ? text.left(kMaxCellText) : text);
    // Counts text cells, repeats included; the string table's header needs this total besides the
    // number of different texts.
    ++stringRefs_;
    CellRecord<14> r;
    r.put16(kLabelSst);
    r.put16(10);
    r.put16(quint16(row));
    r.put16(quint16(col));
    r.put16(xfIndex);
    r.put32(id);
    cells_.append(r.bytes, sizeof r.bytes);
}

// Appends one row. Cells beyond the titles are dropped, and a short row leaves its last columns
// blank. Null and invalid values write nothing, but the row still counts, so later rows keep their
// place.
void XlsWriter::addRow(const QVariantList& cells)
{
    // Tested before adding, not after, so a sheet that is exactly full is not followed by one with
    // titles alone.
    if (sheetRow_ >= kRowsPerSheet) {
        finishSheet();
        startSheet();
    }
    const int row = sheetRow_;
    const int columns = int(qMin(cells.size(), qsizetype(titles_.size())));
    for (int c = 0; c < columns; ++c) {
        const QVariant& v = cells.at(c);
        if (v.isNull() || !v.isValid()) continue;
        double number = 0;
        quint16 format = kXfGeneral;
        const int type = v.typeId();
        if (type == QMetaType::QString) {
            // The type was just checked, so the string is read in place without a conversion or a
            // copy.
            addTextCell(row, c, kXfGeneral, *static_cast<const QString*>(v.constData()));
            continue;
        }
        if (type == QMetaType::Double) {
            number = *static_cast<const double*>(v.constData());
            // NaN and infinity leave the cell blank.
            if (!std::isfinite(number)) continue;
        } else if (type == QMetaType::QDate) {
            if (!v.toDate().isValid()) continue;
            // Dates are stored as plain numbers; only the cell's format makes a reader show them
            // as dates.
            number = serialDay(v.toDate().startOfDay());
            format = kXfDate;
        } else if (v.typeId() == QMetaType::QDateTime) {
            if (!v.toDateTime().isValid()) continue;
            number = serialDay(v.toDateTime());
            format = kXfDateTime;
        } else if (IsNumberValue(v) || v.typeId() == QMetaType::Bool) {
            // A Bool is written as the number 1 or 0.
            number = v.toDouble();
            if (!std::isfinite(number)) continue;
        } else {
            // Other types are written as the text QVariant makes of them, and as nothing when that
            // text is empty.
            addTextCell(row, c, kXfGeneral, v.toString());
            continue;
        }
        CellRecord<18> r;
        r.put16(kNumber);
        r.put16(14);
        r.put16(quint16(row));
        r.put16(quint16(c));
        r.put16(format);
        r.putDouble(number);
        cells_.append(r.bytes, sizeof r.bytes);
    }
    ++sheetRow_;
    ++rows_;
}

// Builds the part of the stream that precedes the sheets. The sheet offsets depend on its final
// size, so they are written as 0 and `offsetAt` receives the place of each one for save() to fill
// in.
QByteArray XlsWriter::globals(QList<qsizetype>& offsetAt) const
{
    QByteArray g;
    // The shared strings take most of it: 3 bytes a string, 2 a character,
    // and a CONTINUE header and option byte per record.
    const qsizetype sstBytes = qsizetype(strings_.size()) * 3 + stringChars_ * 2;
    g.reserve(sstBytes + sstBytes / (kMaxRecordData - 8) * 8 + qsizetype(sheetSizes_.size()) * 32 + 8192);
    record(g, kBof, bof(0x0005));
    QByteArray cp;
    put16(cp, 1200); // UTF-16
    record(g, kCodePage, cp);
    QByteArray w1;
    for (quint16 v : {quint16(0), quint16(0), quint16(0x4000), quint16(0x2000), quint16(0x0038), quint16(0),
                      quint16(0), quint16(1), quint16(0x0258)})
        put16(w1, v);
    record(g, kWindow1, w1);
    QByteArray dm;
    put16(dm, 0);
    record(g, kDateMode, dm);
    record(g, kFont, font(false));
    // Font 1, the bold one that the title XF refers to by position.
    record(g, kFont, font(true));
    record(g, kFont, font(false));
    record(g, kFont, font(false));
    for (const auto& [index, text] : {std::pair{kFormatDate, QStringLiteral("yyyy-mm-dd")},
                                      std::pair{kFormatDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss")}}) {
        QByteArray f;
        put16(f, index);
        f.append(unicodeString(text));
        record(g, kFormat, f);
    }
    for (int i = 0; i < 15; ++i) record(g, kXf, xf(0, 0, true));
    record(g, kXf, xf(0, 0, false));               // 15 general
    record(g, kXf, xf(0, kFormatDate, false));     // 16 date
    record(g, kXf, xf(0, kFormatDateTime, false)); // 17 date and time
    record(g, kXf, xf(1, 0, false));               // 18 title (bold)
    QByteArray st;
    put16(st, 0x8000); // built-in style of XF 0
    put8(st, 0);       // Normal
    put8(st, 0xFF);
    record(g, kStyle, st);

    offsetAt.clear();
    for (int i = 0; i < sheetSizes_.size(); ++i) {
        QByteArray bs;
        // Taken before the record is appended: it is the place of the 4 offset bytes that start
        // its data.
        offsetAt.append(g.size() + 4); // after the record's type and length
        put32(bs, 0);
        put8(bs, 0);
        put8(bs, 0);
        bs.append(shortUnicodeString(QStringLiteral("Sheet%1").arg(i + 1)));
        record(g, kBoundSheet, bs);
    }

    // Shared strings: split over CONTINUE records at the record limit; a
    // string's header never splits, and a string's characters continue
    // after one option byte. EXTSST points into every eighth or so string.
    const quint32 unique = quint32(strings_.size());
    // Keeps the EXTSST list at 128 entries or fewer, so it fits one record: 1000 texts give groups
    // of 8 (125 entries), 2000 give 16 (again 125).
    const quint32 perBucket = qMax<quint32>(8, (unique + 127) / 128);
    QByteArray extsst;
    put16(extsst, quint16(perBucket));
    qsizetype recStart = g.size();
    // Starts a record with length 0; close() sets the length once the data is known. Each open()
    // needs its close() before the next, as recStart remembers one record only.
    auto open = [&](quint16 type) {
        recStart = g.size();
        put16(g, type);
        put16(g, 0);
    };
    auto close = [&] {
        const quint16 len = quint16(g.size() - recStart - 4);
        const quint16 le = qToLittleEndian(len);
        std::memcpy(g.data() + recStart + 2, &le, 2);
    };
    auto room = [&] { return kMaxRecordData - int(g.size() - recStart - 4); };
    open(kSst);
    put32(g, stringRefs_);
    put32(g, unique);
    for (quint32 i = 0; i < unique; ++i) {
        const QString& s = strings_.at(int(i));
        // Asks for the 3-byte string header and one character, so that a header is not left alone
        // at the end of a record.
        if (room() < 3 + 2) {
            close();
            open(kContinue);
        }
        if (i % perBucket == 0) {
            // Each entry holds the string's place in the whole stream and its place in the current
            // record, counted from the record's type field. Both must be taken after a possible
            // new CONTINUE has been opened.
            put32(extsst, quint32(g.size()));
            put16(extsst, quint16(g.size() - recStart));
            put16(extsst, 0);
        }
        put16(g, quint16(s.size()));
        put8(g, 0x01);
        qsizetype done = 0;
        while (done < s.size()) {
            // Whole characters only, so an odd byte may stay unused. As the first string, a text
            // of 5000 characters has 8224 - 8 - 3 = 8213 bytes left and puts 4106 characters here;
            // the other 894 go to a CONTINUE.
            int chars = room() / 2;
            if (chars == 0) {
                close();
                open(kContinue);
                put8(g, 0x01);
                chars = room() / 2;
            }
            const qsizetype n = qMin(qsizetype(chars), s.size() - done);
            putUtf16(g, s, done, n);
            done += n;
        }
    }
    close();
    record(g, kExtSst, extsst);
    record(g, kEof, {});
    return g;
}

void XlsWriter::save(const QString& path)
{
    // The current sheet is written out for the file only; rows added after a
    // save go on in a fresh copy of it.
    const QByteArray pendingCells = cells_;
    // The state from before finishSheet(), which clears the cells and adds to the list of sizes
    // and to the temporary file.
    const int pendingRow = sheetRow_;
    const QList<quint32> finished = sheetSizes_;
    const qint64 finishedBytes = sheets_->size();
    finishSheet();
    // Runs on return and on an exception from the steps below. It cuts the closed sheet off the
    // temporary file again and moves to its end, because the copying below leaves the position
    // elsewhere and the next sheet must follow the finished ones.
    auto restore = qScopeGuard([&] {
        cells_ = pendingCells;
        sheetRow_ = pendingRow;
        sheetSizes_ = finished;
        sheets_->resize(finishedBytes);
        sheets_->seek(finishedBytes);
    });

    // The sheets follow the globals: their offsets are put in afterwards.
    QList<qsizetype> offsetAt;
    QByteArray g = globals(offsetAt);
    quint64 at = quint64(g.size());
    for (int i = 0; i < sheetSizes_.size(); ++i) {
        // The offset is stored only while it fits 32 bits; when the total goes past the limit, the
        // check after the loop throws before the output file is opened.
        if (at <= 0xFFFFFFF0ull) qToLittleEndian(quint32(at), g.data() + offsetAt.at(i));
        at += sheetSizes_.at(i);
    }
    if (at > 0xFFFFFFF0ull) throw XlsError(QStringLiteral("The table is too large for one .xls file"));
    // A table of 3000 bytes is declared as 4096, which keeps it out of the mini stream.
    const quint32 streamSize = quint32(qMax<quint64>(at, kMiniCutoff));

    // Layout: header, the Workbook stream's sectors, one directory sector,
    // the FAT sectors, the DIFAT sectors beyond the header's 109 entries.
    const quint32 streamSectors = (streamSize + kSector - 1) / kSector;
    // FAT sectors need FAT entries themselves, and so do DIFAT sectors, so the counts are raised
    // until they stop changing. With 128 stream sectors, 128 + 1 + 1 = 130 entries need 2 FAT
    // sectors; 131 still need 2, and the loop ends.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + kPerSector - 1) / kPerSector;
        const quint32 needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + (kPerSector - 1) - 1) / (kPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    // The fields add up to 76 bytes and the 109 FAT places to 436, together 512. Sector 0
    // therefore begins at byte 512 of the file, and sector numbers do not count the header.
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9); // 512-byte sectors
    put16(header, 6); // 64-byte mini sectors
    header.append(QByteArray(6, '\0'));
    put32(header, 0); // directory sectors (always 0 in version 3)
    put32(header, fatSectors);
    put32(header, dirSector);
    put32(header, 0);
    put32(header, kMiniCutoff);
    put32(header, kEndOfChain); // no mini FAT
    put32(header, 0);
    put32(header, difatSectors ? firstDifat : kEndOfChain);
    put32(header, difatSectors);
    for (quint32 i = 0; i < kHeaderDifat; ++i) put32(header, i < fatSectors ? firstFat + i : kFreeSect);

    // QSaveFile writes beside the target and replaces it only at commit(), so an exception on the
    // way leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) throw XlsError(out.errorString());
    // The writes from here on must follow the layout worked out above, as the sector numbers rely
    // on it.
    writeAll(out, header);
    writeAll(out, g);
    sheets_->seek(0);
    qint64 copied = 0;
    while (copied < sheets_->size()) {
        // Copied in pieces of 1 MB, so the finished sheets need not be in memory together.
        const QByteArray chunk = sheets_->read(1 << 20);
        if (chunk.isEmpty()) throw XlsError(sheets_->errorString());
        writeAll(out, chunk);
        copied += chunk.size();
    }
    // Fills the last sector, and a small stream up to the cutoff: 5000 bytes take 10 sectors and
    // 120 zeros, 3000 bytes take 8 sectors and 1096 zeros.
    writeAll(out, QByteArray(qsizetype(streamSectors) * kSector - qsizetype(at), '\0'));

    // The root's child is entry 1, the Workbook stream, which starts at sector 0. Two unused
    // entries fill the sector.
    QByteArray dir;
    dir.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    dir.append(directoryEntry(QStringLiteral("Workbook"), 2, kNoStream, 0, streamSize));
    dir.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    dir.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    writeAll(out, dir);

    QByteArray fat;
    fat.reserve(qsizetype(fatSectors) * kSector);
    // One entry per sector, in file order, each naming the next sector of its chain. A stream of 8
    // sectors gives 1 to 7 and then the end mark; entry 8 is the directory and entry 9 the FAT
    // itself.
    for (quint32 i = 0; i < streamSectors; ++i) put32(fat, i + 1 < streamSectors ? i + 1 : kEndOfChain);
    put32(fat, kEndOfChain); // directory
    for (quint32 i = 0; i < fatSectors; ++i) put32(fat, kFatSect);
    for (quint32 i = 0; i < difatSectors; ++i) put32(fat, kDifSect);
    while (fat.size() < qsizetype(fatSectors) * kSector) put32(fat, kFreeSect);
    writeAll(out, fat);

    QByteArray difat;
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 k = 0; k < kPerSector - 1; ++k) {
            // Continues after the header's 109: the first DIFAT sector begins with FAT sector 109,
            // the second with 236. Without DIFAT sectors the block stays empty and nothing is
            // written.
            const quint32 fatIndex = kHeaderDifat + d * (kPerSector - 1) + k;
            put32(difat, fatIndex < fatSectors ? firstFat + fatIndex : kFreeSect);
        }
        put32(difat, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    writeAll(out, difat);
    if (!out.commit()) throw XlsError(out.errorString());
}

} // namespace zarel
