/*
 * Builds the customer screen in code and keeps it current by polling. The strip's widgets are the
 * working copy of the settings: load() fills them from the settings file, settings() gathers them,
 * and apply() carries texts, fonts and colours to the panels. Picture and video paths have no
 * widget and are read from the file when needed. Bill totals are never pushed to the window;
 * tickA() and tickB() read them from the session, so session and prompter must outlive it. Loading
 * comes with the first show, and the timers run only after that.
 */
#include "devices/TfrmDoubelScreen.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "devices/GeneralNumber.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWindow>

namespace zarel {

namespace {

const QString kSection = QStringLiteral("doublescreen");
// ShowDualScreen() finds an open window by this object name, which the constructor sets, so both
// must use the same constant.
const QString kWindowName = QStringLiteral("frmDoubelScreen");
constexpr int kTitleHeight = 210;

// Red is in the lowest byte and blue in the third, the reverse of QRgb. 0xFF0000 thus gives red 0,
// green 0, blue 255, which is blue, and 0x0000FF gives red.
QColor windowsColor(int rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QSpinBox* colorBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Covers the three colour bytes. Without a range the box would stop at 99, the QSpinBox
    // default, and cut stored colours down to it.
    box->setRange(0, 0xFFFFFF);
    return box;
}

QSpinBox* sizeBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // A point size must be above 0 for QFont, so a stored 0 becomes 1 here; values above 400
    // become 400.
    box->setRange(1, 400);
    return box;
}

// Set the text before calling this: adjustSize() fits the label to its present text and font, and
// apply() then uses that size to place the titles.
void styleLabel(QLabel* label, const DualScreenFont& f)
{
    QFont font(f.name);
    font.setPointSize(f.size);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, windowsColor(f.color));
    label->setPalette(p);
    label->adjustSize();
}

// The name matters, since setBackground() finds the label by it. The picture is stretched to the
// label's size without keeping its proportions.
QLabel* pictureLabel(QWidget* parent, const char* name)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setScaledContents(true);
    return picture;
}

} // namespace

// Creates all widgets and gives them the default values first, and connects the signals last, so
// that no handler runs on a half-built window. The settings file is not read here but in load().
TfrmDoubelScreen::TfrmDoubelScreen(const PosSession& session, Prompter& prompter, QWidget* parent)
    : TfrmRootFullSreen(parent)
    , session_(session)
    , prompter_(prompter)
    , settingsPath_(session.SettingsPath)
{
    setObjectName(kWindowName);
    setWindowFlag(Qt::FramelessWindowHint);
    // Closing destroys the object, so it must be created with new, and a pointer to it is invalid
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // The FFmpeg backend (chosen before the first video object) ships with the multimedia library itself; the
    // GStreamer one needs plugin packages a till may lack.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    // Settings strip.
    pnlSettings = new QWidget(this);
    pnlSettings->setObjectName(QStringLiteral("pnlSettings"));
    // Two rows of groups between the file buttons and the actions, so that
    // the strip fits a monitor 1024 pixels wide.
    auto* strip = new QGridLayout(pnlSettings);
    auto* files = new QVBoxLayout;
    btnSelectVideo = new QPushButton(QStringLiteral("Select Video Playing"), pnlSettings);
    btnUpperPicture = new QPushButton(QStringLiteral("Upper BG Picture"), pnlSettings);
    btnLowerPicture = new QPushButton(QStringLiteral("Lower BG Picture"), pnlSettings);
    for (QPushButton* b : {btnSelectVideo, btnUpperPicture, btnLowerPicture}) files->addWidget(b);
    strip->addLayout(files, 0, 0, 2, 1);

    // Builds one group and hands its widgets back through the pointer arguments. A null `text`
    // leaves out the contents row, so the face moves from row 1 to row 0. The prefix makes the
    // object names: "TopMain" gives edtTopMain, cbTopMainFont, spnTopMainColor and spnTopMainSize.
    auto fontGroup = [&](const char* caption, QLineEdit** text, QFontComboBox** face, QSpinBox** color,
                         QSpinBox** size, const char* prefix, int stripRow, int stripColumn) {
        auto* group = new QGroupBox(QString::fromUtf8(caption), pnlSettings);
        auto* grid = new QGridLayout(group);
        int row = 0;
        if (text) {
            *text = new QLineEdit(group);
            (*text)->setObjectName(QStringLiteral("edt") + QLatin1String(prefix));
            grid->addWidget(new QLabel(QStringLiteral("Display Contents:"), group), row, 0);
            grid->addWidget(*text, row++, 1);
        }
        *face = new QFontComboBox(group);
        (*face)->setObjectName(QStringLiteral("cb") + QLatin1String(prefix) + QStringLiteral("Font"));
        // As wide as a face name, not as the longest one.
        (*face)->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        (*face)->setMinimumContentsLength(10);
        *color = colorBox(group, (QByteArray("spn") + prefix + "Color").constData());
        *size = sizeBox(group, (QByteArray("spn") + prefix + "Size").constData());
        grid->addWidget(*face, row++, 0, 1, 2);
        grid->addWidget(*color, row, 0);
        grid->addWidget(*size, row, 1);
        strip->addWidget(group, stripRow, stripColumn);
    };
    fontGroup("Main Title", &edtTopMain, &cbTopMainFont, &spnTopMainColor, &spnTopMainSize, "TopMain", 0, 1);
    fontGroup("Sub-title", &edtAccMain, &cbAccMainFont, &spnAccMainColor, &spnAccMainSize, "AccMain", 0, 2);
    fontGroup("Payment Character's Colour", nullptr, &cbMainFont, &spnMainColor, &spnMainSize, "Main", 1, 1);

    auto* parameters = new QGroupBox(QStringLiteral("Parameter Setting"), pnlSettings);
    auto* pgrid = new QGridLayout(parameters);
    showTypes = new QButtonGroup(this);
    const char* const kinds[] = {"Display Payment Info", "Display Video", "Display Both"};
    for (int i = 0; i < 3; ++i) {
        auto* choice = new QRadioButton(QString::fromLatin1(kinds[i]), parameters);
        // The button id is the ShowType value itself: load() looks the button up by it, and
        // showType() returns it.
        showTypes->addButton(choice, i);
        pgrid->addWidget(choice, i, 0);
    }
    chkShowTopPic = new QCheckBox(QStringLiteral("Upper BG Picture"), parameters);
    chkShowMainPic = new QCheckBox(QStringLiteral("Sub-title Moving"), parameters);
    chkTopScroll = new QCheckBox(QStringLiteral("Lower BG Picture"), parameters);
    pgrid->addWidget(chkShowTopPic, 0, 1);
    pgrid->addWidget(chkShowMainPic, 1, 1);
    pgrid->addWidget(chkTopScroll, 2, 1);
    strip->addWidget(parameters, 1, 2);
    auto* actions = new QVBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Save"), pnlSettings);
    btnRun = new QPushButton(QStringLiteral("Run"), pnlSettings);
    actions->addWidget(btnSave);
    actions->addWidget(btnRun);
    strip->addLayout(actions, 0, 3, 2, 1);
    // The empty fifth column takes the spare width, so the groups stay together at the left on a
    // wide monitor.
    strip->setColumnStretch(4, 1);

    // Upper panel: picture below, titles placed by hand (the sub-title scrolls).
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(kTitleHeight);
    auto* topPicture = pictureLabel(pnlTop, "imgTop");
    lblTopMain = new QLabel(pnlTop);
    lblTopMain->setObjectName(QStringLiteral("lblTopMain"));
    lblAccMain = new QLabel(pnlTop);
    lblAccMain->setObjectName(QStringLiteral("lblAccMain"));
    topPicture->lower();

    // Lower panel: picture, values, video, one over the other.
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* stack = new QStackedLayout(pnlMain);
    // StackAll keeps all pages visible at once. The default mode would show just the current one,
    // and the picture could not lie behind the values.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(pictureLabel(pnlMain, "imgMain"));
    auto* values = new QWidget(pnlMain);
    auto* grid = new QGridLayout(values);
    // Caption and value both go into captions_, so that apply() styles them and showValues() hides
    // them as a pair. Each pair takes two grid columns, which is why the second one starts at
    // column 2.
    auto addValue = [&](const char* caption, QLabel** value, const char* name, int row, int col) {
        auto* c = new QLabel(QString::fromLatin1(caption), values);
        captions_ << c;
        *value = new QLabel(values);
        (*value)->setObjectName(QLatin1String(name));
        captions_ << *value;
        grid->addWidget(c, row, col);
        grid->addWidget(*value, row, col + 1);
    };
    addValue("Total Qty:", &lblQuantity, "lblQuantity", 0, 0);
    addValue(" Receivable:", &lblReceived, "lblReceived", 0, 2);
    addValue("Total Amt:", &lblAmount, "lblAmount", 1, 0);
    addValue("Change:", &lblChange, "lblChange", 1, 2);
    stack->addWidget(values);
    videoView = new QVideoWidget(pnlMain);
    videoView->setObjectName(QStringLiteral("videoView"));
    stack->addWidget(videoView);
    // In this mode the current page is the one raised to the front, here the values over the
    // picture.
    stack->setCurrentWidget(values);
    videoView->hide();

    // No audio output: the video plays without sound, and without a sound card.
    player = new QMediaPlayer(this);
    player->setVideoOutput(videoView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlSettings);
    layout->addWidget(pnlTop);
    // The stretch gives the lower panel all height that the strip and the fixed upper panel leave,
    // including the strip's share once run() hides it.
    layout->addWidget(pnlMain, 1);

    // Defaults of the window, kept where the settings say nothing.
    DualScreenSettings defaults;
    // 0xFF0000 is blue here, see windowsColor().
    defaults.TopMainFont = {QStringLiteral("宋体"), 0xFF0000, 42};
    defaults.AccMainFont = defaults.TopMainFont;
    defaults.MainFont = {QStringLiteral("宋体"), 0xFF0000, 36};
    edtTopMain->setText(defaults.TopMain);
    edtAccMain->setText(defaults.AccMain);
    auto setFont = [](QFontComboBox* face, QSpinBox* color, QSpinBox* size, const DualScreenFont& f) {
        face->setCurrentFont(QFont(f.name));
        color->setValue(f.color);
        size->setValue(f.size);
    };
    // These values are set before the connections below exist, so they do not trigger apply().
    // They reach the panels with the first load().
    setFont(cbTopMainFont, spnTopMainColor, spnTopMainSize, defaults.TopMainFont);
    setFont(cbAccMainFont, spnAccMainColor, spnAccMainSize, defaults.AccMainFont);
    setFont(cbMainFont, spnMainColor, spnMainSize, defaults.MainFont);
    showTypes->button(0)->setChecked(true);

    // Editing the strip shows at once.
    for (QLineEdit* e : {edtTopMain, edtAccMain}) connect(e, &QLineEdit::textChanged, this, [this] { apply(); });
    for (QFontComboBox* c : {cbTopMainFont, cbAccMainFont, cbMainFont})
        connect(c, &QFontComboBox::currentFontChanged, this, [this] { apply(); });
    for (QSpinBox* b : {spnTopMainColor, spnTopMainSize, spnAccMainColor, spnAccMainSize, spnMainColor, spnMainSize})
        connect(b, &QSpinBox::valueChanged, this, [this] { apply(); });

    connect(btnRun, &QPushButton::clicked, this, [this] { run(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { ReportErrors([this] { save(); }); });
    connect(btnSelectVideo, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Select Video Playing"));
        // An empty name means that the dialog was cancelled; the stored path and the running video
        // then stay as they are.
        if (!f.isEmpty()) ReportErrors([&] { chooseVideo(f); });
    });
    connect(btnUpperPicture, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Upper BG Picture"));
        if (!f.isEmpty()) ReportErrors([&] { chooseUpperPicture(f); });
    });
    connect(btnLowerPicture, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Lower BG Picture"));
        if (!f.isEmpty()) ReportErrors([&] { chooseLowerPicture(f); });
    });

    // Only the intervals are set here. showEvent() starts timerA, and tickA() starts timerB when
    // there is a total to show.
    timerA.setInterval(300);
    timerB.setInterval(200);
    connect(&timerA, &QTimer::timeout, this, [this] { tickA(); });
    connect(&timerB, &QTimer::timeout, this, [this] { tickB(); });
}

void TfrmDoubelScreen::showEvent(QShowEvent* event)
{
    TfrmRootFullSreen::showEvent(event);
    // Loads once per window. run() hides the window and shows it again, and a second load would
    // throw away strip changes not yet saved. Spontaneous events come from the window system, for
    // example when a minimised window is restored.
    if (event->spontaneous() || loaded_) return;
    loaded_ = true;
    load();
    timerA.start();
}

// Works in two stages: texts and fonts are applied in any case, while show type, check boxes,
// pictures and video follow only if the file was read without error. timerA starts either way, as
// showEvent() goes on after the return.
void TfrmDoubelScreen::load()
{
    DualScreenSettings s = settings();
    const QString error = DualScreenSettings::Load(settingsPath_, s);
    // Fill the strip with what was read; the rest keeps the window's values.
    applying_ = true;
    // Each setter that changes a value fires apply(), which would read a strip filled only in
    // part. applying_ holds these calls off, and one apply() follows at the end.
    edtTopMain->setText(s.TopMain);
    cbTopMainFont->setCurrentFont(QFont(s.TopMainFont.name));
    spnTopMainColor->setValue(s.TopMainFont.color);
    spnTopMainSize->setValue(s.TopMainFont.size);
    edtAccMain->setText(s.AccMain);
    cbAccMainFont->setCurrentFont(QFont(s.AccMainFont.name));
    spnAccMainColor->setValue(s.AccMainFont.color);
    spnAccMainSize->setValue(s.AccMainFont.size);
    cbMainFont->setCurrentFont(QFont(s.MainFont.name));
    spnMainColor->setValue(s.MainFont.color);
    spnMainSize->setValue(s.MainFont.size);
    applying_ = false;
    apply();
    if (!error.isEmpty()) {
        prompter_.error(error);
        return;
    }
    // An id without a button gives null, and the current choice stays checked.
    if (QAbstractButton* b = showTypes->button(s.ShowType)) b->setChecked(true);
    chkShowTopPic->setChecked(s.ShowTopPic);
    chkShowMainPic->setChecked(s.ShowMainPic);
    chkTopScroll->setChecked(s.TopScroll);
    if (s.ShowTopPic && !s.TopPictruepath.isEmpty()) setBackground(pnlTop, s.TopPictruepath);
    if (s.ShowMainPic && !s.MainPictruepath.isEmpty()) setBackground(pnlMain, s.MainPictruepath);
    for (QLabel* v : {lblQuantity, lblReceived, lblAmount, lblChange}) v->clear();
    // Both types begin with the video. With "Display Both" the values replace it as soon as a
    // total differs from 0: tickA() sees this and starts timerB, and tickB() switches the panels.
    if (s.ShowType == DualScreenSettings::Video || s.ShowType == DualScreenSettings::Both) {
        pnlTop->hide();
        playVideo();
        showValues(false);
    }
}

// Gathers the strip as it stands, saved or not. It also reads the settings file, for the three
// paths.
DualScreenSettings TfrmDoubelScreen::settings() const
{
    DualScreenSettings s;
    s.TopMain = edtTopMain->text();
    s.TopMainFont = {cbTopMainFont->currentFont().family(), spnTopMainColor->value(), spnTopMainSize->value()};
    s.AccMain = edtAccMain->text();
    s.AccMainFont = {cbAccMainFont->currentFont().family(), spnAccMainColor->value(), spnAccMainSize->value()};
    s.MainFont = {cbMainFont->currentFont().family(), spnMainColor->value(), spnMainSize->value()};
    // checkedId() is -1 when no button is checked; that becomes 0, "Display Payment Info".
    s.ShowType = std::max(0, showTypes->checkedId());
    s.ShowTopPic = chkShowTopPic->isChecked();
    s.ShowMainPic = chkShowMainPic->isChecked();
    s.TopScroll = chkTopScroll->isChecked();
    // The paths come from the file because the strip does not hold them; the choose methods write
    // them there at once.
    s.TopPictruepath = ReadSetting(settingsPath_, kSection, QStringLiteral("TopPictruepath"));
    s.MainPictruepath = ReadSetting(settingsPath_, kSection, QStringLiteral("MainPictruepath"));
    s.Moviepath = ReadSetting(settingsPath_, kSection, QStringLiteral("Moviepath"));
    return s;
}

// Safe to call for any strip change, as it redoes all texts, styles and positions. It does not
// touch pictures, video or the show type.
void TfrmDoubelScreen::apply()
{
    if (applying_) return;
    const DualScreenSettings s = settings();
    lblTopMain->setText(s.TopMain);
    styleLabel(lblTopMain, s.TopMainFont);
    lblAccMain->setText(s.AccMain);
    styleLabel(lblAccMain, s.AccMainFont);
    for (QLabel* c : captions_) styleLabel(c, s.MainFont);
    const int width = pnlTop->width();
    // Centres the title: 300 pixels in a panel of 1024 start at (1024 - 300) / 2 = 362. A title
    // wider than the panel starts at 0, so that its beginning stays readable.
    lblTopMain->move(std::max(0, (width - lblTopMain->width()) / 2), 20);
    // Keeps x, so an edit does not throw the scrolling back. The title starts at y 20, so this
    // leaves a gap of 20 below it: with a height of 60 it ends at 80 and the sub-title starts at
    // 100.
    lblAccMain->move(lblAccMain->x(), 40 + lblTopMain->height());
}

// Any panel other than pnlTop is taken to be pnlMain.
void TfrmDoubelScreen::setBackground(QWidget* panel, const QString& file)
{
    auto* picture = panel->findChild<QLabel*>(panel == pnlTop ? QStringLiteral("imgTop") : QStringLiteral("imgMain"));
    const QPixmap pixmap(file);
    // A picture that cannot be loaded leaves the panel without one.
    picture->setPixmap(pixmap);
    // pnlTop has no layout, so its picture must be sized by hand; in pnlMain the stacked layout
    // does that.
    if (panel == pnlTop) picture->setGeometry(pnlTop->rect());
}

// Also false while the window itself is hidden, since isVisible() takes the parents into account.
bool TfrmDoubelScreen::videoShown() const
{
    return videoView->isVisible();
}

void TfrmDoubelScreen::showValues(bool shown)
{
    for (QLabel* c : captions_) c->setVisible(shown);
}

// Reads the path from the settings file on each call, so a new path must be stored before this is
// called. The view is raised because it shares the panel with the values and the picture. Each
// call starts the film again from the beginning.
void TfrmDoubelScreen::playVideo()
{
    const QString movie = ReadSetting(settingsPath_, kSection, QStringLiteral("Moviepath"));
    videoView->show();
    videoView->raise();
    // A file that cannot be played leaves the panel empty; the window stays.
    player->setSource(movie.isEmpty() ? QUrl() : QUrl::fromLocalFile(movie));
    player->setPosition(0);
    player->play();
}

void TfrmDoubelScreen::stopVideo()
{
    player->stop();
    videoView->hide();
}

int TfrmDoubelScreen::showType() const
{
    return std::max(0, showTypes->checkedId());
}

// One total other than 0 is enough, and negative ones count too, so a bill with amount -5 is
// shown.
bool TfrmDoubelScreen::anyValue() const
{
    return session_.TotalQuantity != 0 || session_.TotalAmount != 0 || session_.ReceivedAmount != 0
           || session_.ChangeAmount != 0;
}

void TfrmDoubelScreen::tickA()
{
    if (!chkTopScroll->isChecked()) {
        // Moves 10 pixels left per tick. From x 15 the next tick gives 5; the one after would give
        // -5, so the text jumps to the right instead, on a monitor 1920 wide to 1820.
        int x = lblAccMain->x() - 10;
        if (x <= 0) {
            // Measures the last monitor, the one run() moves the window to. The panel's width
            // serves only when no screen is listed.
            const QList<QScreen*> screens = QGuiApplication::screens();
            const int width = screens.isEmpty() ? pnlTop->width() : screens.last()->geometry().width();
            x = width - 100;
        }
        lblAccMain->move(x, lblAccMain->y());
    }
    // timerA keeps running between bills, so this check also starts timerB again for the next bill
    // after tickB() has stopped it.
    if (showType() != DualScreenSettings::Video && anyValue() && !timerB.isActive()) timerB.start();
}

// Copies the totals while there are any. The first tick that finds all of them 0 clears the
// labels, brings the video back for "Display Both" and ends the timer.
void TfrmDoubelScreen::tickB()
{
    const int kind = showType();
    // The timer is left running here, so after a change back to another type the next tick brings
    // the values up to date.
    if (kind == DualScreenSettings::Video) return;
    if (anyValue()) {
        lblQuantity->setText(GeneralNumber(session_.TotalQuantity));
        lblReceived->setText(GeneralNumber(session_.ReceivedAmount));
        lblAmount->setText(GeneralNumber(session_.TotalAmount));
        lblChange->setText(GeneralNumber(session_.ChangeAmount));
        // Runs on each tick of the bill, not only the first; once the values are shown these calls
        // change nothing further.
        if (kind == DualScreenSettings::Both) {
            pnlTop->show();
            stopVideo();
            showValues(true);
        }
        return;
    }
    for (QLabel* v : {lblQuantity, lblReceived, lblAmount, lblChange}) v->clear();
    if (kind == DualScreenSettings::Both) {
        pnlTop->hide();
        playVideo();
        showValues(false);
    }
    // Must stop here: with "Display Both" a further tick would call playVideo() again and set the
    // film back to its beginning every 200 ms.
    timerB.stop();
}

void TfrmDoubelScreen::run()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Checked before anything is changed, so with a single monitor the window and its strip stay
    // as they were.
    if (screens.size() < 2) {
        prompter_.hint(QStringLiteral("You have only one monitor, you can not dual display！！"));
        return;
    }
    QScreen* last = screens.last();
    pnlSettings->hide();
    layout()->activate(); // the window's least size without the strip, before the move
    // Hidden while it moves: a monitor of another X screen takes a window
    // made anew there, and a window manager moves no maximised window. Full
    // screen then covers the monitor the window is on.
    hide();
    setWindowState(Qt::WindowNoState);
    // The handle is null as long as the window has no native window; the geometry below then
    // places it alone.
    if (QWindow* w = windowHandle()) w->setScreen(last);
    setGeometry(last->geometry());
    showFullScreen();
    // The customer's monitor is not the cashier's: the keys go back to the
    // window below.
    if (QWindow* w = windowHandle(); w && w->transientParent()) w->transientParent()->requestActivate();
    // apply() centres the title only when the strip changes, so the new monitor's width has to be
    // used here. On 1920 pixels a title 400 wide moves to x 760; its y stays.
    pnlTop->resize(last->geometry().width(), pnlTop->height());
    lblTopMain->move(std::max(0, (last->geometry().width() - lblTopMain->width()) / 2), lblTopMain->y());
    videoView->resize(last->geometry().size());
}

void TfrmDoubelScreen::save()
{
    settings().Save(settingsPath_);
}

void TfrmDoubelScreen::chooseVideo(const QString& file)
{
    // Stored first, because playVideo() reads the path back from the settings file; in the other
    // order the previous film would play.
    WriteSetting(settingsPath_, kSection, QStringLiteral("Moviepath"), file);
    pnlTop->hide();
    playVideo();
}

void TfrmDoubelScreen::chooseUpperPicture(const QString& file)
{
    // Shown at once whatever the check box says. After the next load it appears only if the saved
    // settings have ShowTopPic on.
    setBackground(pnlTop, file);
    WriteSetting(settingsPath_, kSection, QStringLiteral("TopPictruepath"), file);
}

void TfrmDoubelScreen::chooseLowerPicture(const QString& file)
{
    setBackground(pnlMain, file);
    WriteSetting(settingsPath_, kSection, QStringLiteral("MainPictruepath"), file);
}

// At most one customer screen is open at a time, and no pointer to it is kept: the old one is
// looked up among the top-level windows. The new window loads its settings when show() reaches
// showEvent().
TfrmDoubelScreen* ShowDualScreen(const PosSession& session, Prompter& prompter, QWidget* over)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != kWindowName) continue;
        w->close();
        // With WA_DeleteOnClose, close() only schedules the deletion. Deleting here removes the
        // old window, its timers and its player before the new one is created; the pending
        // deletion goes with the object.
        delete w;
        break;
    }
    // No parent: the window stays when the sale screen goes. Transient for the
    // sale screen instead, so that the window manager keeps it above that
    // window and a modal sale screen does not block its keys.
    auto* screen = new TfrmDoubelScreen(session, prompter);
    if (over && over->window()->windowHandle()) {
        // Forces the native window into being; before that windowHandle() would be null in the
        // next line. The transient parent is set before show(), so that the window manager knows
        // it from the start.
        screen->winId();
        screen->windowHandle()->setTransientParent(over->window()->windowHandle());
    }
    screen->show();
    screen->raise();
    screen->activateWindow();
    return screen;
}

} // namespace zarel
