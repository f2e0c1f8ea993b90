/*
 * Joins up to three parts into one line: the last move's note, the link state and the till state.
 * refresh() keeps the whole line in full_, and showElided() cuts the visible text from it, so a
 * resize needs no new reading of the state.
 */
#include "app/TillStatusLine.h"

#include "app/TillStatus.h"
#include "sync/LinkReturn.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace zarel {

TillStatusLine::TillStatusLine(TDMFM& dm, QWidget* parent)
    : QLabel(parent), dm_(dm)
{
    setObjectName(QStringLiteral("lblTillStatus"));
    setTextFormat(Qt::PlainText);
    // An ignored width keeps long text from influencing the width the layout gives the label.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Disabled, QPalette::WindowText));
    setPalette(p);
}

void TillStatusLine::refresh()
{
    QString state = TillStatusText(ReadTillStatus(dm_));
    if (linkReturn_ && !linkReturn_->stateText().isEmpty())
        state = linkReturn_->stateText() + QStringLiteral("  |  ") + state;
    full_ = moved_.isEmpty() ? state : moved_ + QStringLiteral("  |  ") + state;
    setToolTip(full_);
    showElided();
}

void TillStatusLine::showMoved(const QString& note)
{
    moved_ = note;
    refresh();
}

void TillStatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void TillStatusLine::showElided()
{
    const int room = contentsRect().width() - 2 * margin() - 4;
    // With no room to measure against, the text is set uncut.
    setText(room > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_);
}

} // namespace zarel
