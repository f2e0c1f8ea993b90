#include "checkout/BillCommit.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "shifts/Shifts.h"

#include <QVariant>

namespace zarel {

namespace {

// The tenders in the order they are added to the shift record.
const char* const kTenders[] = {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount"};

QVariant field(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.value(i);
}

double number(const QSqlRecord& r, const char* name) { return field(r, name).toDouble(); }

QString text(const QSqlRecord& r, const char* name) { return field(r, name).toString().trimmed(); }

void showFailure(TDMFM& dm, const QString& prefix, const QString& reason)
{
    dm.prompter.message(QString(), PromptIcon::Error, prefix + reason);
}

void insertAll(TDMFM& dm, bool onServer, const QString& table, const QList<QSqlRecord>& rows)
{
    if (rows.isEmpty()) return;
    const QString statement = BuildCopyInsert(dm, table, rows.first(), onServer);
    if (statement.isEmpty()) throw DbError(QStringLiteral("The rows share no column with %1").arg(table));
    InsertRows(dm, onServer, statement, rows);
}

void addTenders(TDMFM& dm, const QSqlRecord& header)
{
    for (const char* tender : kTenders) {
        const double amount = number(header, tender);
        if (amount != 0) AddShiftAmount(dm, dm.session.OnOverOrderNo, QLatin1String(tender), amount, true);
    }
}

} // namespace

BillCardTerms SessionCardTerms(const PosSession& session)
{
    return {session.CardKind, session.NoPointAmount};
}

double UpdateCardTotals(TDMFM& dm, const QSqlRecord& header, const BillCardTerms& terms)
{
    PosSession& s = dm.session;
    if (s.PerJFAmount == 0) s.PerJFAmount = 1;
    const double points = (number(header, "RealAmount") - terms.noPointAmount) / s.PerJFAmount;
    const QString cardCode = text(header, "CardCode");

    Connection& c = dm.current();
    // Idempotent, and they reach every card: the demo head office keeps
    // partial indexes on the null rows so they stay cheap on a large table.
    // A head office takes the four as one batch (one round trip); the local
    // file runs one statement per call.
    static const QStringList clearNulls{
        QStringLiteral("Update QTCards Set TotalSaleAmount=0 Where  TotalSaleAmount Is Null "),
        QStringLiteral("Update QTCards Set TotalSaleCount=0 Where  TotalSaleCount Is Null  "),
        QStringLiteral("Update QTCards Set PointTotal=0 Where  PointTotal Is Null  "),
        QStringLiteral("Update QTCards Set Amount=0 Where  Amount Is Null ")};
    if (c.engine() == SqlEngine::Local) {
        for (const QString& statement : clearNulls) c.execDirect(statement);
    } else {
        c.execDirect(clearNulls.join(QStringLiteral(";\n")));
    }

    QVariantMap params{{QStringLiteral("TotalSaleAmount"), number(header, "RealAmount")},
                       {QStringLiteral("PointTotal"), points},
                       {QStringLiteral("CardsCode"), cardCode}};
    QString sql = QStringLiteral("Update QTCards Set TotalSaleAmount=TotalSaleAmount+ :TotalSaleAmount,"
                                 "TotalSaleCount=TotalSaleCount+1,PointTotal=PointTotal+ :PointTotal");
    if (terms.cardKind != CardKind::Common) {
        sql += QStringLiteral(",Amount=Amount- :Amount");
        params.insert(QStringLiteral("Amount"), number(header, "CardAmount"));
    }
    c.run(sql + QStringLiteral(" Where CardsCode=:CardsCode"), params);

    if (s.IsOnline) {
        const QString position = LookupValue(dm, QStringLiteral("DownLog"), QStringLiteral("DownTable"),
                                             QStringLiteral("QTCards"), false, QStringLiteral("DownLogNo"));
        c.run(QStringLiteral("Update QTCards Set DownLogNo=:DownLogNo Where CardsCode=:CardsCode"),
               {{QStringLiteral("DownLogNo"), position.toLongLong() + 1}, {QStringLiteral("CardsCode"), cardCode}});
    }
    return points;
}

void MarkVoucherUsed(TDMFM& dm, const QString& voucherCode)
{
    const qint64 n = MaxValue(dm, QStringLiteral("QTCards"), QStringLiteral("DownLogNo")) + 1;
    dm.current().run(QStringLiteral("Update QTVoucher Set DownLogNo=:DownLogNo,IsBack=1 Where VoucherCode=:VoucherCode"),
                      {{QStringLiteral("DownLogNo"), n}, {QStringLiteral("VoucherCode"), voucherCode}});
}

namespace {

// The commit itself; `pointsTo`, when given, is the session whose
// CardPointTotal shows the bill's points.
bool commitBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag,
                const BillCardTerms& terms, PosSession* pointsTo)
{
    if (header.size() >= 2) {
        ShowError(dm, QStringLiteral("There can be only one main-table note!"));
        return false;
    }
    const bool onServer = dm.session.IsOnline;
    Connection& c = dm.connection(onServer);
    const QSqlRecord head = header.isEmpty() ? QSqlRecord() : header.first();
    double points = 0;
    bool cardRaised = false;

    try {
        Transaction t(c);
        insertAll(dm, onServer, QStringLiteral("QTSaleOrder"), header);
        insertAll(dm, onServer, QStringLiteral("QTSaleOrderDetail"), lines);
        if (!text(head, "CardCode").isEmpty()) {
            points = UpdateCardTotals(dm, head, terms);
            cardRaised = true;
        }
        const QString voucher = text(head, "CardNo1");
        if (!voucher.isEmpty()) MarkVoucherUsed(dm, voucher);
        // Offline the shift record shares the bill's transaction.
        if (shiftFlag && !onServer) addTenders(dm, head);
        t.commit();
    } catch (const DbError& e) {
        showFailure(dm,
                    onServer ? QStringLiteral(" Saving pos bill has failed! Reason: ")
                             : QStringLiteral("Saving pos bill has failed! Reason:"),
                    e.text());
        return false;
    }
    if (cardRaised && pointsTo) pointsTo->CardPointTotal += points;

    if (shiftFlag && onServer) {
        // The bill is on the server now: its tenders reach the shift record
        // all together or not at all, and the bill stays committed either way.
        Connection& local = dm.conClient();
        try {
            Transaction t(local);
            addTenders(dm, head);
            t.commit();
        } catch (const DbError& e) {
            showFailure(dm, QStringLiteral("Adding the bill to the shift totals has failed! Reason:"), e.text());
        }
    }
    return true;
}

} // namespace

bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag)
{
    return commitBill(dm, header, lines, shiftFlag, SessionCardTerms(dm.session), &dm.session);
}

bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag,
                 const BillCardTerms& terms)
{
    return commitBill(dm, header, lines, shiftFlag, terms, nullptr);
}

bool SavePosBill(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines, bool shiftFlag)
{
    return SavePosBill(dm, header.records(), lines.records(), shiftFlag);
}

} // namespace zarel
