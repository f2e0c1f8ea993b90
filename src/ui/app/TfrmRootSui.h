#pragma once

#include "app/TfrmRoot.h"

class QShowEvent;

namespace zarel {

// A skinned window (such as the connection and login window): opens centred
// on the screen, whatever its parent.
class TfrmRootSui : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootSui(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace zarel
