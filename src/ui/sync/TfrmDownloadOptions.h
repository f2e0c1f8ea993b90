#pragma once

#include "app/TfrmRootDialog.h"

class QCloseEvent;
class QPushButton;

namespace zarel {

class TDMFM;

// The download choice of the sale screen: "Increase download[F4]" or
// "Entire downloading[F5]". A click, Enter on a choice or its key runs the
// master data download in that mode and then closes the window; while the
// download runs the window refuses to close. Esc closes it otherwise.
class TfrmDownloadOptions : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmDownloadOptions(TDMFM& dm, QWidget* parent = nullptr);

    // True while a download started here is running.
    bool isDownloading() const { return downloading_; }
    // The mode of the download that ran (0 when none did) and whether it
    // stored every table.
    int downloadedMode() const { return downloadedMode_; }
    bool everyTableStored() const { return everyTableStored_; }

public slots:
    // Ignored while the download runs.
    void done(int result) override;

protected:
    // F4 and F5 press the two choices.
    bool formKeyDown(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void download(int mode);

    TDMFM& dm_;
    QPushButton* btnIncrease_;
    QPushButton* btnEntire_;
    bool downloading_ = false;
    int downloadedMode_ = 0;
    bool everyTableStored_ = false;
};

} // namespace zarel
