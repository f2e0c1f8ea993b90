#pragma once

#include <QLabel>

namespace zarel {

class LinkReturn;
class TDMFM;

// The quiet status line at the foot of the main menu and the sale screen:
// work mode, shop, cashier, shift on duty and what waits for upload, led by
// what the last upload or download moved. It never widens its window: a line
// too long for the width is cut with an ellipsis and shown whole as a tip.
class TillStatusLine : public QLabel {
    Q_OBJECT
public:
    explicit TillStatusLine(TDMFM& dm, QWidget* parent = nullptr);

    // Reads the state anew and shows it.
    void refresh();
    // Shows what was just moved ("Uploaded 12 bills, 1 shift record") ahead
    // of the state until the next such note.
    void showMoved(const QString& note);

    // The way back online after a fault, whose state leads the line while
    // there is one ("Server answers again: ...", "Uploading in the
    // background..."); may be null.
    void setLinkReturn(LinkReturn* linkReturn) { linkReturn_ = linkReturn; }

    // The whole line, uncut.
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showElided();

    TDMFM& dm_;
    LinkReturn* linkReturn_ = nullptr;
    QString moved_;
    QString full_;
};

} // namespace zarel
