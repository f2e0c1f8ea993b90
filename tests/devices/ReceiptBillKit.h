/*
 * Builds in-memory BillBuffer objects shaped like a sold bill. ReceiptColumns turns name and type
 * pairs into an empty record; ReceiptHeader and ReceiptLines each start a buffer from such a
 * record, then append and fill rows. The columns are named twice, in the record and in the
 * setValue calls, so a new field means a change in both places.
 */
#pragma once

// A stored bill as the receipt printers get it: the header and the lines
// buffers built in memory with the columns receipts and templates read.
#include "sales/BillBuffer.h"

#include <QDateTime>
#include <QList>
#include <QSqlField>
#include <QSqlRecord>

namespace zarel::test {

// One bill line as a test writes it. The discount is the percentage still charged: 2 at 59 with 90
// gives 118 * 0.9 = 106.2. The amount is stored as given and not worked out here, so the caller
// supplies a matching figure.
struct ReceiptLine {
    QString code, barCode, name;
    double quantity, price, discount, amount;
};

inline QSqlRecord ReceiptColumns(const QList<std::pair<const char*, QMetaType::Type>>& columns)
{
    QSqlRecord r;
    for (const auto& [name, type] : columns) r.append(QSqlField(QString::fromLatin1(name), QMetaType(type)));
    return r;
}

// The header of bill `orderNo`; an empty `cardCode` leaves the column null.
inline BillBuffer ReceiptHeader(const QString& orderNo, const QDateTime& date, double real, double back,
                                const QString& cardCode = QString(), double cash = 0, double card = 0)
{
    BillBuffer h(ReceiptColumns({{"OrderNo", QMetaType::QString},
                                 {"OrderDate", QMetaType::QDateTime},
                                 {"RealAmount", QMetaType::Double},
                                 {"BackAmount", QMetaType::Double},
                                 {"CardCode", QMetaType::QString},
                                 {"CashAmount", QMetaType::Double},
                                 {"CardAmount", QMetaType::Double}}));
    // A header is a single row, so the setters below address row 0.
    h.append();
    h.setValue(0, "OrderNo", orderNo);
    h.setValue(0, "OrderDate", date);
    h.setValue(0, "RealAmount", real);
    // Real plus back is what the customer handed over: 106.2 and 13.8 print as a payment of 120.
    h.setValue(0, "BackAmount", back);
    if (!cardCode.isEmpty()) h.setValue(0, "CardCode", cardCode);
    h.setValue(0, "CashAmount", cash);
    h.setValue(0, "CardAmount", card);
    return h;
}

// The lines of bill `orderNo`, numbered from 1.
inline BillBuffer ReceiptLines(const QString& orderNo, const QList<ReceiptLine>& lines)
{
    BillBuffer b(ReceiptColumns({{"OrderNo", QMetaType::QString},
                                 {"SerialNo", QMetaType::Int},
                                 {"GoodsCode", QMetaType::QString},
                                 {"BarCode", QMetaType::QString},
                                 {"GoodsNAme", QMetaType::QString},
                                 {"Quantity", QMetaType::Double},
                                 {"Price", QMetaType::Double},
                                 {"Discount", QMetaType::Double},
                                 {"Amount", QMetaType::Double}}));
    for (const ReceiptLine& l : lines) {
        const int row = b.append();
        b.setValue(row, "OrderNo", orderNo);
        // append returns the index of the new row, counted from 0, so the first line gets serial
        // number 1.
        b.setValue(row, "SerialNo", row + 1);
        b.setValue(row, "GoodsCode", l.code);
        b.setValue(row, "BarCode", l.barCode);
        b.setValue(row, "GoodsNAme", l.name);
        b.setValue(row, "Quantity", l.quantity);
        b.setValue(row, "Price", l.price);
        b.setValue(row, "Discount", l.discount);
        b.setValue(row, "Amount", l.amount);
    }
    return b;
}

} // namespace zarel::test
