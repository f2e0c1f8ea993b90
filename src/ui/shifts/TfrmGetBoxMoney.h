#pragma once

#include "sales/TfrmRootInput.h"

namespace zarel {

class TDMFM;

// The opening cash of a take-over: a number entry captioned "Input amount in
// cash drawer" that opens the cash drawer and proposes the drawer amount of
// the last hand-over (SysSet.OnverBoxAmount), selected.
class TfrmGetBoxMoney : public TfrmRootInput {
    Q_OBJECT
public:
    explicit TfrmGetBoxMoney(TDMFM& dm, QWidget* parent = nullptr);

protected:
    void initInput() override;

private:
    TDMFM& dm_;
};

} // namespace zarel
