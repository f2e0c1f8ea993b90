#pragma once

#include "app/TfrmRootDialog.h"
#include "devices/ReportData.h"
#include "shifts/Shifts.h"

#include <QString>

class QLabel;

namespace zarel {

class Clock;
class TDMFM;

// The hand-over window "Hand over mesage". Opened on its own, opening it is
// the hand-over: exec() runs ShiftDesk::handOver (drawer, CloseShift, the
// drawer amount stored as SysSet.OnverBoxAmount) before the window appears;
// opened with a shift the hand-over command has closed, it only shows it.
// It shows the nine figures with the cashier and the time. "Print" prints the figures
// and closes; "Exit" and Esc close without printing. A database error of the
// hand-over leaves exec() to the caller; a printer fault goes to the
// program's error display and leaves the window open. Ctrl+Alt+Y opens the
// template SysFile/QTOver.frf in the report designer.
class TfrmShowOverMsg : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmShowOverMsg(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);
    // The report of `closed`, which the hand-over has closed already.
    TfrmShowOverMsg(TDMFM& dm, const Clock& clock, const ClosedShift& closed, QWidget* parent = nullptr);

    // Closes the shift unless it was given closed, shows its figures, then
    // runs the window modally.
    int exec() override;

    // The closed shift record (the report's data) and its figures; empty
    // until exec() has closed the shift.
    const ClosedShift& closedShift() const { return dtsOVerMsg_; }

protected:
    bool formKeyDown(QKeyEvent* event) override;

private:
    void handOver();
    // The cashier, the time and the figures of `closed`.
    void showClosed(const ClosedShift& closed);
    // "Print": through the template when HardWareSet.PrintModel is "1", else
    // the plain text lines to HardWareSet.PrintPort when HavePrinter is "Y".
    void print();
    void printPlainText();
    // The closed shift record as the one row of the template's data, with
    // the report variables.
    ReportData reportData() const;

    TDMFM& dm_;
    const Clock& clock_;
    ClosedShift dtsOVerMsg_;
    bool closed_ = false; // the shift was closed before the window opened
    QLabel* figureLabels_[9];
    QLabel* lblCashier_;
    QLabel* lblTime_;
};

} // namespace zarel
