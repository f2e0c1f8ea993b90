#pragma once

#include "app/TfrmRootDialog.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QShowEvent;

namespace zarel {

class TDMFM;

// The announcement window "公告信息": subject, date, author and content of
// one head-office announcement, read-only, and "关闭". Online it reads the
// announcement when it opens; offline, or for an empty number, it stays empty.
class TfrmGG : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmGG(TDMFM& dm, QString afficheNo, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDMFM& dm_;
    QString afficheNo_;
    QLineEdit* edtSubject_;
    QLineEdit* edtDate_;
    QLineEdit* edtMan_;
    QPlainTextEdit* memContent_;
};

} // namespace zarel
