#pragma once

#include "queries/ListWindow.h"
#include "queries/SaleBillList.h"

class QDateEdit;
class QKeyEvent;

namespace zarel {

class Clock;
class ListGrid;
struct ReportData;

// "Pos Bill list": the shop's sales bills of a date range (yesterday and
// today when it opens) from the database of the work mode, filtered by bill
// number, cashier and guide; the lines of the bill the selection moves to;
// either grid exported to .xls; the selected bill printed through
// SysFile/QTSalePrint.frf (Ctrl+Alt+Y opens that template in the designer).
// Needs right 4.
class TfrmQrySaleDetail : public ListWindow {
    Q_OBJECT
public:
    TfrmQrySaleDetail(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);

    // "Search": the date range and filters as they stand.
    void Search();

    QDateEdit* dtpBegin;
    QDateEdit* dtpEnd;
    QLineEdit* edtOrderNo;
    QLineEdit* edtCashier;
    QLineEdit* edtGuide;
    ListGrid* dbgMain;
    ListGrid* dbgDetail;

protected:
    void opened() override;
    bool formKeyDown(QKeyEvent* event) override;

private:
    void showLines(int row);
    // The lines of the selected bill with the report variables; false when
    // no bill is selected.
    bool reportData(ReportData& data) const;
    void print();
    void design();

    const Clock& clock_;
    SaleBillList list_;
};

} // namespace zarel
