#pragma once

#include "app/TfrmRootDialog.h"
#include "sales/GoodsLookup.h"

#include <QList>
#include <QString>

class QStandardItemModel;
class QTableView;

namespace zarel {

class TDMFM;

// The colour or size choice of a goods line: lists the colours (intType 1)
// or sizes (intType 2) of the group strGroupNo, read on the current work
// mode's connection. Enter on a row chooses it; Esc does nothing, and closing
// the window any other way chooses nothing. After exec(), strCSNo and
// strColorSizeName hold the chosen code and name, both empty when nothing
// was chosen.
class TfrmSelectColorSize : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectColorSize(TDMFM& dm, QWidget* parent = nullptr);

    int intType = 1;       // 1 colour, 2 size
    QString strGroupNo;    // the colour or size group
    QString strGoodsName;  // shown in the title

    QString strCSNo;           // the chosen ColorNo or SizeNo
    QString strColorSizeName;  // its name; empty when nothing was chosen

    // Empties the result, reads the group's rows and shows the dialog. A
    // group without rows chooses nothing and returns Rejected at once,
    // without showing. Throws DbError from the query.
    int exec() override;

    QTableView* dbgColorSize;

protected:
    // Enter on a row chooses it; every other key is left to the controls.
    bool formKeyDown(QKeyEvent* event) override;

private:
    void choose();

    TDMFM& dm_;
    QList<ColorSizeChoice> choices_;
    QStandardItemModel* model_;
};

} // namespace zarel
