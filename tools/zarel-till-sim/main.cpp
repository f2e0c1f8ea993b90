// zarel-till-sim: a till without windows that rings up random bills, for
// load and fault tests of the head office and the local file.
//   zarel-till-sim --dir FOLDER [--cashier CODE [--password PW]] [--bills N]
//                  [--seed S] [--online|--offline] [--hand-over]
//                  [--shop SHOPNO] [--bill-prefix P] [--hold] [--returns]
//                  [--card CODE [--top-ups N] [--top-up-amount A]
//                               [--offsets N] [--offset-points P]]
//                  [--wait-for-go]
//   zarel-till-sim --dir FOLDER --upload [--cashier CODE [--password PW]]
// The password may come from ZAREL_TILL_PASSWORD instead of the command line.
// Prints one line of JSON on standard output; messages go to standard error.
// --hold holds some bills before they are paid and brings them back; --returns
// lets bills take return lines from recent bills; --card with --top-ups and
// --offsets tops the card up and offsets its points after the bills.
// Exit code: 0 all bills committed (and every card command done), 1 some
// failed (or the hand-over was refused), 2 the till did not start.
// --wait-for-go: once the till is ready to sell (shift taken, the goods and
// cards to choose from read) it prints "ready" on a line of its own on
// standard output and waits for a line on standard input before the first
// bill (several tills timed together from the same moment).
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
    const QCommandLineOption holdOpt(QStringLiteral("hold"),
                                     QStringLiteral("Hold some bills before they are paid and bring them back."));
    const QCommandLineOption returnsOpt(QStringLiteral("returns"),
                                        QStringLiteral("Let bills take return lines from recent bills."));
    const QCommandLineOption cardOpt(QStringLiteral("card"), QStringLiteral("Member card to top up and offset."),
                                     QStringLiteral("code"));
    const QCommandLineOption topUpsOpt(QStringLiteral("top-ups"), QStringLiteral("Top-ups of the card (default 0)."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption topUpAmountOpt(QStringLiteral("top-up-amount"),
                                            QStringLiteral("Amount of each top-up (default 10)."), QStringLiteral("a"),
                                            QStringLiteral("10"));
    const QCommandLineOption offsetsOpt(QStringLiteral("offsets"),
                                        QStringLiteral("Point offsets of the card (default 0)."), QStringLiteral("n"),
                                        QStringLiteral("0"));
    const QCommandLineOption offsetPointsOpt(QStringLiteral("offset-points"),
                                             QStringLiteral("Points of each offset (default -1)."),
                                             QStringLiteral("p"), QStringLiteral("-1"));
    const QCommandLineOption waitOpt(QStringLiteral("wait-for-go"),
                                     QStringLiteral("Print \"ready\" once ready to sell and wait for a line on "
                                                    "standard input before the first bill."));
    parser.addOptions({dirOpt, cashierOpt, passwordOpt, billsOpt, seedOpt, onlineOpt, offlineOpt, handOverOpt,
                       shopOpt, prefixOpt, uploadOpt, holdOpt, returnsOpt, cardOpt, topUpsOpt, topUpAmountOpt,
                       offsetsOpt, offsetPointsOpt, waitOpt});
    parser.process(app);

    QTextStream err(stderr);
    bool billsOk = false, seedOk = false;
    const int bills = parser.value(billsOpt).toInt(&billsOk);
    const quint32 seed = parser.value(seedOpt).toUInt(&seedOk);
    bool topUpsOk = false, topUpAmountOk = false, offsetsOk = false, offsetPointsOk = false;
    const int topUps = parser.value(topUpsOpt).toInt(&topUpsOk);
    const double topUpAmount = parser.value(topUpAmountOpt).toDouble(&topUpAmountOk);
    const int offsets = parser.value(offsetsOpt).toInt(&offsetsOk);
    const double offsetPoints = parser.value(offsetPointsOpt).toDouble(&offsetPointsOk);
    const bool cardOk = topUpsOk && topUpAmountOk && offsetsOk && offsetPointsOk && topUps >= 0 && offsets >= 0
        && (parser.isSet(cardOpt) || (topUps == 0 && offsets == 0));
    if (!parser.isSet(dirOpt) || !billsOk || bills < 0 || !seedOk || !cardOk
        || (parser.isSet(onlineOpt) && parser.isSet(offlineOpt))
        || (parser.isSet(uploadOpt) && parser.isSet(offlineOpt))) {
        err << "zarel-till-sim: --dir is required; --bills and --seed take non-negative whole numbers; "
               "--online and --offline exclude each other; --upload works online; --top-ups and --offsets take "
               "non-negative whole numbers and a --card."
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
        const std::optional<UploadCounts> uploaded = till.Upload();
        if (!uploaded) return 1;
        const UploadCounts& c = *uploaded;
        const QJsonObject j{{QStringLiteral("bills"), c.bills},           {QStringLiteral("shifts"), c.shifts},
                            {QStringLiteral("billsSent"), c.billsSent},   {QStringLiteral("shiftsSent"), c.shiftsSent},
                            {QStringLiteral("billsFailed"), c.billsFailed}, {QStringLiteral("shiftsFailed"), c.shiftsFailed},
                            {QStringLiteral("conflicts"), c.conflicts}};
        QTextStream(stdout) << QJsonDocument(j).toJson(QJsonDocument::Compact) << Qt::endl;
        return c.billsFailed + c.shiftsFailed == 0 ? 0 : 1;
    }
    if (!till.PrepareShift()) return 2;
    till.setActions({parser.isSet(holdOpt), parser.isSet(returnsOpt)});
    QTextStream out(stdout);
    if (parser.isSet(waitOpt)) {
        till.LoadChoices();
        out << "ready" << Qt::endl;
        QTextStream(stdin).readLine();
    }
    till.SellBills(bills);
    const QString card = parser.value(cardOpt);
    const bool cardDone = till.TopUpCard(card, topUps, topUpAmount) && till.OffsetCardPoints(card, offsets, offsetPoints);
    bool handedOver = true;
    if (parser.isSet(handOverOpt)) handedOver = till.HandOver();

    out << till.summary().toJson() << Qt::endl;
    return till.summary().failed == 0 && handedOver && cardDone ? 0 : 1;
}
