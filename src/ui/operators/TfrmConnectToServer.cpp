/*
 * One dialog with two pages, of which the constructor's page argument shows one for the whole life
 * of the window. The server page tests a connection and, on OK, stores it in the ConnectSet
 * section; the login page hands code and password to CashierLogIn. Each page has its own success
 * flag, cleared when the dialog is shown and set just before accept(). Settings path, shop name,
 * prompter and connection test all come from dm_.
 */
#include "operators/TfrmConnectToServer.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/PasswordEdit.h"
#include "app/ReportErrors.h"
#include "data/ServerAddress.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "settings/Settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zarel {

namespace {

// The engine key is shared by saveServer, which writes it, and showEvent, which reads it back, so
// both must use the same section and key.
const QString kConnectSet = QStringLiteral("ConnectSet");
const QString kEngine = QStringLiteral("Engine");
const QString kCannotConnect =
    QStringLiteral("Cannot connect with the appointed server ! Please ensure that the info is right.");

QLineEdit* passwordEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    MakePasswordEdit(edit);
    return edit;
}

QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Keeps QDialog from pressing a button on Enter by itself; Enter in the cashier password field
    // is handled in commonKeyDown.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmConnectToServer::TfrmConnectToServer(TDMFM& dm, Page page, QWidget* parent)
    : TfrmRootSui(parent), dm_(dm), page_(page), pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("frmConnectToServer"));
    setWindowTitle(QStringLiteral("Login"));
    pages_->setObjectName(QStringLiteral("pages"));
    // Page values serve directly as stack indexes, here and in the loop below, so the pages must
    // be added in the order of the enum. Both pages are built whichever one is shown, so the
    // widgets of the hidden page exist too.
    pages_->addWidget(buildServerPage());
    pages_->addWidget(buildLoginPage());
    pages_->setCurrentIndex(page_);
    // The window takes the size of the page it shows, not of the larger one,
    // and keeps it: no empty band, no resize grip.
    for (int i = 0; i < pages_->count(); ++i)
        if (i != page_) pages_->widget(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    // The hint is taken once the layout holds the pages and the hidden page's size is ignored.
    // Width has a floor of 440: a hint of 380 gives 440, a hint of 500 stays 500. Height follows
    // the hint as it is.
    const QSize hint = sizeHint();
    setFixedSize(qMax(440, hint.width()), hint.height());
}

QWidget* TfrmConnectToServer::buildServerPage()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pageServer"));
    cmbServerType_ = new QComboBox(w);
    cmbServerType_->setObjectName(QStringLiteral("cmbServerType"));
    // The first text is the label, the second the item data that chosenEngine returns and
    // saveServer stores; for the second item they differ, "SQL Server" against "SQLServer".
    // showEvent selects by position, so PostgreSQL must stay at 0 and SQL Server at 1.
    cmbServerType_->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("PostgreSQL"));
    cmbServerType_->addItem(QStringLiteral("SQL Server"), QStringLiteral("SQLServer"));
    edtServerName_ = lineEdit("edtServerName", w);
    edtServerName_->setText(QStringLiteral("."));
    edtDBAName_ = lineEdit("edtDBAName", w);
    edtDBAName_->setText(QStringLiteral("sa"));
    edtDBAPSW_ = passwordEdit("edtDBAPSW", w);

    auto* help = new QLabel(
        QStringLiteral("Server Name: the name of the computer that runs the database server (SQL Server or "
                       "PostgreSQL); a port may follow after a comma.\nAdministrator Name: the administrator "
                       "login of that database server."),
        w);
    help->setObjectName(QStringLiteral("lblHelp"));
    help->setWordWrap(true);

    btnTryConnect_ = button(QStringLiteral("Try Connect"), "btnTryConnect", w);
    btnServerOK_ = button(QStringLiteral("OK"), "btnServerOK", w);
    btnServerCancel_ = button(QStringLiteral("Cancel"), "btnServerCancel", w);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server Type"), cmbServerType_);
    form->addRow(QStringLiteral("Server Name"), edtServerName_);
    form->addRow(QStringLiteral("Administrator Name"), edtDBAName_);
    form->addRow(QStringLiteral("Administrator Password"), edtDBAPSW_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTryConnect_);
    buttons->addStretch(1);
    buttons->addWidget(btnServerOK_);
    buttons->addWidget(btnServerCancel_);
    auto* layout = new QVBoxLayout(w);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addLayout(buttons);

    connect(btnTryConnect_, &QPushButton::clicked, this, [this] { ReportErrors([this] { tryConnect(); }); });
    connect(btnServerOK_, &QPushButton::clicked, this, [this] { ReportErrors([this] { saveServer(); }); });
    // Cancel goes straight to reject, so the settings are not written and blnIsConnected_ stays
    // false.
    connect(btnServerCancel_, &QPushButton::clicked, this, &QDialog::reject);
    return w;
}

QWidget* TfrmConnectToServer::buildLoginPage()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pageLogin"));
    edtShopName_ = lineEdit("edtShopName", w);
    edtShopName_->setReadOnly(true);
    // The shop name is for display only: neither Tab nor a click can put the focus there.
    edtShopName_->setFocusPolicy(Qt::NoFocus);
    edtCashierCode_ = lineEdit("edtCashierCode", w);
    edtCashierPassword_ = passwordEdit("edtCashierPassword", w);
    btnLoginOK_ = button(QStringLiteral("OK"), "btnLoginOK", w);
    btnLoginCancel_ = button(QStringLiteral("Cancel"), "btnLoginCancel", w);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Shop Name"), edtShopName_);
    form->addRow(QStringLiteral("Carshier code"), edtCashierCode_);
    form->addRow(QStringLiteral("Cashier password"), edtCashierPassword_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLoginOK_);
    buttons->addWidget(btnLoginCancel_);
    auto* layout = new QVBoxLayout(w);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnLoginOK_, &QPushButton::clicked, this, [this] { ReportErrors([this] { login(); }); });
    connect(btnLoginCancel_, &QPushButton::clicked, this, &QDialog::reject);
    return w;
}

void TfrmConnectToServer::showEvent(QShowEvent* event)
{
    TfrmRootSui::showEvent(event);
    // A show event from the window system, such as restoring from minimised, must not reset the
    // flags or move the focus. Every show made by the program does both, so a reused dialog starts
    // with no success recorded.
    if (event->spontaneous()) return;
    blnIsConnected_ = false;
    blnIsLogin_ = false;
    if (page_ == ServerPage) {
        // Only the engine is read back from the settings; the other server fields keep the texts
        // they have. A missing engine value falls to index 0 just as PostgreSQL does, because only
        // SqlServer selects index 1.
        const std::optional<SqlEngine> engine =
            headOfficeEngine(ReadSetting(dm_.session.SettingsPath, kConnectSet, kEngine));
        cmbServerType_->setCurrentIndex(engine == SqlEngine::SqlServer ? 1 : 0);
        edtServerName_->setFocus(Qt::OtherFocusReason);
    } else {
        edtShopName_->setText(dm_.session.ShopName);
        edtCashierCode_->setFocus(Qt::OtherFocusReason);
    }
}

bool TfrmConnectToServer::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad; both count.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && control == edtCashierPassword_) {
        // Clicking the button instead of calling login() takes the same route as the mouse,
        // through ReportErrors. Enter in other controls and all other keys go on to the base
        // class.
        btnLoginOK_->click();
        return true;
    }
    return TfrmRootSui::commonKeyDown(control, event);
}

QString TfrmConnectToServer::chosenEngine() const
{
    return cmbServerType_->currentData().toString();
}

bool TfrmConnectToServer::testServer(const QString& server, const QString& admin, const QString& password)
{
    // The engine comes from the combo box, so both callers test the type chosen on screen and not
    // the stored one.
    return dm_.TestServerConnection(server, admin, password, QString(), chosenEngine());
}

// Only reports the result: it stores nothing, leaves blnIsConnected_ alone and keeps the window
// open.
void TfrmConnectToServer::tryConnect()
{
    if (testServer(edtServerName_->text().trimmed(), edtDBAName_->text().trimmed(),
                   edtDBAPSW_->text().trimmed()))
        dm_.prompter.hint(QStringLiteral("Connect success, You can carry out next step!"));
    else
        dm_.prompter.error(kCannotConnect);
}

void TfrmConnectToServer::saveServer()
{
    blnIsConnected_ = false;
    const QString server = edtServerName_->text();
    const QString admin = edtDBAName_->text();
    const QString password = edtDBAPSW_->text();
    // The test comes before any write, so a server that cannot be reached leaves the stored
    // settings as they were.
    if (!testServer(server, admin, password)) {
        dm_.prompter.error(kCannotConnect);
        edtServerName_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString& path = dm_.session.SettingsPath;
    try {
        // Sealed first: a password that cannot be kept leaves the old
        // settings whole.
        const QString sealed = SealDbaPassword(path, password);
        WriteSetting(path, kConnectSet, QStringLiteral("ServerName"), server);
        WriteSetting(path, kConnectSet, QStringLiteral("DBAName"), admin);
        WriteSetting(path, kConnectSet, QStringLiteral("DBAPSW"), sealed);
        // Stores the item data, the form showEvent later passes to headOfficeEngine to select the
        // same engine again.
        WriteSetting(path, kConnectSet, kEngine, chosenEngine());
    } catch (const SettingsError& e) {
        // A SettingsError from sealing or from a write ends here: the reason is shown, the window
        // stays open and the success flag remains false.
        dm_.prompter.error(e.text());
        edtDBAPSW_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached only after the test, the sealing and all four writes have succeeded. The flag is set
    // before accept() so that it is already true when the dialog finishes.
    blnIsConnected_ = true;
    accept();
}

void TfrmConnectToServer::login()
{
    const QString code = edtCashierCode_->text();
    const QString password = edtCashierPassword_->text();
    // A refused login keeps the window open with both texts in place and returns to the code field
    // for another try.
    if (!CashierLogIn(dm_, code, password)) {
        edtCashierCode_->setFocus(Qt::OtherFocusReason);
        return;
    }
    blnIsLogin_ = true;
    accept();
}

} // namespace zarel
