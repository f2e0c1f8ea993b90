#pragma once

#include "app/TfrmRootDialog.h"
#include "settings/FuncKeyTable.h"

class QPushButton;
class QTableView;

namespace zarel {

class TDMFM;

// "自定义按键": the sale screen's commands of the local key table FuncKeySet
// in a read-only grid (description, default key, chosen key, remark). A key
// pressed in the grid becomes the current row's chosen key, unless it is a
// key that moves through the table (those move) or another command's key
// (refused with a hint naming that command); the common dialog keys come
// first, and a key they use up (Esc) is not recorded. Tab leads to the
// buttons: "恢复默认" clears every chosen key, "确定" saves the changes in
// one batch and stays open, "取消" closes and drops what was not saved.
class TfrmFunKeySet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmFunKeySet(TDMFM& dm, QWidget* parent = nullptr);
    ~TfrmFunKeySet() override;

    const FuncKeyTable& table() const { return table_; }

    QTableView* dbgKeys;
    QPushButton* btnRestore;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool formKeyDown(QKeyEvent* event) override;

private:
    class Model;

    TDMFM& dm_;
    FuncKeyTable table_;
    Model* model_;
};

} // namespace zarel
