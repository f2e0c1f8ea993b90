#pragma once

class QTableView;

namespace zarel {

// Sizes each visible column of `view` to what it shows: its title and the
// values of the rows loaded so far, at most a third of the screen's width.
void FitColumns(QTableView* view);

// The width `view` needs to show all its visible columns side by side
// without scrolling, its frame and vertical scroll bar included.
int ColumnsWidth(const QTableView* view);

} // namespace zarel
