/*
 * Gives derived windows their opening sequence and shared parts. The first show checks the right
 * and then either calls opened() or queues a reject, while constructors assemble the window from
 * addFilter, addButton, layOut, watch and searchWhileTyping. Exports take a file name from the
 * replaceable chooseExportFile and turn a PosError into a hint.
 */
#include "queries/ListWindow.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "export/XlsWriter.h"
#include "queries/ListExport.h"
#include "queries/ListGrid.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace zarel {

ListWindow::ListWindow(TDMFM& dm, Right right, QWidget* parent)
    : TfrmRootDialog(parent), dm_(dm), lblMode_(new QLabel(this)), right_(right)
{
    setSizable();
    lblMode_->setObjectName(QStringLiteral("lblMode"));
    chooseExportFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export"), QString(),
                                            QStringLiteral("Excel files (*.xls)"));
    };
}

void ListWindow::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. The
    // flag is set before the right is checked, so neither the check nor opened() runs again on a
    // later show.
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    ReportErrors([this] {
        if (!MayUseOperation(dm_, right_)) {
            // Not from inside the show: exec() has not started its loop yet.
            QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
            return;
        }
        opened();
    });
}

// Each filter takes two layout columns: column 1 puts the caption in 2 and the box in 3.
QLineEdit* ListWindow::addFilter(QGridLayout* grid, int row, int column, const char* caption, const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
    return edit;
}

QPushButton* ListWindow::addButton(const char* caption, const char* name)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, so Enter in a filter box could otherwise press
    // one.
    b->setAutoDefault(false);
    return b;
}

// Call it once per window: a widget accepts a single top-level layout, and this installs it.
void ListWindow::layOut(QGridLayout* filters, const QList<QPushButton*>& buttons,
                        const QList<std::pair<QWidget*, int>>& grids)
{
    auto* row = new QHBoxLayout;
    row->addWidget(lblMode_, 1);
    for (QPushButton* b : buttons) row->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(row);
    for (const auto& [grid, stretch] : grids) layout->addWidget(grid, stretch);
}

void ListWindow::searchWhileTyping(const QList<QLineEdit*>& boxes, std::function<void()> search)
{
    auto* pause = new QTimer(this);
    pause->setSingleShot(true);
    pause->setInterval(300);
    connect(pause, &QTimer::timeout, this, [search = std::move(search)] { ReportErrors(search); });
    // Starting a running timer restarts it: keys at 0, 200 and 400 ms give one search, at about
    // 700 ms. textEdited is not emitted by setText(), so boxes filled by code start no search.
    for (QLineEdit* box : boxes) connect(box, &QLineEdit::textEdited, pause, [pause] { pause->start(); });
}

void ListWindow::watch(ListGrid* grid)
{
    connect(grid->model(), &ListModel::failed, this, [this](const QString& text) { ShowError(dm_, text); });
    // Wide enough for the grid's columns, within the screen, when its first
    // rows are in; later rows leave the window as the cashier sized it.
    connect(grid, &ListGrid::columnsFitted, this, [this, grid] { growToShow(grid->view()); },
            Qt::SingleShotConnection);
}

void ListWindow::exportGrid(ListGrid* grid)
{
    const QString chosen = chooseExportFile(this);
    if (chosen.isEmpty()) return;
    if (grid->model()->rowCount() == 0) {
        ShowHint(dm_, QStringLiteral("No data can be export!"));
        return;
    }
    try {
        // Lives inside the try block, so it is destroyed before the handler shows its hint. An
        // exception other than PosError passes on to the caller.
        ProgressShown progress(dm_.progress, QStringLiteral("Exporting..."));
        ExportList(*grid->model(), ExportFileName(chosen));
    } catch (const PosError& e) {
        ShowHint(dm_, QStringLiteral("Export failed,Reason: ") + e.text());
    }
}

QString ListWindow::modeText() const
{
    return dm_.session.IsOnline ? QStringLiteral("Linked-Net Sale") : QStringLiteral("Off-net sale");
}

} // namespace zarel
