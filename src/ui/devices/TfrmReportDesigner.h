#pragma once

#include "app/TfrmRoot.h"
#include "devices/ReportData.h"

#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

namespace zarel {

class Prompter;

// The report designer: the template text (mustache HTML) on the left, the
// page it gives for the report's data on the right, redrawn as the text
// changes. "Save" (or Ctrl+S) writes the template file; closing with unsaved
// changes asks whether to save them. A template the engine cannot fill
// keeps the last good preview and shows the engine's reason below it.
class TfrmReportDesigner : public TfrmRoot {
    Q_OBJECT
public:
    // Loads the template at `templatePath` (empty text when the file is
    // missing). `data` fills the preview.
    TfrmReportDesigner(Prompter& prompter, QString templatePath, ReportData data, QWidget* parent = nullptr);

    // Writes the text to the template file (whole, or not at all). False
    // after the error message "Cannot save the template ...".
    bool save();
    bool isModified() const;

    QPlainTextEdit* memTemplate;
    QTextBrowser* txtPreview;
    QLabel* lblStatus;
    QPushButton* btSave;
    QPushButton* btClose;

public slots:
    // Asks "Save the changes to the template?" when the text was changed
    // since the last save; Yes saves first (and stays open if that fails).
    void reject() override;

protected:
    bool formKeyDown(QKeyEvent* event) override;

private:
    void refreshPreview();

    Prompter& prompter_;
    QString path_;
    ReportData data_;
};

} // namespace zarel
