/*
 * Edits the receipt and device settings by way of one value, SystemSetForm. setForm() spreads it
 * over the controls and form() gathers it again, so a new setting needs a control and a line in
 * both. The constructor builds and wires the controls but leaves them without stored values; the
 * first show checks the right and then loads the file. OK and both Test buttons take form() at the
 * moment of the click, so they work with what is on screen.
 */
#include "settings/TfrmQTSystemSet.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "devices/PoleDisplay.h"
#include "devices/RawPrinter.h"
#include "devices/SerialDisplay.h"
#include "operators/Operators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

namespace {

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// With `typed` the user may also enter text that is not among the items, so the current index
// alone no longer tells the value.
QComboBox* list(QWidget* parent, const char* name, const QStringList& items, bool typed = false)
{
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(typed);
    box->addItems(items);
    return box;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption)
{
    return named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    // Keeps Enter in an entry from pressing one of the buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmQTSystemSet::TfrmQTSystemSet(TDMFM& dm, QWidget* parent, std::optional<QStringList> printers,
                                 SerialDisplay* line)
    : TfrmRootDialog(parent)
    , dm_(dm)
    , line_(line ? line : &SerialDisplay::process())
{
    setObjectName(QStringLiteral("frmQTSystemSet"));
    setWindowTitle(QStringLiteral("Parameters setting"));

    edtHeader = named(new QLineEdit(this), "edtHeader");
    edtHeaderExplain = named(new QLineEdit(this), "edtHeaderExplain");
    edtFooter = named(new QLineEdit(this), "edtFooter");
    edtFooterExplain = named(new QLineEdit(this), "edtFooterExplain");
    cbPrintContent = list(this, "cbPrintContent", SystemSetForm::PrintContentItems());
    chkPrintDiscount = check(this, "chkPrintDiscount", "Discount column");
    chkPrintCardNo = check(this, "chkPrintCardNo", "Member Card Id");
    chkPrintOrderNo = check(this, "chkPrintOrderNo", "Bill No.");
    chkPrintDisAmount = check(this, "chkPrintDisAmount", "Discount amount");
    chkPrintPOSEmployee = check(this, "chkPrintPOSEmployee", "Shopping Guide");

    chkHavePrinter = check(this, "chkHavePrinter", "Have a printer or not");
    QStringList ports = SystemSetForm::PrintPortItems();
    // Installed printers follow the fixed ports under a prefix: a printer called Receipt is listed
    // as "USB|Receipt". A list that was given but is empty still counts as given, so the system is
    // not asked.
    for (const QString& printer : printers ? *printers : InstalledPrinters()) ports << QStringLiteral("USB|") + printer;
    cbPrintPort = list(this, "cbPrintPort", ports, true);
    cbPrintModel = list(this, "cbPrintModel", SystemSetForm::PrintModelItems());
    cbPaperType = list(this, "cbPaperType", SystemSetForm::PaperTypeItems());
    chkHaveScreen = check(this, "chkHaveScreen", "Have a client's display or not");
    cbScreenType = list(this, "cbScreenType", SystemSetForm::ScreenTypeItems());
    cbScreenPort = list(this, "cbScreenPort", SystemSetForm::ScreenPortItems());
    btnTestScreen = button(this, "btnTestScreen", "Test");
    chkHaveCashBox = check(this, "chkHaveCashBox", "Have a cash drawer or not");
    cbCashBoxPort = list(this, "cbCashBoxPort", SystemSetForm::CashBoxPortItems());
    // Left empty because the commands depend on the drawer's wiring; fillCommands() supplies them.
    cbCashBoxCommand = list(this, "cbCashBoxCommand", {});
    btnTestCashBox = button(this, "btnTestCashBox", "Test");
    btnOK = button(this, "btnOK", "OK");
    btnCancel = button(this, "btnCancel", "Cancel");

    auto* print = new QGroupBox(QStringLiteral("Print options"), this);
    auto* printForm = new QFormLayout(print);
    printForm->addRow(QStringLiteral("Tab title 1"), edtHeader);
    printForm->addRow(QStringLiteral("Tab title 2"), edtHeaderExplain);
    printForm->addRow(QStringLiteral("Tab footnote 1"), edtFooter);
    printForm->addRow(QStringLiteral("Tab footnote 2"), edtFooterExplain);
    printForm->addRow(QStringLiteral("Contents"), cbPrintContent);
    for (QCheckBox* c : {chkPrintDiscount, chkPrintCardNo, chkPrintOrderNo, chkPrintDisAmount, chkPrintPOSEmployee})
        printForm->addRow(c);

    auto* devices = new QGroupBox(QStringLiteral("Output Device Option"), this);
    auto* deviceForm = new QFormLayout(devices);
    deviceForm->addRow(chkHavePrinter);
    deviceForm->addRow(QStringLiteral("Printer Port"), cbPrintPort);
    deviceForm->addRow(QStringLiteral("Print Method"), cbPrintModel);
    deviceForm->addRow(QStringLiteral("Paper Size"), cbPaperType);
    deviceForm->addRow(chkHaveScreen);
    deviceForm->addRow(QStringLiteral("Choose type"), cbScreenType);
    deviceForm->addRow(QStringLiteral("Connecting port"), cbScreenPort);
    deviceForm->addRow(btnTestScreen);
    deviceForm->addRow(chkHaveCashBox);
    deviceForm->addRow(QStringLiteral("Connecting way"), cbCashBoxPort);
    deviceForm->addRow(QStringLiteral("Open instruction"), cbCashBoxCommand);
    deviceForm->addRow(btnTestCashBox);

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(print);
    groups->addWidget(devices);
    layout->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // One handler serves all three boxes, since enableDevices() reads the state of each anew.
    for (QCheckBox* c : {chkHavePrinter, chkHaveScreen, chkHaveCashBox})
        connect(c, &QCheckBox::toggled, this, [this] { enableDevices(); });
    // Fires for changes made by code as well as by the user. An index from the old command list
    // means nothing in the new one, so the first command is taken, or none when the wiring has no
    // commands.
    connect(cbCashBoxPort, &QComboBox::currentIndexChanged, this, [this](int wiring) {
        fillCommands(wiring);
        cbCashBoxCommand->setCurrentIndex(cbCashBoxCommand->count() > 0 ? 0 : -1);
    });
    // An error inside confirm() skips its accept(), so after the report the window is still open
    // with the entries kept.
    connect(btnOK, &QPushButton::clicked, this, [this] { ReportErrors([this] { confirm(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTestScreen, &QPushButton::clicked, this,
            [this] { TestPoleDisplay(dm_.session.SettingsPath, form(), dm_.prompter, *line_); });
    connect(btnTestCashBox, &QPushButton::clicked, this,
            [this] { TestCashDrawer(dm_.session, form(), dm_.prompter); });
}

void TfrmQTSystemSet::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // Loads once only: a later show would otherwise overwrite what the user has entered.
    if (event->spontaneous() || shown_) return;
    // Set before loading, so a failed load is not tried again on the next show.
    shown_ = true;
    ReportErrors([this] {
        if (!MayUseOperation(dm_, Right::ParameterSettings)) {
            // Not from inside the show: exec() has not started its loop yet.
            QMetaObject::invokeMethod(this, [this] { QDialog::reject(); }, Qt::QueuedConnection);
            // Leaves the lambda only. The controls stay unfilled until the queued reject() closes
            // the window.
            return;
        }
        setForm(SystemSetForm::Load(dm_.session.SettingsPath));
    });
}

void TfrmQTSystemSet::setForm(const SystemSetForm& f)
{
    edtHeader->setText(f.Header);
    edtHeaderExplain->setText(f.HeaderExplain);
    edtFooter->setText(f.Footer);
    edtFooterExplain->setText(f.FooterExplain);
    cbPrintContent->setCurrentIndex(f.PrintContent);
    chkHavePrinter->setChecked(f.HavePrinter);
    // A fixed port or an installed printer is selected; anything else (a
    // printer no longer installed, a typed name) is kept as the box's text.
    const int port = f.PrintPort.isEmpty() ? -1 : cbPrintPort->findText(f.PrintPort, Qt::MatchExactly);
    if (port >= 0) cbPrintPort->setCurrentIndex(port);
    else cbPrintPort->setEditText(f.PrintPort);
    cbPrintModel->setCurrentIndex(f.PrintModel);
    cbPaperType->setCurrentIndex(f.PaperType);
    chkHaveScreen->setChecked(f.HaveScreen);
    cbScreenType->setCurrentIndex(f.ScreenType);
    // A negative index would blank the box, so it is skipped and the box keeps the item it shows.
    if (f.ScreenPort >= 0) cbScreenPort->setCurrentIndex(f.ScreenPort);
    chkHaveCashBox->setChecked(f.HaveCashBox);
    // A changed index triggers the handler from the constructor, which fills the commands and
    // selects the first one.
    cbCashBoxPort->setCurrentIndex(f.CashBoxPort);
    // Needed when the stored wiring is the one already selected, for instance 0 on a new window:
    // no signal is sent then and the command list would stay empty.
    fillCommands(f.CashBoxPort);
    // Has to come last, because both the handler and the refill replace the selection. With a
    // stored command 2, setting it earlier would end at 0.
    cbCashBoxCommand->setCurrentIndex(f.CashBoxCommand);
    chkPrintDiscount->setChecked(f.PrintDiscount);
    chkPrintCardNo->setChecked(f.PrintCardNo);
    chkPrintOrderNo->setChecked(f.PrintOrderNo);
    chkPrintDisAmount->setChecked(f.PrintDisAmount);
    chkPrintPOSEmployee->setChecked(f.PrintPOSEmployee);
    // toggled is not sent for a box that already has the stored state. A device stored as off on a
    // new window would otherwise keep its lists enabled.
    enableDevices();
}

SystemSetForm TfrmQTSystemSet::form() const
{
    SystemSetForm f;
    f.Header = edtHeader->text();
    f.HeaderExplain = edtHeaderExplain->text();
    f.Footer = edtFooter->text();
    f.FooterExplain = edtFooterExplain->text();
    f.PrintContent = cbPrintContent->currentIndex();
    f.PrintDiscount = chkPrintDiscount->isChecked();
    f.PrintCardNo = chkPrintCardNo->isChecked();
    f.PrintOrderNo = chkPrintOrderNo->isChecked();
    f.PrintDisAmount = chkPrintDisAmount->isChecked();
    f.PrintPOSEmployee = chkPrintPOSEmployee->isChecked();
    f.HavePrinter = chkHavePrinter->isChecked();
    // Takes the text and not the index, as a typed or no longer installed printer has no item of
    // its own.
    f.PrintPort = cbPrintPort->currentText();
    f.PrintModel = cbPrintModel->currentIndex();
    f.PaperType = cbPaperType->currentIndex();
    f.HaveScreen = chkHaveScreen->isChecked();
    f.ScreenType = cbScreenType->currentIndex();
    f.ScreenPort = cbScreenPort->currentIndex();
    f.HaveCashBox = chkHaveCashBox->isChecked();
    f.CashBoxPort = cbCashBoxPort->currentIndex();
    // An index within the current wiring's commands, so it has meaning only together with
    // CashBoxPort; -1 when nothing is selected.
    f.CashBoxCommand = cbCashBoxCommand->currentIndex();
    return f;
}

void TfrmQTSystemSet::enableDevices()
{
    const bool printer = chkHavePrinter->isChecked();
    const bool screen = chkHaveScreen->isChecked();
    const bool drawer = chkHaveCashBox->isChecked();
    // Disabling does not clear a list. form() still returns its value, so switching a device off
    // and saving keeps its port and type for later.
    for (QComboBox* b : {cbPrintPort, cbPrintModel, cbPaperType}) b->setEnabled(printer);
    for (QComboBox* b : {cbScreenType, cbScreenPort}) b->setEnabled(screen);
    for (QComboBox* b : {cbCashBoxPort, cbCashBoxCommand}) b->setEnabled(drawer);
}

void TfrmQTSystemSet::fillCommands(int wiring)
{
    // Discards the current selection too, so each caller sets the index afterwards.
    cbCashBoxCommand->clear();
    cbCashBoxCommand->addItems(SystemSetForm::CashBoxCommandItems(wiring));
}

void TfrmQTSystemSet::confirm()
{
    form().Save(dm_.session.SettingsPath);
    // Follows the save because it is given only the path of the settings file, not the form;
    // opened earlier, the display could not see the new choice.
    OpenPoleDisplay(dm_.session.SettingsPath, *line_);
    accept();
}

} // namespace zarel
