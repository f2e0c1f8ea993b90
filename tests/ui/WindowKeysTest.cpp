// The base windows: the common dialog keys every window previews before its
// focused control, a window's own keys after them, and where the full-screen
// and the centred windows open.
#include "app/TfrmRoot.h"
#include "app/TfrmRootDialog.h"
#include "app/TfrmRootFullSreen.h"
#include "app/TfrmRootSui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace zarel;

namespace {

// Runs `dlg.exec()`, calling `drive` once the window is up; a fail-safe
// rejects the window after a few seconds. The exec() result, or -1 when the
// fail-safe had to close it.
int execDriven(QDialog& dlg, std::function<void()> drive)
{
    bool failSafe = false;
    QTimer::singleShot(0, &dlg, std::move(drive));
    QTimer::singleShot(5000, &dlg, [&] {
        failSafe = true;
        dlg.reject();
    });
    const int result = dlg.exec();
    return failSafe ? -1 : result;
}

// Counts the key presses that reach a control.
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// A dialog holding one control of each kind, in this tab order: two line edits
// with a disabled and a hidden one and a label between them, a grid with data,
// a multi-line text box, a list box, a drop-down list, a tree, a grid without
// data, a last line edit. It records the keys its formKeyDown sees and keeps
// the letter X from its controls.
class KeysWindow : public TfrmRootDialog {
public:
    explicit KeysWindow(QWidget* parent = nullptr)
        : TfrmRootDialog(parent)
    {
        auto* layout = new QVBoxLayout(this);
        add(new QLineEdit(this), "first");
        add(new QLineEdit(this), "disabled")->setEnabled(false);
        add(new QLineEdit(this), "hidden")->setVisible(false);
        add(new QLabel(QStringLiteral("label"), this), "label");
        add(new QLineEdit(this), "second");

        auto* gridModel = new QStandardItemModel(3, 2, this);
        auto* grid = new QTableView(this);
        grid->setModel(gridModel);
        add(grid, "grid");

        add(new QPlainTextEdit(this), "memo");

        auto* list = new QListWidget(this);
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        add(list, "list");

        auto* combo = new QComboBox(this);
        combo->addItems({QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")});
        add(combo, "combo");

        auto* treeModel = new QStandardItemModel(3, 1, this);
        auto* tree = new QTreeView(this);
        tree->setModel(treeModel);
        add(tree, "tree");

        add(new QTableView(this), "bare");
        add(new QLineEdit(this), "last");
        for (auto& [name, w] : controls) layout->addWidget(w);
    }

    QWidget* control(const std::string& name) const { return controls.at(name); }
    std::string focusName() const
    {
        for (auto& [name, w] : controls)
            if (w == focusWidget()) return name;
        return focusWidget() ? "<other>" : "<none>";
    }

    struct Seen {
        int key;
        std::string focus;
    };
    std::vector<Seen> seen;

protected:
    bool formKeyDown(QKeyEvent* e) override
    {
        seen.push_back({e->key(), focusName()});
        return e->key() == Qt::Key_X;
    }

private:
    QWidget* add(QWidget* w, const char* name)
    {
        w->setObjectName(QString::fromLatin1(name));
        controls[name] = w;
        return w;
    }

    std::map<std::string, QWidget*> controls;
};

// The row of a grid, list or tree, the item of a drop-down list.
int rowOf(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view->currentIndex().row();
    return -1;
}

void setRow(QWidget* w, int row)
{
    if (row < 0) return;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(row);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        view->setCurrentIndex(view->model()->index(row, 0, view->rootIndex()));
    }
}

class WindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 700);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Focuses `start` and presses `key` on whatever has the focus.
    void pressIn(const std::string& start, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        window.control(start)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window.focusWidget(), key, mods);
    }

    KeysWindow window;
};

TEST_F(WindowKeysTest, CommonKeysMoveFocusUnlessTheControlUsesTheKey)
{
    constexpr int any = -2;
    static const struct {
        const char* start;
        int row;          // current row or item set first (-1: leave)
        bool popup;       // drop-down list opened first
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* focusAfter;
        int rowAfter;     // `any`: not checked
        bool reachesControl;
    } cases[] = {
        // Line edits: Enter and the arrows move through the tab order, past
        // disabled, hidden and unfocusable widgets, and are swallowed.
        {"first", -1, false, Qt::Key_Return, Qt::NoModifier, "second", any, false},
        {"first", -1, false, Qt::Key_Enter, Qt::KeypadModifier, "second", any, false},
        {"first", -1, false, Qt::Key_Down, Qt::NoModifier, "second", any, false},
        {"second", -1, false, Qt::Key_Up, Qt::NoModifier, "first", any, false},
        {"second", -1, false, Qt::Key_Return, Qt::NoModifier, "grid", any, false},
        // A grid with data keeps Enter and Down always, Up unless at its first row.
        {"grid", 0, false, Qt::Key_Return, Qt::NoModifier, "grid", 0, true},
        {"grid", 0, false, Qt::Key_Down, Qt::NoModifier, "grid", 1, true},
        {"grid", 2, false, Qt::Key_Down, Qt::NoModifier, "grid", 2, true},
        {"grid", 2, false, Qt::Key_Up, Qt::NoModifier, "grid", 1, true},
        {"grid", 0, false, Qt::Key_Up, Qt::NoModifier, "second", 0, false},
        // A multi-line text box keeps Enter and the arrows.
        {"memo", -1, false, Qt::Key_Return, Qt::NoModifier, "memo", any, true},
        {"memo", -1, false, Qt::Key_Up, Qt::NoModifier, "memo", any, true},
        {"memo", -1, false, Qt::Key_Down, Qt::NoModifier, "memo", any, true},
        // A list box keeps an arrow until its selection reaches that end.
        {"list", 0, false, Qt::Key_Up, Qt::NoModifier, "memo", 0, false},
        {"list", 1, false, Qt::Key_Up, Qt::NoModifier, "list", 0, true},
        {"list", 2, false, Qt::Key_Down, Qt::NoModifier, "combo", 2, false},
        {"list", 1, false, Qt::Key_Down, Qt::NoModifier, "list", 2, true},
        {"list", 1, false, Qt::Key_Return, Qt::NoModifier, "combo", 1, false},
        // A closed drop-down list gives the arrows away; open, or with Alt
        // held, it keeps them.
        {"combo", 0, false, Qt::Key_Down, Qt::NoModifier, "tree", 0, false},
        {"combo", 1, false, Qt::Key_Up, Qt::NoModifier, "list", 1, false},
        {"combo", 0, true, Qt::Key_Down, Qt::NoModifier, "combo", any, true},
        {"combo", 0, false, Qt::Key_Down, Qt::AltModifier, "combo", 0, true},
        // A tree keeps Enter and both arrows, even at its first row.
        {"tree", 0, false, Qt::Key_Return, Qt::NoModifier, "tree", 0, true},
        {"tree", 0, false, Qt::Key_Down, Qt::NoModifier, "tree", 1, true},
        {"tree", 0, false, Qt::Key_Up, Qt::NoModifier, "tree", 0, true},
        // A grid without data keeps Enter but not the arrows.
        {"bare", -1, false, Qt::Key_Return, Qt::NoModifier, "bare", any, true},
        {"bare", -1, false, Qt::Key_Down, Qt::NoModifier, "last", any, false},
        {"bare", -1, false, Qt::Key_Up, Qt::NoModifier, "tree", any, false},
    };
    for (const auto& c : cases) {
        const std::string context = std::string(c.start) + " row " + std::to_string(c.row)
            + (c.popup ? " (open)" : "") + " key " + QKeySequence(c.key | c.mods).toString().toStdString();
        QWidget* start = window.control(c.start);
        setRow(start, c.row);
        auto* combo = qobject_cast<QComboBox*>(start);
        if (c.popup) {
            combo->showPopup();
            ASSERT_TRUE(combo->view()->isVisible()) << context;
        }
        KeyCounter counter;
        start->installEventFilter(&counter);

        pressIn(c.start, c.key, c.mods);

        start->removeEventFilter(&counter);
        if (combo) combo->hidePopup();
        EXPECT_EQ(window.focusName(), c.focusAfter) << context;
        if (c.rowAfter != any) {
            EXPECT_EQ(rowOf(start), c.rowAfter) << context;
        }
        EXPECT_EQ(counter.presses > 0, c.reachesControl) << context;
    }
}

TEST_F(WindowKeysTest, EnterLeftToGridAndTextBoxDoesTheirWork)
{
    auto* grid = static_cast<QTableView*>(window.control("grid"));
    setRow(grid, 1);
    QSignalSpy activated(grid, &QAbstractItemView::activated);
    pressIn("grid", Qt::Key_Return);
    EXPECT_EQ(activated.count(), 1);

    auto* memo = static_cast<QPlainTextEdit*>(window.control("memo"));
    memo->setPlainText(QStringLiteral("ab"));
    memo->moveCursor(QTextCursor::End);
    pressIn("memo", Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("ab\n"));

    // A swallowed Enter is not seen as "return pressed" by a line edit.
    auto* first = static_cast<QLineEdit*>(window.control("first"));
    QSignalSpy returned(first, &QLineEdit::returnPressed);
    pressIn("first", Qt::Key_Return);
    EXPECT_EQ(returned.count(), 0);
}

TEST_F(WindowKeysTest, FormKeysComeAfterTheCommonKeys)
{
    static const struct {
        const char* start;
        Qt::Key key;
        bool seen;            // formKeyDown called
        const char* focusSeen; // focus while it ran
    } cases[] = {
        {"first", Qt::Key_F5, true, "first"},
        {"first", Qt::Key_Return, false, ""},     // used up: the focus moved
        {"grid", Qt::Key_Return, true, "grid"},   // left to the grid, then the window's
        {"memo", Qt::Key_Down, true, "memo"},
        {"list", Qt::Key_Up, false, ""},          // list at its first item: focus moved
    };
    for (const auto& c : cases) {
        const std::string context = std::string(c.start) + " key " + QKeySequence(c.key).toString().toStdString();
        setRow(window.control("list"), 0);
        window.seen.clear();
        pressIn(c.start, c.key);
        if (!c.seen) {
            EXPECT_TRUE(window.seen.empty()) << context;
            continue;
        }
        ASSERT_EQ(window.seen.size(), 1u) << context;
        EXPECT_EQ(window.seen[0].key, c.key) << context;
        EXPECT_EQ(window.seen[0].focus, c.focusSeen) << context;
    }

    // A key the window takes never reaches the control; the others do.
    auto* first = static_cast<QLineEdit*>(window.control("first"));
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("axb"));
    EXPECT_EQ(first->text(), QStringLiteral("ab"));
}

// Enter on a focused push button presses it, as Space does; Enter in a line
// edit or on a check box still moves on and presses nothing.
TEST(WindowKeys, EnterPressesTheFocusedButton)
{
    TfrmRootDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* code = new QLineEdit(&window);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    auto* check = new QCheckBox(QStringLiteral("check"), &window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    for (QWidget* w : std::initializer_list<QWidget*>{code, ok, check, cancel}) layout->addWidget(w);
    ok->setDefault(true); // a default button is not pressed from the line edit
    QSignalSpy okPressed(ok, &QPushButton::clicked);
    QSignalSpy cancelPressed(cancel, &QPushButton::clicked);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    static const struct {
        const char* start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* focusAfter;
        int okPresses, cancelPresses;
        bool checked;
    } cases[] = {
        {"code", Qt::Key_Return, Qt::NoModifier, "ok", 0, 0, false},
        {"ok", Qt::Key_Return, Qt::NoModifier, "ok", 1, 0, false},
        {"ok", Qt::Key_Enter, Qt::KeypadModifier, "ok", 1, 0, false},
        {"ok", Qt::Key_Space, Qt::NoModifier, "ok", 1, 0, false},
        {"check", Qt::Key_Return, Qt::NoModifier, "cancel", 0, 0, false},
        {"cancel", Qt::Key_Return, Qt::NoModifier, "cancel", 0, 1, false},
    };
    const std::map<std::string, QWidget*> controls = {{"code", code}, {"ok", ok}, {"check", check}, {"cancel", cancel}};
    for (const auto& c : cases) {
        const std::string context = std::string(c.start) + " key " + QKeySequence(c.key).toString().toStdString();
        okPressed.clear();
        cancelPressed.clear();
        controls.at(c.start)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.focusWidget(), c.key, c.mods);
        std::string focus = "<none>";
        for (const auto& [name, w] : controls)
            if (w == window.focusWidget()) focus = name;
        EXPECT_EQ(focus, c.focusAfter) << context;
        EXPECT_EQ(okPressed.count(), c.okPresses) << context;
        EXPECT_EQ(cancelPressed.count(), c.cancelPresses) << context;
        EXPECT_EQ(check->isChecked(), c.checked) << context;
    }

    // A disabled button is not pressed.
    ok->setFocus(Qt::TabFocusReason);
    ok->setEnabled(false);
    okPressed.clear();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(okPressed.count(), 0);
}

// Without the common keys, Enter on a focused button (one that would not take
// Enter itself) presses it.
TEST(WindowKeys, WithoutCommonKeysEnterStillPressesTheFocusedButton)
{
    KeysWindow window;
    window.setCommonKeysEnabled(false);
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    button->setAutoDefault(false);
    window.layout()->addWidget(button);
    QSignalSpy pressed(button, &QPushButton::clicked);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    ASSERT_FALSE(window.seen.empty());
    EXPECT_EQ(window.seen.back().key, Qt::Key_Return) << "the window's own keys come first";
}

TEST(WindowKeys, EscClosesTheWindow)
{
    KeysWindow window;
    const int result = execDriven(window, [&] {
        window.control("second")->setFocus();
        QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowKeys, WithoutCommonKeysTheWindowGetsEveryKey)
{
    KeysWindow window;
    window.setCommonKeysEnabled(false);
    auto* first = static_cast<QLineEdit*>(window.control("first"));
    QSignalSpy returned(first, &QLineEdit::returnPressed);
    bool openAfterEsc = false;
    std::string focusAfterEnter;
    const int result = execDriven(window, [&] {
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Escape);
        openAfterEsc = window.isVisible();
        QTest::keyClick(first, Qt::Key_Return);
        focusAfterEnter = window.focusName();
        window.accept();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(focusAfterEnter, "first");
    EXPECT_EQ(returned.count(), 1);
    ASSERT_EQ(window.seen.size(), 2u);
    EXPECT_EQ(window.seen[0].key, Qt::Key_Escape);
    EXPECT_EQ(window.seen[1].key, Qt::Key_Return);
}

TEST(WindowKeys, AModalChildWindowGetsItsOwnKeys)
{
    KeysWindow parent;
    bool childClosedByEsc = false;
    bool parentOpenAfterChild = false;
    std::string childFocusAfterEnter;
    std::string parentFocusAfterChild;
    const int result = execDriven(parent, [&] {
        parent.control("first")->setFocus();
        KeysWindow child(&parent);
        const int childResult = execDriven(child, [&] {
            child.control("first")->setFocus();
            QTest::keyClick(child.focusWidget(), Qt::Key_Return);
            childFocusAfterEnter = child.focusName();
            QTest::keyClick(child.focusWidget(), Qt::Key_Escape);
        });
        childClosedByEsc = childResult == QDialog::Rejected;
        parentOpenAfterChild = parent.isVisible();
        parentFocusAfterChild = parent.focusName();
        QTest::keyClick(parent.focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(childClosedByEsc);
    EXPECT_EQ(childFocusAfterEnter, "second");
    EXPECT_TRUE(parentOpenAfterChild);
    EXPECT_EQ(parentFocusAfterChild, "first");
    EXPECT_TRUE(parent.seen.empty());
}

TEST(WindowPlacement, FullScreenWindowCoversTheScreenAndOpensMaximised)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TfrmRootFullSreen window;
    EXPECT_EQ(window.pos(), screen.topLeft());
    EXPECT_EQ(window.size(), screen.size());
    window.show();
    EXPECT_TRUE(window.isMaximized());
}

TEST(WindowPlacement, OtherWindowsOpenCentredOnTheScreen)
{
    static const struct {
        const char* kind;
        TfrmRoot* (*make)(QWidget* parent);
        bool fixedSize;
    } cases[] = {
        {"TfrmRootDialog", [](QWidget* p) -> TfrmRoot* { return new TfrmRootDialog(p); }, true},
        {"TfrmRootSui", [](QWidget* p) -> TfrmRoot* { return new TfrmRootSui(p); }, false},
    };
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    // A parent in the corner: the window centres on the screen, not on it.
    QWidget parent;
    parent.setGeometry(10, 10, 200, 100);
    parent.show();
    for (const auto& c : cases) {
        std::unique_ptr<TfrmRoot> window(c.make(&parent));
        window->resize(300, 200);
        window->show();
        const QPoint shown = window->frameGeometry().center();
        EXPECT_LE((shown - centre).manhattanLength(), 2) << c.kind << " centre " << shown.x() << "," << shown.y();
        EXPECT_EQ(window->size(), QSize(300, 200)) << c.kind;
        EXPECT_EQ(window->minimumSize() == window->maximumSize(), c.fixedSize) << c.kind;
    }
}

} // namespace
