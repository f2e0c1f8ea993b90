#pragma once

#include <QObject>

class QLineEdit;
class QWidget;

namespace zarel {

class TfrmQTSale;

// The sale screen's four entry fields and where the focus goes between them
// and the grid. Enter in the goods entry looks the goods up and adds the line;
// Enter in the quantity, price or discount entry, or leaving it, checks its
// value (a refused value is reset with its message and keeps the focus). A
// valid discount below 100 becomes the next line's discount or, in
// whole-bill mode, every line's. Leaving the grid while the focus is to go
// back to the goods entry totals the bill and closes the grid for editing;
// otherwise the grid (or the goods entry) takes the focus back. A command
// that moves the focus from the grid to an entry (F3, F5) is not the cashier
// leaving it: the grid is totalled and closed, and the entry keeps the focus.
class SaleEntryFields : public QObject {
    Q_OBJECT
public:
    explicit SaleEntryFields(TfrmQTSale& screen);

    // A command's move of the focus to `entry`, its text selected. The field
    // left is checked as on any leave.
    void focusByCommand(QLineEdit* entry);

private:
    enum class Entry { Quantity, Price, Discount };

    void focusChanged(QWidget* old, QWidget* now);
    void goodsEnter();
    void entryEnter(Entry entry);
    // The leave check of an entry; true when its value is valid.
    bool leaveCheck(Entry entry);
    bool checkQuantity();
    bool checkPrice();
    bool checkDiscount();
    // A refused value: the entry shows `reset`, keeps the focus selected, and
    // the focus is no longer to go back to the goods entry.
    void refuse(QLineEdit* entry, const QString& reset);
    void gridLeft();
    QLineEdit* editOf(Entry entry) const;

    TfrmQTSale& s_;
    // Set while a handler here moves the focus itself, so that the moves it
    // makes are not taken for the cashier leaving a field.
    bool busy_ = false;
    // Set while a command moves the focus (focusByCommand).
    bool commandMove_ = false;
};

} // namespace zarel
