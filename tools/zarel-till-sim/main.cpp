// zarel-till-sim: a till without windows that rings up random bills, for
// load and fault tests of the head office and the local file.
//   zarel-till-sim --dir FOLDER [--cashier CODE [--password PW]] [--bills N]
//                  [--seed S] [--online|--offline] [--hand-over]
//                  [--shop SHOPNO] [--bill-prefix P]
//   zarel-till-sim --dir FOLDER --upload [--cashier CODE [--password PW]]
// The password may come from ZAREL_TILL_PASSWORD instead of the command line.
// Prints one line of JSON on standard output; messages go to standard error.
// Exit code: 0 all bills committed, 1 some failed (or the hand-over was
// refused), 2 the till did not start.
// --upload starts the till online and uploads its offline bills and closed
// shift records instead of selling; exit code 0 when nothing failed (bills
// stored with a voucher or card conflict count as sent; "conflicts" gives how
// many).
#include "StderrPrompter.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "TillSimulator.h"
#include "data/TDMFM.h"
#include "sync/Upload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

using namespace zarel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarel-till-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Rings up random bills on a till without windows."));
    parser.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("dir"), QStringLiteral("Program folder holding SysFile/."),
                                    QStringLiteral("folder"));
    const QCommandLineOption cashierOpt(QStringLiteral("cashier"), QStringLiteral("Cashier code to log in with."),
                                        QStringLiteral("code"));
    const QCommandLineOption passwordOpt(
        QStringLiteral("password"),
        QStringLiteral("The cashier's password (else ZAREL_TILL_PASSWORD from the environment, which other users "
                       "cannot see in the process list)."),
        QStringLiteral("pw"));
    const QCommandLineOption billsOpt(QStringLiteral("bills"), QStringLiteral("Bills to ring up (default 10)."),
                                      QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the random choices (default 1)."),
                                     QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption onlineOpt(QStringLiteral("online"), QStringLiteral("Work on the head office."));
    const QCommandLineOption offlineOpt(QStringLiteral("offline"), QStringLiteral("Work on the local file."));
    const QCommandLineOption handOverOpt(QStringLiteral("hand-over"),
                                         QStringLiteral("Hand over the shift after the last bill."));
    const QCommandLineOption shopOpt(QStringLiteral("shop"),
                                     QStringLiteral("Shop a till without one takes (default: the first free one)."),
                                     QStringLiteral("shopno"));
    const QCommandLineOption prefixOpt(QStringLiteral("bill-prefix"),
                                       QStringLiteral("Prefix of this till's bill and shift numbers."),
                                       QStringLiteral("p"));
    const QCommandLineOption uploadOpt(QStringLiteral("upload"),
                                       QStringLiteral("Upload the offline bills and closed shifts instead of selling."));
    parser.addOptions({dirOpt, cashierOpt, passwordOpt, billsOpt, seedOpt, onlineOpt, offlineOpt, handOverOpt,
                       shopOpt, prefixOpt, uploadOpt});
    parser.process(app);

    QTextStream err(stderr);
    bool billsOk = false, seedOk = false;
    const int bills = parser.value(billsOpt).toInt(&billsOk);
    const quint32 seed = parser.value(seedOpt).toUInt(&seedOk);
    if (!parser.isSet(dirOpt) || !billsOk || bills < 0 || !seedOk
        || (parser.isSet(onlineOpt) && parser.isSet(offlineOpt))
        || (parser.isSet(uploadOpt) && parser.isSet(offlineOpt))) {
        err << "zarel-till-sim: --dir is required; --bills and --seed take non-negative whole numbers; "
               "--online and --offline exclude each other; --upload works online."
            << Qt::endl;
        return 2;
    }

    TillStartOptions start;
    if (parser.isSet(onlineOpt)) start.mode = TillStartOptions::Mode::Online;
    if (parser.isSet(offlineOpt)) start.mode = TillStartOptions::Mode::Offline;
    if (parser.isSet(uploadOpt)) start.mode = TillStartOptions::Mode::Online;
    start.cashierCode = parser.value(cashierOpt);
    start.password = parser.isSet(passwordOpt) ? parser.value(passwordOpt)
                                               : qEnvironmentVariable("ZAREL_TILL_PASSWORD");
    start.shopNo = parser.value(shopOpt);
    start.billPrefix = parser.value(prefixOpt);

    PosSession session;
    StderrPrompter prompter;
    TDMFM dm(session, prompter);
    SystemClock clock;
    TillSimulator till(dm, prompter, clock, seed);

    if (!till.OpenTill(QDir(parser.value(dirOpt)).absolutePath(), start)) return 2;
    if (parser.isSet(uploadOpt)) {
        const UploadCounts c = UploadData(dm);
        const QJsonObject j{{QStringLiteral("bills"), c.bills},           {QStringLiteral("shifts"), c.shifts},
                            {QStringLiteral("billsSent"), c.billsSent},   {QStringLiteral("shiftsSent"), c.shiftsSent},
                            {QStringLiteral("billsFailed"), c.billsFailed}, {QStringLiteral("shiftsFailed"), c.shiftsFailed},
                            {QStringLiteral("conflicts"), c.conflicts}};
        QTextStream(stdout) << QJsonDocument(j).toJson(QJsonDocument::Compact) << Qt::endl;
        return c.billsFailed + c.shiftsFailed == 0 ? 0 : 1;
    }
    if (!till.PrepareShift()) return 2;
    till.SellBills(bills);
    bool handedOver = true;
    if (parser.isSet(handOverOpt)) handedOver = till.HandOver();

    QTextStream out(stdout);
    out << till.summary().toJson() << Qt::endl;
    return till.summary().failed == 0 && handedOver ? 0 : 1;
}
