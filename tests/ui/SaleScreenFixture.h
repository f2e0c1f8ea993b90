#pragma once
// The sale screen on a till linked to a fresh copy of the demo head office,
// its local file delivered empty, a shift taken over and the demonstration
// cashier Tovali (all rights) logged in. Tests open the screen, press keys
// where the focus is and read the bill, the labels and the boxes shown.
#include "support/TestHelpers.h"
#include "app/Clock.h"
#include "app/PosApplication.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "sales/BillLinesModel.h"
#include "sales/TfrmQTSale.h"
#include "shifts/Shifts.h"
#include "support/TestEnv.h"
#include "ui/ModalDriver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zarel::test {

// Demo goods (headoffice/README.md).
inline const char* const kTeeBlackM = "20000010204"; // Classic Crew T-Shirt, Black, M: 59
inline const char* const kTote = "690000000005";     // Canvas Tote Bag: 45
inline const char* const kBelt = "690000000004";     // Leather Belt, DiscountFlag 1: 129
inline const char* const kSocks = "690000000015";    // Cotton Socks: 12.5


inline Box hintOf(const char* text) { return hintBox(text); }
inline Box questionBox(const char* caption, const char* text)
{
    return {QString::fromUtf8(caption), PromptIcon::Question, QString::fromUtf8(text)};
}

class SaleScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(db);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dir.prompter.texts().join('|'));
        PosSession& ss = dir.session;
        ss.ShopNo = ss.ShopCode = ss.StoreNo = QStringLiteral("01");
        ss.ShopName = QStringLiteral("Zarel Downtown");
        ss.StoreName = QStringLiteral("Downtown store room");
        ss.AmountPoint = 2;
        login("001");
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        previousPrompter_ = PosApplication::setPrompter(&dir.prompter);
        dir.prompter.clear();
    }

    void TearDown() override
    {
        screen.reset();
        PosApplication::setPrompter(previousPrompter_);
    }

    // Logs cashier `code` in (the head office's cashiers while online).
    void login(const char* code) { ASSERT_TRUE(LoadCashier(dm, QString::fromLatin1(code))) << code; }

    // Opens the sale screen and waits until it has the focus.
    void open()
    {
        screen = std::make_unique<TfrmQTSale>(dm, clock);
        screen->show();
        ASSERT_TRUE(test::activated(screen.get()));
        QApplication::processEvents();
        dir.prompter.clear();
    }

    // The offscreen platform activates no window when a modal one closes, as
    // a desktop would: the screen is activated again, its focus returning to
    // where it was.
    void reactivate()
    {
        screen->activateWindow();
        ASSERT_TRUE(test::activated(screen.get()));
    }

    // A key pressed where the focus is; what the key posted is then done,
    // as the event loop would before the next key.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : static_cast<QWidget*>(screen.get()), key, mods);
        QApplication::processEvents();
    }
    // Text typed key by key where the focus is (typing into the grid opens a
    // cell, and the next keys go into it).
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr) << "typing " << s(text);
            QTest::keyClick(w, c.toLatin1());
            QApplication::processEvents();
        }
    }
    // Text typed where the focus is, then Enter.
    void enter(const QString& text)
    {
        type(text);
        press(Qt::Key_Return);
    }
    void enter(const char* text) { enter(QString::fromUtf8(text)); }
    // A code scanned into the goods entry, which must have the focus.
    void scan(const char* code)
    {
        ASSERT_EQ(focusName(), "suiEdtGoods") << "scanning " << code;
        enter(code);
    }

    std::string focusName() const
    {
        QWidget* w = QApplication::focusWidget();
        if (!w) return "<none>";
        if (screen && (w == screen->dbgDetail || screen->dbgDetail->isAncestorOf(w))) return "dbgDetail";
        return s(w->objectName());
    }

    int lineCount() const { return screen->bill.dtsDetail.size(); }
    QVariant line(int row, const char* field) const { return screen->bill.dtsDetail.value(row, QLatin1String(field)); }
    double number(int row, const char* field) const { return line(row, field).toDouble(); }
    QString header(const char* field) const { return screen->bill.dtsMain.value(0, QLatin1String(field)).toString(); }
    std::string label(QLabel* l) const { return s(l->text()); }
    std::string shown(QLineEdit* e) const { return s(e->text()); }

    // Copies head office rows into the local file, as a download would.
    void copyToLocal(const char* table, const char* where, const QVariantMap& params = {})
    {
        QSqlQuery rows = dm.conServer().exec(QStringLiteral("Select * From %1 Where %2")
                                               .arg(QLatin1String(table), QLatin1String(where)),
                                           params);
        const QString insert = BuildCopyInsert(dm, QLatin1String(table), rows.record(), false);
        InsertRows(dm, false, insert, rows);
    }

    PgTestDb db{QStringLiteral("salescreen")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime::currentDateTime()};
    std::unique_ptr<TfrmQTSale> screen;

private:
    Prompter* previousPrompter_ = nullptr;
};

} // namespace zarel::test
