#pragma once

#include "sales/TfrmRootInput.h"

namespace zarel {

class TDMFM;

// The shopping guide dialog "Choose shopping Guide": the one-value entry
// dialog asking for a guide's code. Its "OK" (also Enter in the entry) looks
// the code up among the active guides of the current work mode; when found,
// strResult holds the guide's EmployeeNo, blnSave is set and the dialog
// closes; otherwise it says why and stays open.
class TfrmSelectEmployee : public TfrmRootInput {
    Q_OBJECT
public:
    explicit TfrmSelectEmployee(TDMFM& dm, QWidget* parent = nullptr);

protected:
    // Empty entry: "Please input!"; unknown code: "The Shopping guide  can not
    // be found!" with strResult emptied and the entry selected. A database
    // error goes to the program's error display and leaves the dialog open.
    void confirm() override;

private:
    TDMFM& dm_;
};

} // namespace zarel
