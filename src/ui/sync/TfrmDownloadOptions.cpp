#include "sync/TfrmDownloadOptions.h"

#include "sync/Download.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace zarel {

namespace {

QPushButton* choiceButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // In a QDialog an auto-default button can take Enter without having the focus; with this off,
    // Enter acts through commonKeyDown() on the focused choice.
    button->setAutoDefault(false);
    button->setMinimumHeight(48);
    return button;
}

// A choice with its explanation beside it.
QHBoxLayout* choiceRow(QPushButton* button, const QString& explanation, const char* name, QWidget* parent)
{
    auto* label = new QLabel(explanation, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addWidget(label, 1);
    return row;
}

} // namespace

TfrmDownloadOptions::TfrmDownloadOptions(TDMFM& dm, QWidget* parent)
    : TfrmRootDialog(parent),
      dm_(dm),
      btnIncrease_(choiceButton(QStringLiteral("Increase download[F4]"), "btnIncrease", this)),
      btnEntire_(choiceButton(QStringLiteral("Entire downloading[F5]"), "btnEntire", this))
{
    setObjectName(QStringLiteral("frmDownloadOptions"));
    setWindowTitle(QStringLiteral("Dowload Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow(
        btnIncrease_,
        QStringLiteral("Increase downloading means only download the new increased or modified backstage basic data"),
        "lblIncrease", this));
    layout->addLayout(choiceRow(btnEntire_,
                                QStringLiteral("Entire downloading means re-downloads the backstage basic data"),
                                "lblEntire", this));
    resize(560, 160);

    connect(btnIncrease_, &QPushButton::clicked, this, [this] { download(DownloadIncremental); });
    connect(btnEntire_, &QPushButton::clicked, this, [this] { download(DownloadEntire); });
}

void TfrmDownloadOptions::done(int result)
{
    // QDialog's accept() and reject() both end in done(), so this one check holds back either.
    if (downloading_) return;
    TfrmRootDialog::done(result);
}

bool TfrmDownloadOptions::formKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F4:
        btnIncrease_->click();
        return true;
    case Qt::Key_F5:
        btnEntire_->click();
        return true;
    default:
        return false;
    }
}

void TfrmDownloadOptions::closeEvent(QCloseEvent* event)
{
    if (downloading_) {
        event->ignore();
        return;
    }
    TfrmRootDialog::closeEvent(event);
}

void TfrmDownloadOptions::download(int mode)
{
    if (downloading_) return;
    downloading_ = true;
    {
        // The guard clears the flag even when DownloadData throws; accept() is then skipped and
        // the window stays open. The inner block must end before accept(), because done() would
        // ignore the close while downloading_ is still true.
        const auto stopped = qScopeGuard([this] { downloading_ = false; });
        downloadedMode_ = mode;
        everyTableStored_ = DownloadData(dm_, mode);
    }
    accept();
}

} // namespace zarel
