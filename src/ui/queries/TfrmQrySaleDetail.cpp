/*
 * Shows bills in one grid and the lines of the current bill in another, with SaleBillList working
 * on both grids' models. Opening sets the dates and searches; each current row change in the upper
 * grid, including the -1 after a reset, goes through showLines to list_.select. Printing and
 * designing both fill a ReportData through reportData, but only printing insists on a selected
 * bill. Button and selection handlers run inside ReportErrors.
 */
#include "queries/TfrmQrySaleDetail.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/ReportData.h"
#include "devices/TemplatePrinting.h"
#include "queries/ListExport.h"
#include "queries/ListGrid.h"
#include "queries/SaleBillList.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

// list_ takes the models of both grids, so the grids must be built first; their declaration before
// list_ in the class ensures it. The clock is kept by reference and must outlive the window.
TfrmQrySaleDetail::TfrmQrySaleDetail(TDMFM& dm, const Clock& clock, QWidget* parent)
    : ListWindow(dm, Right::SalesList, parent)
    , dtpBegin(new QDateEdit(this))
    , dtpEnd(new QDateEdit(this))
    , dbgMain(new ListGrid(this))
    , dbgDetail(new ListGrid(this))
    , clock_(clock)
    , list_(*dbgMain->model(), *dbgDetail->model())
{
    setObjectName(QStringLiteral("frmQrySaleDetail"));
    setWindowTitle(QStringLiteral("Pos Bill list"));
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    for (QDateEdit* d : {dtpBegin, dtpEnd}) {
        // Search() parses the boxes' text with this same format; change both together.
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Beginning Date"), this), 0, 0);
    filters->addWidget(dtpBegin, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Ending Date"), this), 0, 2);
    filters->addWidget(dtpEnd, 0, 3);
    edtOrderNo = addFilter(filters, 1, 0, "Bill No.", "edtOrderNo");
    edtCashier = addFilter(filters, 1, 1, "Cashier", "edtCashier");
    edtGuide = addFilter(filters, 1, 2, "Shopping Guide", "edtGuide");

    QPushButton* btnSearch = addButton("Search", "btnSearch");
    QPushButton* btnExportMain = addButton("Export main", "btnExportMain");
    QPushButton* btnExportDetail = addButton("Export detail", "btnExportDetail");
    QPushButton* btnPrint = addButton("Print", "btnPrint");
    layOut(filters, {btnSearch, btnExportMain, btnExportDetail, btnPrint}, {{dbgMain, 3}, {dbgDetail, 2}});

    watch(dbgMain);
    watch(dbgDetail);
    connect(btnSearch, &QPushButton::clicked, this, [this] { ReportErrors([this] { Search(); }); });
    connect(btnExportMain, &QPushButton::clicked, this, [this] { ReportErrors([this] { exportGrid(dbgMain); }); });
    connect(btnExportDetail, &QPushButton::clicked, this,
            [this] { ReportErrors([this] { exportGrid(dbgDetail); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { ReportErrors([this] { print(); }); });
    connect(dbgMain, &ListGrid::currentRowChanged, this, [this](int row) { ReportErrors([&] { showLines(row); }); });
}

void TfrmQrySaleDetail::opened()
{
    lblMode_->setText(QStringLiteral("Current work mode\uFF1A") + modeText());
    // The clock is read once, so both dates come from the same day even if midnight passes
    // meanwhile. They are set before Search(), which reads them back from the boxes.
    const QDate today = clock_.now().date();
    dtpBegin->setDate(today.addDays(-1));
    dtpEnd->setDate(today);
    Search();
}

void TfrmQrySaleDetail::Search()
{
    const QDate begin = QDate::fromString(dtpBegin->text(), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(dtpEnd->text(), QStringLiteral("yyyy-MM-dd"));
    // An unreadable date ends the search before list_ is touched, so the grids keep their rows.
    if (!begin.isValid() || !end.isValid()) {
        ShowHint(dm_, QStringLiteral("Please choose the beginning date and ending date!"));
        return;
    }
    list_.search(dm_.current(), dm_.session.ShopNo,
                 {begin, end, edtOrderNo->text(), edtCashier->text(), edtGuide->text()});
}

void TfrmQrySaleDetail::showLines(int row)
{
    list_.select(dm_.current(), row);
}

// The variables are set before the bill is looked up, so a false result still leaves them in
// `data`, which design() uses. The lines are read from the current connection by bill number, not
// copied from the lower grid.
bool TfrmQrySaleDetail::reportData(ReportData& data) const
{
    SetReportVariables(dm_.session, data);
    const QString orderNo = list_.selectedOrderNo();
    if (orderNo.isEmpty()) return false;
    data.rows = ListRecords(dm_.current(), SaleBillLinesQuery(orderNo));
    return true;
}

void TfrmQrySaleDetail::print()
{
    ReportData data;
    // Without a selected bill nothing is printed and no message appears.
    if (!reportData(data)) return;
    PrintTemplate(dm_.session, TemplatePath(dm_.session, QString::fromLatin1(kSaleBillTemplate)), data);
}

void TfrmQrySaleDetail::design()
{
    ReportData data;
    // The result is ignored on purpose of use: a template can be designed with no bill selected,
    // with the variables but no rows.
    reportData(data);
    DesignTemplate(dm_.prompter, TemplatePath(dm_.session, QString::fromLatin1(kSaleBillTemplate)), data, this);
}

bool TfrmQrySaleDetail::formKeyDown(QKeyEvent* event)
{
    // The modifiers must match exactly once the keypad flag is masked out: Ctrl+Alt+Shift+Y goes
    // on to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Y && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        ReportErrors([this] { design(); });
        return true;
    }
    return ListWindow::formKeyDown(event);
}

} // namespace zarel
