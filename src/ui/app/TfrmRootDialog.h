#pragma once

#include "app/TfrmRoot.h"

class QShowEvent;
class QTableView;

namespace zarel {

// A fixed-size dialog, the kind nearly every window of the program is: it
// keeps the size it has when first shown and opens centred on the screen,
// whatever its parent. A list window is made sizable instead: it can be
// resized and maximised, and opens as wide as its columns need, within the
// screen.
class TfrmRootDialog : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootDialog(QWidget* parent = nullptr);

protected:
    // Lets the window be resized and maximised; call in the constructor.
    void setSizable();
    // Widens the window to `width` (it never narrows it), at most to the
    // screen's free area, and centres it again; a maximised window stays so.
    void growTo(int width);
    // Widens the window so that `view` shows all its columns (as growTo).
    void growToShow(const QTableView* view);

    void showEvent(QShowEvent* event) override;

private:
    bool sizable_ = false;
};

} // namespace zarel
