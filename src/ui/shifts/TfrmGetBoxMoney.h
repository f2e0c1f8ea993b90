#pragma once

#include "sales/TfrmRootInput.h"

namespace zarel {

// The opening cash of a take-over: a number entry captioned "Input amount in
// cash drawer" that proposes `offer` (the take-over's, ShiftDesk), selected.
// The take-over has opened the drawer before it.
class TfrmGetBoxMoney : public TfrmRootInput {
    Q_OBJECT
public:
    TfrmGetBoxMoney(Prompter& prompter, const QString& offer, QWidget* parent = nullptr);

protected:
    void initInput() override;

private:
    QString offer_;
};

} // namespace zarel
