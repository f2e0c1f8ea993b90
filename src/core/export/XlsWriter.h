#pragma once

#include "app/PosError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class QTemporaryFile;

namespace zarel {

// An .xls file that could not be written (folder missing, disk full, ...).
class XlsError : public PosError {
public:
    using PosError::PosError;
};

// Writes one table as an Excel 97-2003 workbook (BIFF8 records in a compound
// document): a title row, then one row per addRow(). Numbers are stored as
// numbers, QDate and QDateTime as dates, anything else as text; nulls and
// empty texts leave the cell empty. A sheet holds 65,536 rows, the title row
// included; a longer table goes on in "Sheet2", "Sheet3", ..., each starting
// with the title row again. Rows wait in a temporary file until save().
class XlsWriter {
public:
    // Rows of one sheet, its title row included (the format's limit).
    static constexpr int kRowsPerSheet = 65536;
    // Characters of one cell (Excel's limit); longer texts are cut there.
    static constexpr int kMaxCellText = 32767;
    // Columns of one sheet (the format's limit); more titles throw XlsError.
    static constexpr int kMaxColumns = 256;

    explicit XlsWriter(const QStringList& titles);
    ~XlsWriter();
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;

    // Appends a data row; cells past the last title are ignored, missing ones
    // stay empty. Throws XlsError when the temporary file cannot be written.
    void addRow(const QVariantList& cells);
    // Data rows added so far.
    qint64 rowCount() const { return rows_; }
    // Sheets the workbook has with the rows added so far.
    int sheetCount() const;

    // Writes the workbook to `path`, replacing a file of that name only once
    // the new one is complete. Throws XlsError.
    void save(const QString& path);

private:
    void startSheet();
    void finishSheet();
    void addTextCell(int row, int col, quint16 xf, const QString& text);
    quint32 stringIndex(const QString& text);
    // The workbook globals with a BOUNDSHEET per sheet whose stream offset is
    // left 0; `offsetAt` gets where each offset goes.
    QByteArray globals(QList<qsizetype>& offsetAt) const;

    QStringList titles_;
    qint64 rows_ = 0;
    int sheetRow_ = 0;                // next row in the current sheet
    QByteArray cells_;                // cell records of the current sheet
    QList<quint32> sheetSizes_;       // bytes of each finished sheet stream
    std::unique_ptr<QTemporaryFile> sheets_;
    // The shared strings' table, open addressing: per slot the upper half of
    // the text's hash and its index + 1 (0: a free slot), so that a text is
    // compared with a known one only when their hashes agree.
    std::vector<quint64> stringSlots_;
    QStringList strings_;             // shared strings in index order
    qsizetype stringChars_ = 0;       // characters of the shared strings
    quint32 stringRefs_ = 0;          // text cells written
};

} // namespace zarel
