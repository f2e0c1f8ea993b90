#pragma once

#include "app/TfrmRootDialog.h"
#include "settings/FuncKeyTable.h"

class QPushButton;
class QTableView;

namespace zarel {

class TDMFM;

// "自定义按键": the sale screen's commands of the local key table FuncKeySet
// in a read-only grid (description, default key, chosen key, remark). A key
// pressed while the grid has a current row becomes that row's chosen key and
// then acts as usual; the common dialog keys come first, and a key they use
// up (Esc) is not recorded. "恢复默认" clears every chosen key, "确定" saves
// the changes in one batch and stays open, "取消" closes and drops what was
// not saved.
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
