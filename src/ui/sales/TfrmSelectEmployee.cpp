/*
 * Turns a typed guide code into the guide's EmployeeNo, which is the value the caller gets in
 * strResult. The constructor only captions the inherited entry dialog; confirm() trims the code,
 * queries it and closes the dialog on success alone.
 */
#include "sales/TfrmSelectEmployee.h"

#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "sales/Guides.h"

#include <QLabel>
#include <QLineEdit>

namespace zarel {

TfrmSelectEmployee::TfrmSelectEmployee(TDMFM& dm, QWidget* parent)
    : TfrmRootInput(dm.prompter, parent)
    , dm_(dm)
{
    setObjectName(QStringLiteral("frmSelectEmployee"));
    setWindowTitle(QStringLiteral("Choose shopping Guide"));
    lblMsg->setText(QStringLiteral("Shopping Guide Code"));
    intDataType = 2;
}

void TfrmSelectEmployee::confirm()
{
    const QString code = suiEdtInput->text().trimmed();
    if (code.isEmpty()) {
        prompter().message(QStringLiteral("Hint"), PromptIcon::Information, QStringLiteral("Please input!"));
        selectInput();
        return;
    }
    std::optional<Guide> guide;
    // Stays true when the query throws, because the line clearing it is then skipped. This tells
    // an error that was already reported from a code without a match.
    bool failed = true;
    ReportErrors([&] {
        guide = QueryGuide(dm_, GuideColumn::EmployeeCode, code);
        failed = false;
    });
    if (failed) return;
    if (!guide) {
        prompter().message(QStringLiteral("Hint"), PromptIcon::Information,
                           QStringLiteral("The Shopping guide  can not be found!"));
        strResult.clear();
        selectInput();
        return;
    }
    strResult = guide->EmployeeNo;
    blnSave = true;
    accept();
}

} // namespace zarel
