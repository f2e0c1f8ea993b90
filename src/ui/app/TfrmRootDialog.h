#pragma once

#include "app/TfrmRoot.h"

class QShowEvent;

namespace zarel {

// A fixed-size dialog, the kind nearly every window of the program is: it
// keeps the size it has when first shown and opens centred on the screen,
// whatever its parent.
class TfrmRootDialog : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootDialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace zarel
