/*
 * Shows the figures of a closed shift and prints them through a template or as plain text. The
 * shift arrives in one of two ways: the caller passes a ClosedShift, or exec() carries out the
 * hand-over itself before showing the window. closed_ tells the two apart and keeps a repeated
 * exec() from handing over again. showClosed() stores the shift in dtsOVerMsg_, which both ways of
 * printing read, so it has to run before print().
 */
#include "shifts/TfrmShowOverMsg.h"

#include "app/Clock.h"
#include "app/PosApplication.h"
#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "app/Startup.h"
#include "data/TDMFM.h"
#include "devices/TemplatePrinting.h"
#include "devices/TextPortPrinter.h"
#include "shifts/ShiftDesk.h"
#include "settings/Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarel {

namespace {

const QString kHardWareSet = QStringLiteral("HardWareSet");
// Used by printing and by the design key, so both work on the same template.
const QString kHandOverTemplate = QStringLiteral("QTOver.frf");

// The window's label and the value label's object name of each figure, in
// the order CloseShift returns them.
const struct {
    const char* caption;
    const char* name;
} kFigures[9] = {
    {"Cashbox amount while taking over:", "lblOnBoxAmount"},
    {"Total sales amount:", "lblSaleAmount"},
    {"Amount by taking:", "lblGetAmount"},
    {"cashbox amount while handing over:", "lblOverAmount"},
    {"Total sales time:", "lblSaleTime"},
    {"Cash:", "lblCashAmount"},
    {"Saving Card:", "lblCardAmount"},
    {"Bank Card:", "lblBankCardAmount"},
    {"Voucher:", "lblCard1Amount"},
};

} // namespace

// Builds the window with blank figures; without a ClosedShift they are filled when exec() hands
// over.
TfrmShowOverMsg::TfrmShowOverMsg(TDMFM& dm, const Clock& clock, QWidget* parent)
    : TfrmRootDialog(parent)
    , dm_(dm)
    , clock_(clock)
    , lblCashier_(new QLabel(this))
    , lblTime_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmShowOverMsg"));
    setWindowTitle(QStringLiteral("Hand over mesage"));
    lblCashier_->setObjectName(QStringLiteral("lblCashier"));
    lblTime_->setObjectName(QStringLiteral("lblTime"));

    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Cashier\uFF1A"), this));
    head->addWidget(lblCashier_, 1);
    head->addWidget(lblTime_);
    layout->addLayout(head);

    auto* grid = new QGridLayout;
    // One index links the caption, the label and the figure: row 3 is "cashbox amount while
    // handing over:", its label is lblOverAmount, and showClosed() puts figures.value(3) there.
    // Reordering kFigures alone would show amounts under wrong captions.
    for (int i = 0; i < 9; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(kFigures[i].caption), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figureLabels_[i] = new QLabel(this);
        figureLabels_[i]->setObjectName(QString::fromLatin1(kFigures[i].name));
        grid->addWidget(caption, i, 0);
        grid->addWidget(figureLabels_[i], i, 1);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* btPrint = new QPushButton(QStringLiteral("Print"), this);
    auto* btExit = new QPushButton(QStringLiteral("Exit"), this);
    btPrint->setObjectName(QStringLiteral("suiBtPrint"));
    btExit->setObjectName(QStringLiteral("suiBtExit"));
    btPrint->setAutoDefault(false);
    btExit->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btPrint);
    buttons->addWidget(btExit);
    layout->addLayout(buttons);

    // print() closes the window as its last step, so an error caught here leaves it open and Print
    // can be pressed again.
    connect(btPrint, &QPushButton::clicked, this, [this] { ReportErrors([this] { print(); }); });
    connect(btExit, &QPushButton::clicked, this, [this] { reject(); });
}

TfrmShowOverMsg::TfrmShowOverMsg(TDMFM& dm, const Clock& clock, const ClosedShift& closed, QWidget* parent)
    : TfrmShowOverMsg(dm, clock, parent)
{
    // Marks the shift as already closed, so exec() only shows it.
    closed_ = true;
    showClosed(closed);
}

int TfrmShowOverMsg::exec()
{
    if (!closed_) handOver();
    return TfrmRootDialog::exec();
}

void TfrmShowOverMsg::handOver()
{
    // The drawer opens first; a port error is reported and the hand-over goes on.
    ShiftDesk desk(dm_, clock_);
    desk.reportError = [](const QString& text) { PosApplication::reportError(text); };
    // If handOver() throws, neither the labels nor closed_ are set, and the error leaves exec()
    // before the window appears.
    showClosed(desk.handOver());
    closed_ = true;
}

void TfrmShowOverMsg::showClosed(const ClosedShift& closed)
{
    lblCashier_->setText(dm_.session.CashierName);
    // This is the clock's time when the figures are filled in, not a value from the closed shift.
    // The plain text print takes it from the label, so paper and screen agree.
    lblTime_->setText(clock_.now().toString(QLatin1String(kSettingsDateTimeFormat)));
    dtsOVerMsg_ = closed;
    // value() gives an empty text for a figure that is not there, so a short list leaves the last
    // labels blank.
    for (int i = 0; i < 9; ++i) figureLabels_[i]->setText(dtsOVerMsg_.figures.value(i));
}

void TfrmShowOverMsg::print()
{
    const QString& path = dm_.session.SettingsPath;
    // The setting is read at each print. Any value other than "1", a missing one included, leads
    // to plain text.
    if (ReadSetting(path, kHardWareSet, QStringLiteral("PrintModel")) == QLatin1String("1"))
        PrintTemplate(dm_.session, TemplatePath(dm_.session, kHandOverTemplate), reportData());
    else
        printPlainText();
    // Also reached when printPlainText() returned without printing because no printer is set.
    accept();
}

ReportData TfrmShowOverMsg::reportData() const
{
    ReportData data;
    // The report gets a single row, the record of the closed shift; the session's variables are
    // added to the same data.
    data.rows = {dtsOVerMsg_.record};
    SetReportVariables(dm_.session, data);
    return data;
}

bool TfrmShowOverMsg::formKeyDown(QKeyEvent* event)
{
    // The modifiers must match exactly, so Ctrl+Alt+Y opens the designer but Ctrl+Alt+Shift+Y goes
    // to the base class.
    if (event->key() == Qt::Key_Y && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        ReportErrors([this] {
            DesignTemplate(dm_.prompter, TemplatePath(dm_.session, kHandOverTemplate), reportData(), this);
        });
        return true;
    }
    return TfrmRootDialog::formKeyDown(event);
}

void TfrmShowOverMsg::printPlainText()
{
    const QString& path = dm_.session.SettingsPath;
    // HavePrinter is checked for plain text only; print() does not look at it before printing by
    // template.
    if (ReadSetting(path, kHardWareSet, QStringLiteral("HavePrinter")) != QLatin1String("Y")) return;
    TextPortPrinter(path).print(ReadSetting(path, kHardWareSet, QStringLiteral("PrintPort")),
                                HandOverLines(lblCashier_->text(), dtsOVerMsg_.figures, lblTime_->text()));
}

} // namespace zarel
