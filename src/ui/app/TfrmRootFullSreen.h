#pragma once

#include "app/TfrmRoot.h"

namespace zarel {

// A full-screen window (the main menu, the sale screen, the dual screen):
// placed at the top-left corner of the primary screen and sized to the whole
// screen when created, and shown maximised.
class TfrmRootFullSreen : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootFullSreen(QWidget* parent = nullptr);
};

} // namespace zarel
