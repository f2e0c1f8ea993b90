#pragma once

#include "app/TfrmRootDialog.h"
#include "operators/Operators.h"

#include <QString>

#include <functional>
#include <utility>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class ListGrid;
class TDMFM;

// What the list windows (the bill list and the lookups) share: the right
// checked when the window opens (refused: "You are not authorized to use
// this operation!" and the window closes itself), the work mode label, the
// filter boxes, the grids' read failures shown as errors, and the export of a
// grid to an .xls file.
class ListWindow : public TfrmRootDialog {
    Q_OBJECT
public:
    // The save dialog of the exports: the chosen file name, empty when
    // cancelled. Tests replace it.
    std::function<QString(QWidget* parent)> chooseExportFile;

protected:
    ListWindow(TDMFM& dm, Right right, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    // Runs the opening query; called once, when the right is held.
    virtual void opened() = 0;

    // A captioned text box in `grid` at (row, column*2).
    QLineEdit* addFilter(QGridLayout* grid, int row, int column, const char* caption, const char* name);
    QPushButton* addButton(const char* caption, const char* name);
    // The window's layout: the filters, a row with the mode label and
    // `buttons`, then `grids` (stretched by their factors).
    void layOut(QGridLayout* filters, const QList<QPushButton*>& buttons, const QList<std::pair<QWidget*, int>>& grids);
    // Runs `search` once typing in any of `boxes` has paused for a moment.
    void searchWhileTyping(const QList<QLineEdit*>& boxes, std::function<void()> search);
    // Shows the model's read failures of `grid` as errors, and widens the
    // window to its columns once its first rows are in.
    void watch(ListGrid* grid);
    // Asks for a file name and writes every row of `grid` with its visible
    // columns: ".xls" is appended to the chosen name; an empty grid gives
    // "No data can be export!"; a failed write "Export failed,Reason: " and
    // the reason.
    void exportGrid(ListGrid* grid);
    // The mode as "Linked-Net Sale" or "Off-net sale".
    QString modeText() const;

    TDMFM& dm_;
    QLabel* lblMode_;

private:
    Right right_;
    bool shown_ = false;
};

} // namespace zarel
