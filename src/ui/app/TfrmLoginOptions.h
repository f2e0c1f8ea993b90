#pragma once

#include "app/TfrmRootDialog.h"

class QPushButton;
class QShowEvent;

namespace zarel {

// The work mode choice at start-up: "Linked-Net Sale[F4]" or "Off-net sale[F5]".
// Each button (or its key) records the choice and closes the window; Esc
// closes it without a choice.
class TfrmLoginOptions : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmLoginOptions(QWidget* parent = nullptr);

    // 0 closed without a choice, 1 Linked-Net Sale, 2 Off-net sale.
    int intOptions() const { return intOptions_; }

protected:
    void showEvent(QShowEvent* event) override;
    // F4 and F5 press the two buttons.
    bool formKeyDown(QKeyEvent* event) override;

private:
    void choose(int option);

    QPushButton* btnLinkedNet_;
    QPushButton* btnOffNet_;
    int intOptions_ = 0;
};

} // namespace zarel
