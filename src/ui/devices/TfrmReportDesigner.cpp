/*
 * Edits a report template as plain text beside a preview rendered from the data given at
 * construction. The constructor loads the file and draws once; from then on each text change runs
 * refreshPreview on the editor's current text, not on the file. The document's modified flag is
 * the one record of unsaved work: loading and a successful save clear it, and reject reads it to
 * decide whether to ask.
 */
#include "devices/TfrmReportDesigner.h"

#include "app/Prompter.h"
#include "devices/ReportPainter.h"
#include "devices/ReportTemplate.h"
#include "devices/ReportTemplateError.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zarel {

TfrmReportDesigner::TfrmReportDesigner(Prompter& prompter, QString templatePath, ReportData data, QWidget* parent)
    : TfrmRoot(parent)
    , memTemplate(new QPlainTextEdit(this))
    , txtPreview(new QTextBrowser(this))
    , lblStatus(new QLabel(this))
    , btSave(new QPushButton(QStringLiteral("Save"), this))
    , btClose(new QPushButton(QStringLiteral("Close"), this))
    , prompter_(prompter)
    , path_(std::move(templatePath))
    , data_(std::move(data))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(QStringLiteral("Report designer - ") + QFileInfo(path_).fileName());
    memTemplate->setObjectName(QStringLiteral("memTemplate"));
    txtPreview->setObjectName(QStringLiteral("txtPreview"));
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    btSave->setObjectName(QStringLiteral("btSave"));
    btClose->setObjectName(QStringLiteral("btClose"));
    btSave->setAutoDefault(false);
    btClose->setAutoDefault(false);

    memTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With links left on, a click in the preview would make the browser load the target in place
    // of the rendered page.
    txtPreview->setOpenLinks(false);
    lblStatus->setWordWrap(true);
    // The label shows paths and error texts, so characters such as < must appear as typed and not
    // be taken for markup.
    lblStatus->setTextFormat(Qt::PlainText);

    auto* split = new QSplitter(this);
    split->addWidget(memTemplate);
    split->addWidget(txtPreview);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btSave);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(1000, 700);

    // A file that cannot be opened leaves the editor empty without a message, and a later save
    // writes to the same path.
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) memTemplate->setPlainText(QString::fromUtf8(f.readAll()));
    memTemplate->document()->setModified(false);
    // textChanged is connected only below, so the load itself draws nothing and this call gives
    // the first preview.
    refreshPreview();

    connect(memTemplate, &QPlainTextEdit::textChanged, this, &TfrmReportDesigner::refreshPreview);
    connect(btSave, &QPushButton::clicked, this, &TfrmReportDesigner::save);
    connect(btClose, &QPushButton::clicked, this, &TfrmReportDesigner::reject);
}

bool TfrmReportDesigner::isModified() const
{
    return memTemplate->document()->isModified();
}

void TfrmReportDesigner::refreshPreview()
{
    try {
        // The rendering is finished before SetReportHtml is entered, so a ReportTemplateError
        // leaves the previous page in place.
        SetReportHtml(*txtPreview->document(), ReportTemplate(memTemplate->toPlainText()).renderHtml(data_));
        lblStatus->setText(path_);
    } catch (const ReportTemplateError& e) {
        lblStatus->setText(e.text());
    }
}

bool TfrmReportDesigner::save()
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed
    // open, a short write or a failed commit returns early with the old template intact and the
    // modified flag still set.
    QSaveFile f(path_);
    const QByteArray bytes = memTemplate->toPlainText().toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        prompter_.error(QStringLiteral("Cannot save the template %1: %2").arg(path_, f.errorString()));
        return false;
    }
    memTemplate->document()->setModified(false);
    return true;
}

void TfrmReportDesigner::reject()
{
    // The order of the tests matters: unchanged text closes without a question, a "no" closes and
    // drops the changes, and only a "yes" followed by a failed save keeps the window open.
    if (isModified()
        && prompter_.ask(QStringLiteral("Hint"), PromptIcon::Question,
                         QStringLiteral("Save the changes to the template?"))
        && !save())
        return;
    TfrmRoot::reject();
}

bool TfrmReportDesigner::formKeyDown(QKeyEvent* event)
{
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+S is not taken. The key counts as handled
    // even if save fails, since save has already reported that.
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        save();
        return true;
    }
    return false;
}

} // namespace zarel
