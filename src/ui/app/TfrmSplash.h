#pragma once

#include "data/TDMFM.h"

#include <QWidget>

class QLabel;

namespace zarel {

// The small progress window shown while the till connects, downloads or
// uploads: one line of text with a running bar, painted at once because the
// call that follows blocks the user interface.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    // Shows the window with `text` and paints it before returning.
    void showText(const QString& text);

    // A ProgressHook that shows and hides one TfrmSplash.
    static ProgressHook hook();

private:
    QLabel* label_;
};

} // namespace zarel
