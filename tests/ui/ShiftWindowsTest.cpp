// The shift windows and commands: the one-value entry dialog, the opening
// cash entry, the hand-over window with its figures and plain-text print, and
// the take-over, hand-over and take-cash commands, on the delivered local file.
#include "app/Clock.h"
#include "app/PosApplication.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "devices/TextCodec.h"
#include "devices/TfrmReportDesigner.h"
#include "sales/TfrmRootInput.h"
#include "settings/Settings.h"
#include "shifts/ShiftCommands.h"
#include "shifts/Shifts.h"
#include "shifts/TfrmGetBoxMoney.h"
#include "shifts/TfrmShowOverMsg.h"
#include "support/PdfText.h"
#include "support/TestEnv.h"
#include "ui/ModalDriver.h"
#include "support/TestHelpers.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace zarel;
using zarel::test::ProgramDir;

namespace {


using test::Box;
using test::expectBoxes;
using test::Modals;

Box hint(const char* text) { return test::hintBox(text); }
// Same title as hint() and question(), but with the Information icon. The entry dialogs refuse
// input with this box, and the commands' refusals are matched through hint().
Box inputHint(const char* text) { return {QStringLiteral("Hint"), PromptIcon::Information, QString::fromUtf8(text)}; }
Box question(const char* text) { return {QStringLiteral("Hint"), PromptIcon::Question, QString::fromUtf8(text)}; }

const QString kTovali = QStringLiteral("1111000001");
const QString kOren = QStringLiteral("1111000003"); // no rights
// Start of every test shift. Times shown later are measured from here: 09:00:00 to 17:05:30 is the
// 8 hours 5 minutes the hand-over window reports.
const QDateTime kOn(QDate(2024, 5, 6), QTime(9, 0, 0));

// ------------------------------------------------------------ TfrmRootInput

TEST(RootInputTest, ChecksTheEntryByItsDataType)
{
    // Type 1 takes whole numbers, type 2 any text that is not blank, type 3 decimals. The near
    // misses mark the borders: "1.5" fails as type 1 while "12.5" passes as type 3, and three
    // spaces count as empty for type 2.
    static const struct {
        int type;
        const char* typed;
        const char* refusal; // nullptr: accepted
    } cases[] = {
        {1, "12", nullptr},
        {1, "-7", nullptr},
        {1, "1.5", "you did not input integer !"},
        {1, "abc", "you did not input integer !"},
        {1, "", "Input can not be empty!"},
        {2, "any text", nullptr},
        {2, "", "Input can not be empty!"},
        {2, "   ", "Input can not be empty!"},
        {3, "12.5", nullptr},
        {3, "-3", nullptr},
        {3, "12a", "You did not import figure!"},
        {3, "", "Input can not be empty!"},
    };
    for (const auto& c : cases) {
        const std::string ctx = "type " + std::to_string(c.type) + " \"" + c.typed + "\"";
        RecordingPrompter prompter;
        TfrmRootInput dlg(prompter);
        // Has to be set before exec(), because the text proposed in the entry depends on it:
        // nothing for type 2, "0" for the number types.
        dlg.intDataType = c.type;
        dlg.setWindowTitle(QStringLiteral("Take cash fron cash drawer"));
        Modals modals;
        QString shown, selected, after;
        bool focused = false, openAfterRefusal = false;
        // exec() blocks until the dialog closes, so the typing and clicking are registered
        // beforehand and run from inside it. What the handler sees goes into locals and is checked
        // after exec() returns.
        modals.on<TfrmRootInput>([&](TfrmRootInput& w) {
            shown = w.suiEdtInput->text();
            selected = w.suiEdtInput->selectedText();
            // The focused control of the dialog (hasFocus() would also need the
            // window to be the active one, which a loaded machine may delay).
            focused = w.focusWidget() == w.suiEdtInput;
            // Typing would replace the selected "0" anyway, but the rows with an empty text type
            // nothing. Without this call they would submit the proposed "0" and miss the refusal.
            w.suiEdtInput->clear();
            QTest::keyClicks(w.suiEdtInput, QString::fromUtf8(c.typed));
            QTest::keyClick(w.suiEdtInput, Qt::Key_Return); // Enter in the entry is "OK"
            // An accepted entry has closed the dialog by now. A refused one leaves it open, and
            // without the Cancel click below exec() would not return.
            if (w.isVisible()) {
                openAfterRefusal = true;
                after = w.suiEdtInput->selectedText();
                w.suiBtCancel->click();
            }
        });
        const int result = dlg.exec();
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        EXPECT_EQ(s(shown), c.type == 2 ? "" : "0") << ctx;
        // The whole proposal is selected on opening, so the first key typed replaces it instead of
        // being added to the "0".
        EXPECT_EQ(s(selected), s(shown)) << ctx;
        EXPECT_TRUE(focused) << ctx;
        if (c.refusal) {
            expectBoxes(prompter, {inputHint(c.refusal)}, ctx);
            EXPECT_TRUE(openAfterRefusal) << ctx;
            // The refused text stays in the box unchanged and selected, blanks included: the
            // three-space row expects three spaces back.
            EXPECT_EQ(s(after), c.typed) << ctx << ": the entry is selected again";
            EXPECT_FALSE(dlg.blnSave) << ctx;
            EXPECT_EQ(result, QDialog::Rejected) << ctx;
        } else {
            EXPECT_TRUE(prompter.entries.isEmpty()) << ctx;
            EXPECT_TRUE(dlg.blnSave) << ctx;
            // The result is the text as typed, not a converted number, so the sign of "-7" and the
            // fraction of "12.5" must survive.
            EXPECT_EQ(s(dlg.strResult), c.typed) << ctx;
            EXPECT_EQ(result, QDialog::Accepted) << ctx;
        }
    }
}

TEST(RootInputTest, CancelAndEscLeaveNothingSaved)
{
    // Both ways out must behave alike: the Cancel button and the Escape key.
    for (const bool esc : {false, true}) {
        RecordingPrompter prompter;
        TfrmRootInput dlg(prompter);
        Modals modals;
        modals.on<TfrmRootInput>([&](TfrmRootInput& w) {
            // A valid number is typed first, so a dialog that saved its entry on any kind of
            // closing would be caught by the blnSave check.
            QTest::keyClicks(w.suiEdtInput, QStringLiteral("25"));
            if (esc)
                QTest::keyClick(w.suiEdtInput, Qt::Key_Escape);
            else
                w.suiBtCancel->click();
        });
        dlg.exec();
        EXPECT_EQ(modals.failSafes, 0) << "esc " << esc;
        EXPECT_EQ(modals.driven, 1) << "esc " << esc;
        EXPECT_FALSE(dlg.blnSave) << "esc " << esc;
        EXPECT_TRUE(prompter.entries.isEmpty()) << "esc " << esc;
    }
}

// ------------------------------------------------------------ local till

// The till offline on its delivered local file, with Tovali (all rights) and
// Oren Blake (none) in the local cashier tables and no shift on duty.
class ShiftWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database has to be open before the cashiers are added, since addCashier writes
        // through the connection. A failed ASSERT here ends SetUp and the test body is skipped.
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // Rights 1 to 17 include the two the commands are tested for: 2 for handing over and 13
        // for taking cash.
        addCashier(kTovali, "001", "Tovali", 17);
        addCashier(kOren, "003", "Oren Blake", 0);
        addCashier(QStringLiteral("1111000002"), "002", "Mira Sandvik", 0);
        dir.session.ShopNo = QStringLiteral("01");
        dir.session.ShopCode = QStringLiteral("01");
        // 1 means no shift is on duty and 0 means one is running. The same coding is used in the
        // session, in the settings file and in the OverFlag column of the shift row.
        dir.session.OverFlag = 1;
        loginAs(kTovali, "Tovali");
    }

    void addCashier(const QString& no, const char* code, const char* name, int rights)
    {
        dm.conClient().exec(QStringLiteral("Insert Into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password) "
                                         "Values (:No,:Code,:Name,'01','')"),
                          {{"No", no}, {"Code", QString::fromUtf8(code)}, {"Name", QString::fromUtf8(name)}});
        // Right numbers start at 1 and one row is written for each, so 17 gives rights 1 to 17 and
        // 0 leaves the cashier without a row.
        for (int r = 1; r <= rights; ++r)
            dm.conClient().exec(QStringLiteral("Insert Into QTCashierRight (CashierNo,RightID) Values (:No,:Right)"),
                              {{"No", no}, {"Right", r}});
    }

    // Switches the cashier in the session directly, without a login window. CashierCode is left
    // alone, so a test that prints the code has to set it itself.
    void loginAs(const QString& no, const char* name)
    {
        dir.session.CashierNo = no;
        dir.session.CashierName = QString::fromUtf8(name);
    }

    // A shift taken over at 09:00 with 500, a cash bill of 120, a bank-card
    // bill of 80 and 50 taken out; the clock then stands at 17:05:30.
    void shiftWithSales()
    {
        // Tests call this in loops, and the previous pass left the clock at 17:05:30. Without the
        // reset the next shift would start in the evening and its duration would be wrong.
        clock.set(kOn);
        // The shift must exist before amounts are added, because they are booked on the session's
        // OnOverOrderNo. A failed ASSERT only leaves this helper, which is why callers test
        // HasFatalFailure() right afterwards.
        ASSERT_TRUE(OpenShift(dm, 500, clock));
        // The last argument says whether the amount counts as a sale. Cash and card make sales of
        // 120 + 80 = 200, while the 50 taken out is not a sale. The drawer should end at 500 + 120
        // - 50 = 570, as card money does not enter it.
        AddShiftAmount(dm, dir.session.OnOverOrderNo, "CashAmount", 120, true);
        AddShiftAmount(dm, dir.session.OnOverOrderNo, "BankCardAmount", 80, true);
        AddShiftAmount(dm, dir.session.OnOverOrderNo, "GetAmount", 50, false);
        clock.set(QDateTime(kOn.date(), QTime(17, 5, 30)));
        // Drops whatever was recorded while the shift was set up, so a test sees just the boxes of
        // its own steps.
        dir.prompter.clear();
    }

    // Reads one column of the session's current shift from the database, so tests can compare the
    // stored row with the session. The column name is pasted into the statement because SQL cannot
    // bind identifiers. A missing row gives an invalid QVariant, which toInt() turns into 0.
    QVariant shiftValue(const char* column)
    {
        QSqlQuery q = dm.conClient().exec(QStringLiteral("Select %1 From QTOnOverOrder Where OrderNo=:No")
                                            .arg(QLatin1String(column)),
                                        {{"No", dir.session.OnOverOrderNo}});
        return q.next() ? q.value(0) : QVariant();
    }

    qint64 count(const char* table)
    {
        QSqlQuery q = dm.conClient().exec(QStringLiteral("Select count(*) From ") + QLatin1String(table));
        q.next();
        return q.value(0).toLongLong();
    }

    // Goes to the settings file by path, so a check made with it proves that a value was written
    // there and not just kept in the session.
    QString setting(const char* section, const char* key)
    {
        return ReadSetting(dir.settingsPath(), section, key);
    }
    void set(const char* section, const char* key, const QString& value)
    {
        WriteSetting(dir.settingsPath(), section, key, value);
    }

    // Members are built in this order, and dm is constructed from dir's session and prompter, so
    // dir must stay first. It is then also destroyed last.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{kOn};
};

TEST_F(ShiftWindowsTest, GetBoxMoneyProposesTheLastHandOverAmountSelected)
{
    set("SysSet", "OnverBoxAmount", "320.5");
    Modals modals;
    QString title, prompt, ok, cancel, shown, selected;
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) {
        title = w.windowTitle();
        prompt = w.lblMsg->text();
        ok = w.suiBtOk->text();
        cancel = w.suiBtCancel->text();
        shown = w.suiEdtInput->text();
        selected = w.suiEdtInput->selectedText();
        // The proposal is selected, so these keys replace it. If they were appended, the entry
        // would be "320.5abc", which is no number either, hence the separate check of the
        // selection.
        QTest::keyClicks(w.suiEdtInput, QStringLiteral("abc"));
        w.suiBtOk->click();
        // OK was refused and the window is still open; this click ends it and makes TakeOverShift
        // return false.
        w.suiBtCancel->click();
    });
    EXPECT_FALSE(TakeOverShift(dm, clock, nullptr)) << "cancelled after the refusal";
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(s(title), "Input amount in cash drawer");
    EXPECT_EQ(s(prompt), "Amount in cash drawer");
    EXPECT_EQ(s(ok), "OK");
    EXPECT_EQ(s(cancel), "Cacel");
    EXPECT_EQ(s(shown), "320.5");
    EXPECT_EQ(s(selected), "320.5");
    expectBoxes(dir.prompter, {inputHint("You did not import figure!")}, "typed over the proposal");
    // Neither the refusal nor the cancel may start a shift: the flag stays at 1 and no shift row
    // is written.
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_EQ(count("QTOnOverOrder"), 0);
}

TEST_F(ShiftWindowsTest, TakeOverRefusesAnEmptyBoxAndCancelTakesNothing)
{
    set("SysSet", "OnverBoxAmount", "");
    Modals modals;
    QString shown;
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) {
        shown = w.suiEdtInput->text();
        // OK on the empty box must be refused and leave the window open, so that the Cancel click
        // after it still has something to close.
        w.suiBtOk->click();
        w.suiBtCancel->click();
    });
    EXPECT_FALSE(TakeOverShift(dm, clock, nullptr));
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(shown), "");
    expectBoxes(dir.prompter, {inputHint("Input can not be empty!")}, "empty box");
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_EQ(count("QTOnOverOrder"), 0);
    // The flag is checked in the file as well as in the session, because a take-over that was
    // cancelled must not be recorded in either place.
    EXPECT_EQ(s(setting("SysSet", "OverFlag")), "1");
}

TEST_F(ShiftWindowsTest, HandOverWindowClosesTheShiftAndShowsItsFigures)
{
    static const struct {
        const char* how;
        bool esc;
    } cases[] = {{"Exit", false}, {"Esc", true}};
    for (const auto& c : cases) {
        // Each pass works on a fresh shift, so the Escape case cannot pass on results left by the
        // Exit case.
        shiftWithSales();
        if (HasFatalFailure()) return;
        TfrmShowOverMsg report(dm, clock);
        Modals modals;
        std::map<std::string, std::string> seen;
        QString title;
        modals.on<TfrmShowOverMsg>([&](TfrmShowOverMsg& w) {
            title = w.windowTitle();
            // Labels without an object name are skipped as plain captions. The rest are compared
            // as a whole map, so a new named label in the window needs an entry in the expected
            // values.
            for (QLabel* l : w.findChildren<QLabel*>())
                if (!l->objectName().isEmpty()) seen[s(l->objectName())] = s(l->text());
            if (c.esc)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.findChild<QPushButton*>("suiBtExit")->click();
        });
        report.exec();
        EXPECT_EQ(modals.failSafes, 0) << c.how;
        EXPECT_EQ(s(title), "Hand over mesage") << c.how;
        // Sales are 120 + 80 = 200 and the closing amount is 500 + 120 - 50 = 570. The duration
        // drops the 30 seconds, and payment kinds without any amount show an empty text, not 0.
        const std::map<std::string, std::string> expected{
            {"lblCashier", "Tovali"},        {"lblTime", "2024-05-06 17:05:30"},
            {"lblOnBoxAmount", "500"},       {"lblSaleAmount", "200"},
            {"lblGetAmount", "50"},          {"lblOverAmount", "570"},
            {"lblSaleTime", "8Hour 5Minute"}, {"lblCashAmount", "120"},
            {"lblCardAmount", ""},           {"lblBankCardAmount", "80"},
            {"lblCard1Amount", ""},
        };
        EXPECT_EQ(seen, expected) << c.how;
        // Leaving without printing still leaves the shift handed over.
        EXPECT_EQ(dir.session.OverFlag, 1) << c.how;
        EXPECT_EQ(s(setting("SysSet", "OverFlag")), "1") << c.how;
        EXPECT_EQ(shiftValue("OverFlag").toInt(), 1) << c.how;
        // The closing amount is stored as the figure the next take-over will propose in its entry
        // box.
        EXPECT_EQ(s(setting("SysSet", "OnverBoxAmount")), "570") << c.how;
        EXPECT_EQ(report.closedShift().record.value("OrderNo").toString(), dir.session.OnOverOrderNo) << c.how;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.how;
    }
}

TEST_F(ShiftWindowsTest, PrintWritesThePlainTextOnlyWithAPrinterAndWithoutTemplate)
{
    // Plain text needs a printer and a PrintModel other than "1"; an empty PrintModel behaves like
    // "0".
    static const struct {
        const char* havePrinter;
        const char* printModel;
        bool printed;
    } cases[] = {
        {"Y", "0", true},
        {"Y", "", true},
        {"N", "0", false},
        {"Y", "1", false}, // the template path, never the plain text
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const auto& c : cases) {
        const std::string ctx = std::string("HavePrinter=") + c.havePrinter + " PrintModel=" + c.printModel;
        // Every row gets its own file to stand in for the port, such as "lpt1-Y0", so output from
        // one row cannot satisfy another.
        const QString port = tmp.filePath(QStringLiteral("lpt1-%1%2").arg(c.havePrinter, c.printModel));
        {
            // Creates the file empty and closes it at the end of the block. A row that prints
            // nothing then reads back zero bytes instead of failing to open the file.
            QFile f(port);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        set("PortMap", "LPT1", port);
        set("HardWareSet", "PrintPort", "LPT1");
        set("HardWareSet", "HavePrinter", c.havePrinter);
        set("HardWareSet", "PrintModel", c.printModel);
        const QString pdf = tmp.filePath(QStringLiteral("over-%1%2.pdf").arg(c.havePrinter, c.printModel));
        set("HardWareSet", "TemplatePrintFile", pdf);
        shiftWithSales();
        if (HasFatalFailure()) return;

        TfrmShowOverMsg report(dm, clock);
        Modals modals;
        modals.on<TfrmShowOverMsg>([](TfrmShowOverMsg& w) { w.findChild<QPushButton*>("suiBtPrint")->click(); });
        const int result = report.exec();
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        EXPECT_EQ(result, QDialog::Accepted) << ctx << ": Print closes the window";

        QFile f(port);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ctx;
        const QByteArray bytes = f.readAll();
        // The PDF is the trace of the template path and must exist for PrintModel "1" alone,
        // whatever happened to the plain text.
        EXPECT_EQ(QFile::exists(pdf), QString::fromLatin1(c.printModel) == "1") << ctx;
        if (!c.printed) {
            EXPECT_TRUE(bytes.isEmpty()) << ctx;
            continue;
        }
        // The expected text is built from the figures of the shift the window closed. The literal
        // checks further down guard against HandOverLines itself being wrong, which this
        // comparison would not notice.
        const QStringList lines =
            HandOverLines("Tovali", report.closedShift().figures, QStringLiteral("2024-05-06 17:05:30"));
        ASSERT_EQ(lines.size(), 28) << ctx;
        const TextCodec gbk(QStringLiteral("GBK"));
        QByteArray expected;
        for (const QString& line : lines) expected += gbk.encode(line) + "\r\n";
        // In the Bank Card check below, the literal is split before "80" because a C++ hex escape
        // takes every hex digit that follows; unsplit, \xBA would run on into the amount.
        EXPECT_EQ(bytes, expected) << ctx;
        // The full-width colons are GBK's A3 BA.
        EXPECT_TRUE(bytes.contains("                       Bank Card\xA3\xBA" "80\r\n")) << ctx;
        EXPECT_TRUE(bytes.contains("cashbox amount while handing over:570\r\n")) << ctx;
        // The first line break ends the time line and the other five are blank lines, which are
        // part of the 28 counted above.
        EXPECT_TRUE(bytes.endsWith("2024-05-06 17:05:30\r\n\r\n\r\n\r\n\r\n\r\n")) << ctx;
    }
}

TEST_F(ShiftWindowsTest, TemplatePrintGivesTheClosedShiftAndTheVariablesWithoutAskingForAPrinter)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString pdf = tmp.filePath(QStringLiteral("over.pdf"));
    set("HardWareSet", "HavePrinter", "N");
    set("HardWareSet", "PrintModel", "1");
    set("HardWareSet", "TemplatePrintFile", pdf);
    set("Options", "Header", "Zarel Downtown");
    dir.session.ShopName = QStringLiteral("Zarel Downtown");
    // The template prints "Tovali (001)", and loginAs does not fill in the code.
    dir.session.CashierCode = QStringLiteral("001");
    shiftWithSales();
    if (HasFatalFailure()) return;

    TfrmShowOverMsg report(dm, clock);
    Modals modals;
    modals.on<TfrmShowOverMsg>([](TfrmShowOverMsg& w) { w.findChild<QPushButton*>("suiBtPrint")->click(); });
    EXPECT_EQ(report.exec(), QDialog::Accepted);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));

    // Runs of blanks and line breaks become single spaces, so the search does not depend on how
    // the PDF lays out its text. Amounts have two decimals here, 570.00, where the plain text
    // prints 570.
    const QString text = test::PdfText(pdf).simplified();
    for (const QString& want :
         {QStringLiteral("Zarel Downtown"), QStringLiteral("Cashier: Tovali (001)"),
          "Shift No.: " + dir.session.OnOverOrderNo, QStringLiteral("Taken over: 2024-05-06 09:00:00"),
          QStringLiteral("Handed over: 2024-05-06 17:05:30"),
          QStringLiteral("Cashbox amount while taking over: 500.00"), QStringLiteral("Total sales amount: 200.00"),
          QStringLiteral("Cash: 120.00"), QStringLiteral("Bank Card: 80.00"), QStringLiteral("Amount by taking: 50.00"),
          QStringLiteral("cashbox amount while handing over: 570.00")})
        EXPECT_TRUE(text.contains(want)) << s(want) << "\n" << s(text);
}

TEST_F(ShiftWindowsTest, CtrlAltYOpensTheHandOverTemplateInTheDesigner)
{
    shiftWithSales();
    if (HasFatalFailure()) return;
    TfrmShowOverMsg report(dm, clock);
    Modals modals;
    QString title, preview;
    bool stillOpen = false;
    modals.on<TfrmShowOverMsg>([&](TfrmShowOverMsg& w) {
        // The designer opens while the outer handler is still running, so it gets a driver of its
        // own, registered before the key is sent. The window is its parent and frees it.
        Modals* inner = new Modals;
        inner->setParent(&w);
        inner->on<TfrmReportDesigner>([&](TfrmReportDesigner& d) {
            title = d.windowTitle();
            preview = d.txtPreview->toPlainText().simplified();
            d.btClose->click();
        });
        QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
        // Read after the designer has been dealt with and before Exit is clicked, so it tells
        // whether closing the designer also closed the window beneath it.
        stillOpen = w.isVisible();
        w.findChild<QPushButton*>("suiBtExit")->click();
    });
    report.exec();
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(stillOpen) << "the hand-over window stays after the designer";
    EXPECT_EQ(s(title), "Report designer - QTOver.frf");
    EXPECT_TRUE(preview.contains("cashbox amount while handing over: 570.00")) << s(preview);
    EXPECT_TRUE(preview.contains("Shift No.: " + dir.session.OnOverOrderNo)) << s(preview);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
}

TEST_F(ShiftWindowsTest, APrinterFaultIsReportedAndTheShiftStaysHandedOver)
{
    set("HardWareSet", "HavePrinter", "Y");
    set("HardWareSet", "PrintModel", "0");
    set("HardWareSet", "PrintPort", "USB|Receipts"); // a spooler printer: no port to write text to
    shiftWithSales();
    if (HasFatalFailure()) return;
    // The application-wide prompter is swapped so that the fault box is recorded. The old one is
    // put back after exec(), because dir.prompter is destroyed with the fixture and later tests
    // would be left with a dangling pointer.
    Prompter* previous = PosApplication::setPrompter(&dir.prompter);
    TfrmShowOverMsg report(dm, clock);
    Modals modals;
    bool openAfterFault = false;
    modals.on<TfrmShowOverMsg>([&](TfrmShowOverMsg& w) {
        w.findChild<QPushButton*>("suiBtPrint")->click();
        openAfterFault = w.isVisible();
        // The failed print leaves the window open, unlike a successful one, so it has to be closed
        // by hand for exec() to return.
        w.findChild<QPushButton*>("suiBtExit")->click();
    });
    report.exec();
    PosApplication::setPrompter(previous);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(openAfterFault);
    expectBoxes(dir.prompter,
                {{"Error", PromptIcon::Error,
                  "The printer port \"USB|Receipts\" is not a port that text can be written to"}},
                "printer fault");
    // The hand-over does not depend on the printout: session, shift row and stored closing amount
    // are the same as after a normal exit.
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_EQ(shiftValue("OverFlag").toInt(), 1);
    EXPECT_EQ(s(setting("SysSet", "OnverBoxAmount")), "570");
}

TEST_F(ShiftWindowsTest, HandOverAsksAndOffersToCancelHeldBills)
{
    // Answers are given in the order of the questions: first the hand-over, then the held bill. A
    // No to the first ends the command, so the last row has one answer and its bill stays.
    static const struct {
        const char* what;
        bool heldBill;
        QList<bool> answers;
        bool handedOver;
        bool heldBillKept;
    } cases[] = {
        {"no held bill", false, {true}, true, false},
        {"held bill cancelled", true, {true, true}, true, false},
        {"held bill kept", true, {true, false}, true, true},
        {"No to the hand-over", true, {false}, false, true},
    };
    for (const auto& c : cases) {
        shiftWithSales();
        if (HasFatalFailure()) return;
        // The "held bill kept" row leaves H0001 behind. Without this delete the next pass would
        // start with that bill still in the table and its count would be off.
        dm.conClient().exec("Delete From QTHalSaleOrder");
        if (c.heldBill)
            dm.conClient().exec("Insert Into QTHalSaleOrder (OrderNo,ShopNo,CashierNo,Amount) "
                              "Values ('H0001','01',:No,59)",
                              {{"No", kTovali}});
        dir.prompter.answers = c.answers;
        Modals modals;
        modals.on<TfrmShowOverMsg>([](TfrmShowOverMsg& w) { w.findChild<QPushButton*>("suiBtExit")->click(); });

        EXPECT_EQ(HandOverShift(dm, clock, nullptr).handedOver, c.handedOver) << c.what;
        EXPECT_EQ(modals.failSafes, 0) << c.what;
        // The hand-over window appears once after a Yes and not at all after a No.
        EXPECT_EQ(modals.driven, c.handedOver ? 1 : 0) << c.what;
        QList<Box> boxes{question(" Do you want to hand over the shift?")};
        // The second question is expected only when a bill is held and the hand-over was
        // confirmed.
        if (c.heldBill && c.handedOver) boxes.append(question("Halt bill exists, do you want to cancel it?"));
        expectBoxes(dir.prompter, boxes, c.what);
        EXPECT_EQ(count("QTHalSaleOrder"), c.heldBillKept ? 1 : 0) << c.what;
        EXPECT_EQ(dir.session.OverFlag, c.handedOver ? 1 : 0) << c.what;
        EXPECT_EQ(shiftValue("OverFlag").toInt(), c.handedOver ? 1 : 0) << c.what;
    }
}

TEST_F(ShiftWindowsTest, HandOverRefusals)
{
    static const struct {
        const char* what;
        bool rights;
        bool onDuty;
        const char* refusal;
    } cases[] = {
        {"without right 2", false, true, "You are not authorized to use this operation!"},
        {"without a shift", true, false, "You didn't take over the shift,unable to  hand over the shift!"},
    };
    for (const auto& c : cases) {
        // The first row is refused and leaves its shift on duty. Resetting the flag gives the
        // second row its state without a shift.
        dir.session.OverFlag = 1;
        if (c.onDuty) shiftWithSales();
        if (HasFatalFailure()) return;
        // The shift is opened by Tovali first and the cashier changed afterwards, so the missing
        // right is the one thing standing in the way.
        if (!c.rights) loginAs(kOren, "Oren Blake");
        dir.prompter.clear();
        EXPECT_FALSE(HandOverShift(dm, clock, nullptr).handedOver) << c.what;
        expectBoxes(dir.prompter, {hint(c.refusal)}, c.what);
        // A refusal changes nothing: a running shift stays at 0 and a till without one stays at 1.
        EXPECT_EQ(dir.session.OverFlag, c.onDuty ? 0 : 1) << c.what;
        loginAs(kTovali, "Tovali");
    }
}

TEST_F(ShiftWindowsTest, TakeCashRaisesTakenCashWithoutSales)
{
    shiftWithSales();
    if (HasFatalFailure()) return;
    Modals modals;
    QString title, prompt;
    modals.on<TfrmRootInput>([&](TfrmRootInput& w) {
        title = w.windowTitle();
        prompt = w.lblMsg->text();
        QTest::keyClicks(w.suiEdtInput, QStringLiteral("30.5"));
        QTest::keyClick(w.suiEdtInput, Qt::Key_Return);
    });
    EXPECT_TRUE(TakeCash(dm, clock, nullptr));
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(title), "Take cash fron cash drawer");
    EXPECT_EQ(s(prompt), "Amount");
    // 50 were already taken, and 30.5 more makes 80.5. Sales stay at 200, and the drawer falls
    // from 570 to 539.5.
    EXPECT_DOUBLE_EQ(shiftValue("GetAmount").toDouble(), 80.5);
    EXPECT_DOUBLE_EQ(shiftValue("SaleAmount").toDouble(), 200);
    EXPECT_DOUBLE_EQ(shiftValue("OverAmount").toDouble(), 539.5);
    EXPECT_TRUE(dir.prompter.entries.isEmpty());

    // Cancelled, and without right 13.
    modals.on<TfrmRootInput>([](TfrmRootInput& w) { w.suiBtCancel->click(); });
    EXPECT_FALSE(TakeCash(dm, clock, nullptr));
    loginAs(kOren, "Oren Blake");
    EXPECT_FALSE(TakeCash(dm, clock, nullptr));
    // One run was confirmed and one cancelled. The third is refused before the entry dialog opens,
    // so the count stays at 2.
    EXPECT_EQ(modals.driven, 2);
    expectBoxes(dir.prompter, {hint("Sorry,You are not authorized to open cash drawer !")}, "no right 13");
    EXPECT_DOUBLE_EQ(shiftValue("GetAmount").toDouble(), 80.5);
}

} // namespace
