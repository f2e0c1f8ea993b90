/*
 * Builds a read-only form for one announcement and fills it when the window is shown, not when it
 * is constructed. The constructor only stores the number and lays out empty fields; showEvent()
 * then looks the announcement up through AfficheDetail and copies it into them. An error during
 * the lookup is displayed, and the window stays open.
 */
#include "app/TfrmGG.h"

#include "app/ReportErrors.h"
#include "app/Startup.h"
#include "data/TDMFM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

TfrmGG::TfrmGG(TDMFM& dm, QString afficheNo, QWidget* parent)
    : TfrmRootDialog(parent)
    , dm_(dm)
    , afficheNo_(std::move(afficheNo))
    , edtSubject_(new QLineEdit(this))
    , edtDate_(new QLineEdit(this))
    , edtMan_(new QLineEdit(this))
    , memContent_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmGG"));
    setWindowTitle(QStringLiteral("公告信息"));
    edtSubject_->setObjectName(QStringLiteral("edtAfficheSubject"));
    edtDate_->setObjectName(QStringLiteral("edtAfficheDate"));
    edtMan_->setObjectName(QStringLiteral("edtAfficheMan"));
    memContent_->setObjectName(QStringLiteral("memAfficheContent"));
    for (QLineEdit* e : {edtSubject_, edtDate_, edtMan_}) e->setReadOnly(true);
    memContent_->setReadOnly(true);
    resize(520, 400);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("公告主题"), edtSubject_);
    form->addRow(QStringLiteral("公告日期"), edtDate_);
    form->addRow(QStringLiteral("公告人"), edtMan_);
    form->addRow(QStringLiteral("公告内容"), memContent_);
    layout->addLayout(form, 1);

    auto* buttons = new QHBoxLayout;
    auto* btClose = new QPushButton(QStringLiteral("关闭"), this);
    btClose->setObjectName(QStringLiteral("suiBtClose"));
    // Without this, Qt could make the button the dialog's default, pressed by Enter.
    btClose->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    connect(btClose, &QPushButton::clicked, this, [this] { accept(); });
}

void TfrmGG::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and need no second lookup.
    if (event->spontaneous()) return;
    ReportErrors([this] {
        const std::optional<Affiche> a = AfficheDetail(dm_, afficheNo_);
        // Without a result the fields keep what they had, which on the first show is nothing.
        if (!a) return;
        edtSubject_->setText(a->AfficheSubject);
        edtDate_->setText(a->AfficheDate.toString(QStringLiteral("yyyy-MM-dd")));
        edtMan_->setText(a->AfficheMan);
        memContent_->setPlainText(a->AfficheContent);
    });
}

} // namespace zarel
