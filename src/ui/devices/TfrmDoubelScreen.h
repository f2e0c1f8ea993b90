#pragma once

#include "app/TfrmRootFullSreen.h"
#include "devices/DualScreenSettings.h"

#include <QPointer>
#include <QTimer>

class QButtonGroup;
class QCheckBox;
class QFontComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QSpinBox;
class QVideoWidget;

namespace zarel {

class Prompter;
struct PosSession;

// The customer's second screen: a full-screen window without title bar (at
// first on the primary monitor, covering it) with
// its settings strip on top, the upper panel (main title and scrolling
// sub-title on an optional picture) and the lower panel (the running bill's
// quantity, amount, amount received and change on an optional picture, or a
// video, or both in turn). It loads section doublescreen when shown; "Run"
// moves it onto the last monitor and hides the strip. Two timers follow the
// session's totals: A (300 ms) scrolls the sub-title and, when a bill is
// under way, starts B (200 ms), which shows the values or, once they are all
// 0 again, clears them (and with "Display Both" brings the video back).
// Esc closes it. Deletes itself when closed.
class TfrmDoubelScreen : public TfrmRootFullSreen {
    Q_OBJECT
public:
    TfrmDoubelScreen(const PosSession& session, Prompter& prompter, QWidget* parent = nullptr);

    // The settings as the strip shows them.
    DualScreenSettings settings() const;
    // True while the video is shown in the lower panel.
    bool videoShown() const;

    QWidget* pnlSettings;
    QPushButton* btnSelectVideo;
    QPushButton* btnUpperPicture;
    QPushButton* btnLowerPicture;
    QLineEdit* edtTopMain;
    QFontComboBox* cbTopMainFont;
    QSpinBox* spnTopMainColor;
    QSpinBox* spnTopMainSize;
    QLineEdit* edtAccMain;
    QFontComboBox* cbAccMainFont;
    QSpinBox* spnAccMainColor;
    QSpinBox* spnAccMainSize;
    QFontComboBox* cbMainFont;
    QSpinBox* spnMainColor;
    QSpinBox* spnMainSize;
    QButtonGroup* showTypes; // ids 0 "Display Payment Info", 1 "Display Video", 2 "Display Both"
    QCheckBox* chkShowTopPic;  // "Upper BG Picture"
    QCheckBox* chkShowMainPic; // "Sub-title Moving"
    QCheckBox* chkTopScroll;   // "Lower BG Picture"
    QPushButton* btnSave;
    QPushButton* btnRun;

    QWidget* pnlTop;
    QLabel* lblTopMain;
    QLabel* lblAccMain;
    QWidget* pnlMain;
    QLabel* lblQuantity;
    QLabel* lblReceived;
    QLabel* lblAmount;
    QLabel* lblChange;
    QVideoWidget* videoView;
    QMediaPlayer* player;
    QTimer timerA;
    QTimer timerB;

    // "Run": onto the last monitor, covering it, and the keyboard back to the
    // window it was opened over; or the hint that there is only one monitor.
    void run();
    // "Save": every key but the file paths.
    void save();
    // The file choices: each takes the file at once and stores its path.
    void chooseVideo(const QString& file);
    void chooseUpperPicture(const QString& file);
    void chooseLowerPicture(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void apply(); // the strip's texts, fonts and colours onto the panels
    void setBackground(QWidget* panel, const QString& file);
    void showValues(bool shown);
    void playVideo();
    void stopVideo();
    void tickA();
    void tickB();
    bool anyValue() const;
    int showType() const;

    const PosSession& session_;
    Prompter& prompter_;
    QString settingsPath_;
    QList<QLabel*> captions_;
    bool loaded_ = false;
    bool applying_ = false;
};

// Ctrl+D on the sale screen: the open customer screen, if any, is closed and
// a new one is shown (not modal) over `over` (the sale screen, which may be
// modal): it takes the keyboard and stays above that window, and outlives
// it. Returns the new window.
TfrmDoubelScreen* ShowDualScreen(const PosSession& session, Prompter& prompter, QWidget* over = nullptr);

} // namespace zarel
