#pragma once

#include <QLabel>

class QMouseEvent;

namespace zarel {

// A label of the sale screen that runs a command when clicked, as a button
// would; it never takes the focus.
class SaleCommandLabel : public QLabel {
    Q_OBJECT
public:
    SaleCommandLabel(const QString& text, const QString& objectName, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace zarel
