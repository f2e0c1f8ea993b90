#pragma once

#include "app/TfrmRootDialog.h"
#include "settings/SystemSetForm.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zarel {

class SerialDisplay;
class TDMFM;

// "Parameters setting": the receipt texts and options (section Options) and
// the receipt printer, pole display and cash drawer (section HardWareSet) of
// the settings file, as SystemSetForm reads and writes them. Without right 6
// it refuses when shown and closes at once. Each device's check box enables
// its lists. "OK" saves, opens the pole display again and closes; "Cancel"
// closes without saving; the two "Test" buttons save, then try the display
// or the drawer.
class TfrmQTSystemSet : public TfrmRootDialog {
    Q_OBJECT
public:
    // `printers`: the installed printers offered as "USB|" ports (the print
    // system's list when not given). `line`: the pole display's line.
    TfrmQTSystemSet(TDMFM& dm, QWidget* parent = nullptr, std::optional<QStringList> printers = std::nullopt,
                    SerialDisplay* line = nullptr);

    // The settings as the controls show them.
    SystemSetForm form() const;

    QLineEdit* edtHeader;
    QLineEdit* edtHeaderExplain;
    QLineEdit* edtFooter;
    QLineEdit* edtFooterExplain;
    QComboBox* cbPrintContent;
    QCheckBox* chkPrintDiscount;
    QCheckBox* chkPrintCardNo;
    QCheckBox* chkPrintOrderNo;
    QCheckBox* chkPrintDisAmount;
    QCheckBox* chkPrintPOSEmployee;
    QCheckBox* chkHavePrinter;
    QComboBox* cbPrintPort;
    QComboBox* cbPrintModel;
    QComboBox* cbPaperType;
    QCheckBox* chkHaveScreen;
    QComboBox* cbScreenType;
    QComboBox* cbScreenPort;
    QPushButton* btnTestScreen;
    QCheckBox* chkHaveCashBox;
    QComboBox* cbCashBoxPort;
    QComboBox* cbCashBoxCommand;
    QPushButton* btnTestCashBox;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setForm(const SystemSetForm& f);
    void enableDevices();
    void fillCommands(int wiring);
    void confirm();

    TDMFM& dm_;
    SerialDisplay* line_;
    bool shown_ = false;
};

} // namespace zarel
