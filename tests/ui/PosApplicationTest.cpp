// The application's top-level error handling: errors thrown out of event
// handlers are caught in notify() and go to the installed error hook or to the
// standard error display, never across Qt.
//
// This program runs inside a PosApplication, so it brings its own main().
#include "app/MessageBoxPrompter.h"
#include "app/PosApplication.h"
#include "support/RecordingPrompter.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace zarel;

namespace {

// Throws errors out of Qt handlers and checks where their text ends up: in the list a test's hook
// fills, or in the entries of the recording prompter. The short route is sendThrowEvent(), which
// delivers a kThrowEvent to a Thrower whose event() runs the throwing action. Hook and prompter
// are static state of PosApplication that outlives a test, so the fixture saves them in SetUp()
// and puts them back in TearDown(). The fixture also needs a running PosApplication, which main()
// creates before it starts the tests.
const QEvent::Type kThrowEvent = QEvent::Type(QEvent::User + 1);

// Runs `action` when it receives kThrowEvent.
class Thrower : public QObject {
public:
    explicit Thrower(std::function<void()> action) : action_(std::move(action)) {}

protected:
    bool event(QEvent* e) override
    {
        // When the action throws, the return below is not reached and the exception leaves event()
        // for the application's notify(). Other event types keep their normal QObject handling.
        if (e->type() == kThrowEvent) {
            action_();
            return true;
        }
        return QObject::event(e);
    }

private:
    std::function<void()> action_;
};

// A widget whose key handler throws.
class ThrowingEdit : public QWidget {
protected:
    // Unlike Thrower, this replaces a specific handler, so the exception also has to pass through
    // QWidget's own event dispatch before notify() sees it.
    void keyPressEvent(QKeyEvent*) override { throw DbError(QStringLiteral("key handler failed")); }
};

void sendThrowEvent(std::function<void()> action)
{
    Thrower thrower(std::move(action));
    QEvent e(kThrowEvent);
    // sendEvent() delivers before it returns and does not take ownership, so the receiver and the
    // event can both live on the stack. An error that notify() let through would come out of this
    // call into the test.
    QCoreApplication::sendEvent(&thrower, &e);
}

// Installs a recording prompter and no hook; puts back what was there.
class PosApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cast gives null both for no application and for one of another class. A fatal
        // failure here makes the test framework skip the test body.
        ASSERT_NE(qobject_cast<PosApplication*>(QCoreApplication::instance()), nullptr);
        previousPrompter_ = PosApplication::setPrompter(&prompter);
        previousHook_ = PosApplication::setErrorHook({});
    }
    void TearDown() override
    {
        // This has to run before the fixture is destroyed, because the application still points at
        // its prompter member. Putting the hook back also drops a test's last lambda, whose
        // captured locals are gone by now.
        PosApplication::setPrompter(previousPrompter_);
        PosApplication::setErrorHook(previousHook_);
    }

    RecordingPrompter prompter;

private:
    Prompter* previousPrompter_ = nullptr;
    PosApplication::ErrorHook previousHook_;
};

TEST_F(PosApplicationTest, ErrorsFromEveryKindOfHandlerReachTheHook)
{
    // The lambdas capture nothing, so they convert to plain function pointers and fit in a static
    // table.
    static const struct {
        const char* route;
        void (*raise)();
        const char* text;
    } cases[] = {
        {"event sent directly",
         [] { sendThrowEvent([] { throw DbError(QStringLiteral("relation \"QTCards\" does not exist")); }); },
         "relation \"QTCards\" does not exist"},
        {"posted event",
         [] {
             Thrower thrower([] { throw DbError(QStringLiteral("posted")); });
             // postEvent() takes ownership, hence the heap event. It must be delivered while the
             // receiver lives: destroying a QObject discards its pending events, and no error
             // would be raised.
             QCoreApplication::postEvent(&thrower, new QEvent(kThrowEvent));
             QCoreApplication::sendPostedEvents(&thrower);
         },
         "posted"},
        {"timer slot in the event loop",
         [] {
             QEventLoop loop;
             QTimer::singleShot(0, [] { throw std::runtime_error("timer slot failed"); });
             // The loop has to survive the error from the first timer and keep running until this
             // one ends it; without it exec() would not return.
             QTimer::singleShot(50, &loop, &QEventLoop::quit);
             loop.exec();
         },
         "timer slot failed"},
        {"key handler",
         [] {
             ThrowingEdit edit;
             edit.show();
             QTest::keyClick(&edit, Qt::Key_A);
         },
         "key handler failed"},
        {"button's clicked slot",
         [] {
             QPushButton button;
             // The signal is emitted while the button handles the mouse release, so the exception
             // passes through the emission and the button's handler on its way to notify().
             QObject::connect(&button, &QPushButton::clicked, [] { throw DbError(QStringLiteral("clicked")); });
             button.show();
             QTest::mouseClick(&button, Qt::LeftButton);
         },
         "clicked"},
    };
    for (const auto& c : cases) {
        QStringList got;
        // A new hook for each pass, since the lambda refers to the list of that pass.
        PosApplication::setErrorHook([&](const QString& text) { got << text; });
        c.raise();
        // Comparing the whole list also checks that the hook ran exactly once. The prompter must
        // stay empty: an error the hook took is not displayed as well.
        EXPECT_EQ(got, QStringList{QString::fromUtf8(c.text)}) << c.route;
        EXPECT_TRUE(prompter.entries.isEmpty()) << c.route;
    }
}

TEST_F(PosApplicationTest, ErrorTextOfEachKindOfError)
{
    // The text comes from the DbError itself, from what() read as UTF-8, or, for a thrown value
    // such as 42 that carries no text, from a fixed wording.
    static const struct {
        const char* kind;
        void (*raise)();
        const char* text;
    } cases[] = {
        {"database error", [] { throw DbError(QStringLiteral("服务器连接已断开")); }, "服务器连接已断开"},
        {"standard exception", [] { throw std::runtime_error("网络 fault"); }, "网络 fault"},
        {"anything else", [] { throw 42; }, "Unknown error"},
    };
    for (const auto& c : cases) {
        QStringList got;
        PosApplication::setErrorHook([&](const QString& text) { got << text; });
        sendThrowEvent(c.raise);
        EXPECT_EQ(got, QStringList{QString::fromUtf8(c.text)}) << c.kind;
    }
}

TEST_F(PosApplicationTest, HookIsReplacedAndRestored)
{
    QStringList first, second;
    // The setter returns the hook it replaces. SetUp() left none, so the first call gives an empty
    // function and the second gives the first lambda.
    EXPECT_FALSE(PosApplication::setErrorHook([&](const QString& t) { first << t; }));
    PosApplication::ErrorHook previous = PosApplication::setErrorHook([&](const QString& t) { second << t; });
    ASSERT_TRUE(previous);

    sendThrowEvent([] { throw DbError(QStringLiteral("one")); });
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(second, QStringList{QStringLiteral("one")});

    // Hooks replace each other and do not stack: with the first one back, "two" reaches it alone
    // and the second list still holds just "one".
    EXPECT_TRUE(PosApplication::setErrorHook(previous));
    sendThrowEvent([] { throw DbError(QStringLiteral("two")); });
    EXPECT_EQ(first, QStringList{QStringLiteral("two")});
    EXPECT_EQ(second, QStringList{QStringLiteral("one")});

    // No hook: the standard display.
    PosApplication::setErrorHook({});
    sendThrowEvent([] { throw DbError(QStringLiteral("three")); });
    EXPECT_EQ(first, QStringList{QStringLiteral("two")});
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("three")});
}

TEST_F(PosApplicationTest, WithoutHookTheStandardDisplayShowsTheError)
{
    sendThrowEvent([] { throw DbError(QStringLiteral("could not connect to server")); });
    // Fatal on a wrong count, because the lines below read entry 0.
    ASSERT_EQ(prompter.entries.size(), 1);
    EXPECT_EQ(prompter.entries[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompter.entries[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("could not connect to server"));
    EXPECT_FALSE(prompter.entries[0].question);

    // Without a prompter of its own the application shows message boxes.
    PosApplication::setPrompter(nullptr);
    EXPECT_NE(dynamic_cast<MessageBoxPrompter*>(PosApplication::prompter()), nullptr);
}

TEST_F(PosApplicationTest, ErrorInsideTheHookGoesToTheStandardDisplay)
{
    // Both ways raise a second error while the hook is still running. It must not go to the hook
    // again: in the second case the hook would raise another error on each call and never come to
    // an end.
    static const struct {
        const char* how;
        void (*inHook)();
    } cases[] = {
        {"the hook throws", [] { throw DbError(QStringLiteral("inner")); }},
        {"a handler run by the hook throws",
         [] { sendThrowEvent([] { throw DbError(QStringLiteral("inner")); }); }},
    };
    for (const auto& c : cases) {
        prompter.clear();
        QStringList got;
        // Captured by reference, so the same installed hook can fail once and then work without
        // being set again.
        bool failing = true;
        PosApplication::setErrorHook([&](const QString& text) {
            got << text;
            if (failing) c.inHook();
        });

        sendThrowEvent([] { throw DbError(QStringLiteral("outer")); });
        EXPECT_EQ(got, QStringList{QStringLiteral("outer")}) << c.how;
        // "outer" was already handed to the hook, so the display shows "inner" alone. After
        // "later" the hook's list has two texts and the display still one.
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("inner")}) << c.how;

        // The hook is in force again once it has finished.
        failing = false;
        sendThrowEvent([] { throw DbError(QStringLiteral("later")); });
        EXPECT_EQ(got, (QStringList{QStringLiteral("outer"), QStringLiteral("later")})) << c.how;
        EXPECT_EQ(prompter.texts().size(), 1) << c.how;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application is constructed, because Qt chooses its platform plugin there. A
    // value already in the environment wins, so the tests can also be run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps a reference to argc and uses argv for as long as the application exists; both
    // outlive it here.
    PosApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
