#pragma once

#include "app/TfrmRootDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class Prompter;

// The one-value entry dialog: a prompt, one entry and "OK"/"Cancel". The
// caller sets the title, the prompt text in lblMsg and intDataType before
// exec(); after it, blnSave tells whether a value was confirmed and strResult
// holds it as typed. Enter in the entry is "OK". Messages go through the
// given prompter, which must outlive the dialog.
class TfrmRootInput : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmRootInput(Prompter& prompter, QWidget* parent = nullptr);

    // 1 whole number, 2 text, 3 number (the default).
    int intDataType = 3;
    // True once "OK" accepted a value; false on opening and after "Cancel".
    bool blnSave = false;
    // The confirmed value as typed.
    QString strResult;

    QLabel* lblMsg;
    QLineEdit* suiEdtInput;
    QPushButton* suiBtOk;
    QPushButton* suiBtCancel;

protected:
    // Called each time the dialog opens: the entry shows "0" (empty for text),
    // selected and focused, and blnSave is false. A subclass may propose
    // another value after calling this.
    virtual void initInput();

    // The "OK" step: checks the entry by intDataType, showing the refusal in
    // a box captioned "Hint" and selecting the entry again; otherwise keeps
    // the value, sets blnSave and closes. A dialog built on this one may
    // replace it.
    virtual void confirm();

    // Selects the entry's text and gives it the focus.
    void selectInput();

    Prompter& prompter() const { return prompter_; }

    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Prompter& prompter_;
};

} // namespace zarel
