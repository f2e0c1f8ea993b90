#pragma once

#include "app/RecordGrid.h"
#include "app/TfrmRootDialog.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableView;

namespace zarel {

class Clock;
class SaleEntry;
class TDMFM;

// "Choose the return bill": recent sold lines of the till's warehouse, from
// ServerNow less BackDays to ServerNow, narrowed by bill number and goods
// code. "Select" (or Enter or a double click on the list) takes the line when
// the sale entry's return limit lets its bill come back
// (SaleEntry::mayReturnSoldOn; else its hint and the dialog stays open);
// "Close" leaves without one. Esc does
// nothing here. After exec(), strROrderNo and strRSerilNo name the chosen
// line (both empty when none), dtDate its bill date.
class TfrmQTback : public TfrmRootDialog {
    Q_OBJECT
public:
    // The bill being rung up; `entry` must outlive the dialog.
    explicit TfrmQTback(SaleEntry& entry, QWidget* parent = nullptr);
    ~TfrmQTback() override;

    QString strROrderNo;
    QString strRSerilNo;
    QDateTime dtDate;

    QDateEdit* dtBeginDate;
    QDateEdit* dtEndDate;
    QLineEdit* edtORder;
    QLineEdit* suiEdtGoods;
    QPushButton* btnSearch;
    QTableView* dbgBill;
    QPushButton* btnClose;
    QPushButton* btnSelect;

    // The list as the last search left it.
    const RecordGrid& list() const { return *grid_; }

protected:
    bool formKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void search();
    void select();

    SaleEntry& entry_;
    TDMFM& dm_;
    const Clock& clock_;
    std::unique_ptr<RecordGrid> grid_;
};

} // namespace zarel
