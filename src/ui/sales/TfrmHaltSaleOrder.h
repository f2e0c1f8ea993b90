#pragma once

#include "app/RecordGrid.h"
#include "app/TfrmRootDialog.h"

#include <QString>

#include <memory>

class QShowEvent;
class QTableView;

namespace zarel {

class TDMFM;

// "Get halt bill": the held bills of the local file in the upper grid and the
// lines of the selected one below. Enter on the upper grid or a double click
// chooses the bill; Esc leaves without a choice. After exec(), blnSave tells
// whether a bill was chosen, strHalOrderNo and strEmployeeNo are its number
// and guide.
class TfrmHaltSaleOrder : public TfrmRootDialog {
    Q_OBJECT
public:
    // `dm` must outlive the dialog. Database errors while listing go to the
    // program's error display.
    explicit TfrmHaltSaleOrder(TDMFM& dm, QWidget* parent = nullptr);
    ~TfrmHaltSaleOrder() override;

    bool blnSave = false;
    QString strHalOrderNo;
    QString strEmployeeNo;

    QTableView* dbgMain;   // held bills
    QTableView* dbgDetail; // lines of the selected bill

protected:
    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showLines();
    void choose();

    TDMFM& dm_;
    std::unique_ptr<RecordGrid> bills_;
    std::unique_ptr<RecordGrid> lines_;
};

} // namespace zarel
