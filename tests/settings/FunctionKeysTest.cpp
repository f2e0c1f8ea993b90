// Key texts of the key recorder, the key table held in memory and saved in
// one batch, and which sale screen command a key runs.
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "sales/SaleKeyMap.h"
#include "settings/FuncKeyTable.h"
#include "settings/KeyNames.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::ProgramDir;

namespace {

// Follows a key from the press to the command it runs: key and modifiers become a text, the text
// is stored as a command's chosen key, and the sale screen's map finds the command again. The key
// name tests need no data; the others work on FuncKeySet in the local file. FuncKeyTable holds its
// rows in memory between load() and save(), and SaleKeyMap keeps what it last loaded, so a change
// made by SQL is seen only after another load(). An empty NewKeyString means that the command
// keeps its default key.
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

TEST(KeyNamesTest, ShortcutTextOfKeysAsPressed)
{
    // Modifiers are written in the order Ctrl, Alt, Shift, whatever the order in the mask. A
    // modifier key pressed itself is not named twice: Control with Ctrl held gives "Ctrl". The
    // keypad flag does not count as a modifier, so a keypad 5 is plain "5", and a keypad plus with
    // Ctrl gives "Ctrl++".
    static const struct {
        int qtKey;
        Qt::KeyboardModifiers mods;
        const char* text;
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "F5"},
        {Qt::Key_Z, kCtrl | kAlt, "Ctrl+Alt+Z"},
        {Qt::Key_Control, kCtrl, "Ctrl"},
        {Qt::Key_Control, Qt::NoModifier, "Ctrl"}, // a modifier key counts as held
        {Qt::Key_At, kShift, "Shift+@"},           // Shift with the digit 2
        {Qt::Key_1, kCtrl, "Ctrl+!"},              // any modifier takes the shifted name
        {Qt::Key_A, kCtrl, "Ctrl+A"},
        {Qt::Key_A, Qt::NoModifier, "a"},
        {Qt::Key_A, kShift, "Shift+A"},
        {Qt::Key_Shift, kShift | kAlt, "Alt+Shift"},
        {Qt::Key_Delete, kCtrl, "Ctrl+Delete"},
        {Qt::Key_Y, kCtrl | kAlt | kShift, "Ctrl+Alt+Shift+Y"},
        {Qt::Key_Up, Qt::NoModifier, "Up Arrow"},
        {Qt::Key_Escape, Qt::NoModifier, "Esc"},
        {Qt::Key_Colon, kShift, "Shift+:"},
        {Qt::Key_Semicolon, Qt::NoModifier, ";"},
        {Qt::Key_Bar, kShift, "Shift+|"},
        {Qt::Key_5, Qt::KeypadModifier, "5"},
        {Qt::Key_Plus, Qt::KeypadModifier | kCtrl, "Ctrl++"},
        {Qt::Key_F24, Qt::NoModifier, "F24"},
        {Qt::Key_VolumeUp, Qt::NoModifier, ""}, // a key without a name
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(KeyEventText(c.qtKey, c.mods)), c.text) << "key " << c.qtKey << " mods " << int(c.mods);
}

// The second argument chooses the form with Shift: 50 with true gives "@", 57 with false gives
// "9". Codes without a name give an empty text, which differs from a code whose name only says
// that it is reserved.
TEST(KeyNamesTest, NamesOfCodesInBothForms)
{
    EXPECT_EQ(s(KeyName(50, true)), "@");
    EXPECT_EQ(s(KeyName(48, true)), ")");
    EXPECT_EQ(s(KeyName(57, false)), "9");
    EXPECT_EQ(s(KeyName(222, true)), "\"");
    EXPECT_EQ(s(KeyName(220, false)), "\\");
    EXPECT_EQ(s(KeyName(108, false)), "");
    EXPECT_EQ(s(KeyName(252, false)), "Reserved for future use");
    EXPECT_EQ(s(KeyName(254, false)), "Clear");
    EXPECT_EQ(s(KeyName(7, false)), "");
}

// stored() reads the database and rowOf() searches the rows in memory, so a test can tell a key
// that was only chosen from one that was saved.
class KeyTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath())); }

    // Goes past FuncKeyTable with its own query, so it shows what is really in the file. A null
    // key reads as "".
    QString stored(const char* funName)
    {
        return test::scalar(dm.conClient(), QStringLiteral("Select NewKeyString From FuncKeySet Where FunName=:F"),
                            {{QStringLiteral("F"), QString::fromLatin1(funName)}})
            .toString();
    }
    // Searches by name, so the tests do not depend on the order of the rows. It gives -1 for an
    // unknown command, which must not be used as an index.
    int rowOf(const FuncKeyTable& t, const char* funName)
    {
        for (int i = 0; i < t.rows().size(); ++i)
            if (t.rows().at(i).FunName == QLatin1String(funName)) return i;
        return -1;
    }

    // Declared before dm, which is built from its session and prompter; members are constructed in
    // the order they are declared.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(KeyTableTest, EveryCommandHasItsDefaultRow)
{
    FuncKeyTable t;
    t.load(dm.conClient());
    // Equal counts, together with each default being found below, leave no room for a row that
    // belongs to no command.
    ASSERT_EQ(t.rows().size(), SaleCommandDefaults().size());
    for (const SaleCommandKey& c : SaleCommandDefaults()) {
        // The temporary byte array lives until the end of this statement, so the pointer is good
        // for the call but must not be kept.
        const int row = rowOf(t, c.FunName.toLatin1().constData());
        ASSERT_GE(row, 0) << s(c.FunName);
        EXPECT_EQ(t.rows().at(row).KeyString, c.defaultKey) << s(c.FunName);
        EXPECT_TRUE(t.rows().at(row).NewKeyString.isEmpty());
    }
}

TEST_F(KeyTableTest, KeysReachTheTableOnlyWhenSaved)
{
    FuncKeyTable t;
    t.load(dm.conClient());
    // The blanks around the text are dropped when it is recorded, so what is compared and saved
    // later is "Ctrl+Alt+D".
    t.record(rowOf(t, "DualScreen"), QStringLiteral(" Ctrl+Alt+D "));
    EXPECT_EQ(s(t.rows().at(rowOf(t, "DualScreen")).NewKeyString), "Ctrl+Alt+D");
    EXPECT_EQ(s(stored("DualScreen")), "");

    ASSERT_TRUE(t.save(dm.conClient(), dir.prompter));
    EXPECT_EQ(s(stored("DualScreen")), "Ctrl+Alt+D");
    EXPECT_EQ(s(dir.prompter.texts().join('|')), "保存成功！");

    // Restoring is in memory until saved; then every chosen key is gone.
    t.restoreDefaults();
    // The saved key is still in the file here, because restoreDefaults() clears only the rows in
    // memory; the second save removes it.
    EXPECT_EQ(s(stored("DualScreen")), "Ctrl+Alt+D");
    ASSERT_TRUE(t.save(dm.conClient(), dir.prompter));
    EXPECT_EQ(s(stored("DualScreen")), "");
}

TEST_F(KeyTableTest, FailedSaveWritesNothingAndSaysSo)
{
    FuncKeyTable t;
    t.load(dm.conClient());
    // Two rows are changed and only one of them will be refused. Help could be written by itself,
    // so its empty stored key afterwards shows that the batch failed as a whole.
    t.record(rowOf(t, "Help"), QStringLiteral("F9"));
    t.record(rowOf(t, "Present"), QStringLiteral("F1"));
    // A second row that cannot be written: the table refuses changes to it.
    dm.conClient().exec(QStringLiteral("Create Trigger NoPresent Before Update On FuncKeySet "
                                       "When old.FunName='Present' Begin Select Raise(Abort,'locked'); End"));
    // The database error does not come out as an exception: the caller learns of it from the false
    // result and the cashier from the message.
    EXPECT_FALSE(t.save(dm.conClient(), dir.prompter));
    EXPECT_EQ(s(dir.prompter.texts().join('|')), "保存失败！");
    EXPECT_EQ(s(stored("Help")), "") << "one batch: nothing is written";
}

// Keys pressed on a row: the keys that move are not recorded, a key another
// command has is refused with a hint naming it (and the modifier keys pressed
// on the way are undone), any other key is recorded.
TEST_F(KeyTableTest, PressedKeysMoveAreRecordedOrAreRefusedAsAnotherCommandsKey)
{
    // Done before load(), which reads the rows. MemberCard now has a chosen key, so its default F4
    // becomes free; TakeCash loses its row but still holds its built-in Ctrl+Q, and the hint can
    // name it only by its command name.
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Ctrl+M' Where FunName='MemberCard'"));
    dm.conClient().exec(QStringLiteral("Delete From FuncKeySet Where FunName='TakeCash'"));
    FuncKeyTable t;
    t.load(dm.conClient());
    using Press = FuncKeyTable::Press;
    // The cases are one sequence of presses on the same table, so their order counts. Help may
    // take F4 only because Present has moved on to F9, and Present is then refused F4 although
    // Help's choice is not saved yet.
    static const struct {
        const char* row;
        int qtKey;
        Qt::KeyboardModifiers mods;
        Press result;
        // After a refusal this is the key from before the modifiers were pressed: F4, then "Ctrl",
        // then Ctrl+J refused, and F4 again. Without a refusal the text grows with the keys held:
        // "Ctrl", "Ctrl+Alt", "Ctrl+Alt+P".
        const char* keyAfter; // the row's chosen key afterwards
        const char* hint;     // "" for none
    } cases[] = {
        {"Present", Qt::Key_Down, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Up, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Left, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Right, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Tab, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Backtab, Qt::ShiftModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Return, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Enter, Qt::KeypadModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Escape, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_PageDown, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_PageUp, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Home, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_End, Qt::NoModifier, Press::Moves, "", ""},
        {"Present", Qt::Key_Down, kShift, Press::Moves, "", ""},
        {"Present", Qt::Key_VolumeUp, Qt::NoModifier, Press::Moves, "", ""}, // no name
        // Another command's default key, its chosen key, a command without a row.
        {"Present", Qt::Key_F10, Qt::NoModifier, Press::Refused, "", "F10 is already the key of [Halt (hold) the bill]!"},
        {"Present", Qt::Key_M, kCtrl, Press::Refused, "", "Ctrl+M is already the key of [Put a member card on the bill]!"},
        {"Present", Qt::Key_Q, kCtrl, Press::Refused, "", "Ctrl+Q is already the key of [TakeCash]!"},
        // The default key left by a command that chose another is free.
        {"Present", Qt::Key_F4, Qt::NoModifier, Press::Recorded, "F4", ""},
        // Ctrl, then Ctrl+J: refused, and the row is back to what it held.
        {"Present", Qt::Key_Control, kCtrl, Press::Recorded, "Ctrl", ""},
        {"Present", Qt::Key_J, kCtrl, Press::Refused, "F4", "Ctrl+J is already the key of [Define the function keys]!"},
        {"Present", Qt::Key_Control, kCtrl, Press::Recorded, "Ctrl", ""},
        {"Present", Qt::Key_Alt, kCtrl | kAlt, Press::Recorded, "Ctrl+Alt", ""},
        {"Present", Qt::Key_P, kCtrl | kAlt, Press::Recorded, "Ctrl+Alt+P", ""},
        // A key of its own row is its to take; a key just chosen is held.
        {"Present", Qt::Key_F9, Qt::NoModifier, Press::Recorded, "F9", ""},
        {"Help", Qt::Key_F4, Qt::NoModifier, Press::Recorded, "F4", ""},
        {"Present", Qt::Key_F4, Qt::NoModifier, Press::Refused, "F9", "F4 is already the key of [Open the help file]!"},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.row) + " key " + std::to_string(c.qtKey) + " mods " + std::to_string(int(c.mods));
        // Emptied for each press, so that the hint of a refused key is not counted against the
        // next one.
        dir.prompter.clear();
        const int row = rowOf(t, c.row);
        ASSERT_GE(row, 0) << ctx;
        EXPECT_EQ(t.press(row, c.qtKey, c.mods, dir.prompter), c.result) << ctx;
        EXPECT_EQ(s(t.rows().at(row).NewKeyString), c.keyAfter) << ctx;
        EXPECT_EQ(s(dir.prompter.texts().join('|')), c.hint) << ctx;
    }
    // The save writes only what each row holds at the end; the keys passed through on the way,
    // such as "Ctrl" or "Ctrl+Alt+P", never reach the file.
    ASSERT_TRUE(t.save(dm.conClient(), dir.prompter));
    EXPECT_EQ(s(stored("Present")), "F9");
    EXPECT_EQ(s(stored("Help")), "F4");
}

// The command labels: their given text while their commands keep the
// default keys, the keys they have now in the brackets otherwise.
TEST_F(KeyTableTest, LabelsShowTheKeysTheCommandsHaveNow)
{
    // The commands stand in the order of the keys in the brackets, which are parted by '/'. With
    // "EditPrice PriceEntry" only the second has a new key, so "Right Arrow/F7" becomes "Right
    // Arrow/Ctrl+P". Text and blanks outside the brackets stay as they are.
    static const struct {
        const char* text;
        const char* commands;
        // The same as the given text in each case, down to spellings such as "Ctr+N": a label is
        // not rewritten from the key table while its commands keep their defaults.
        const char* withDefaults;
        const char* withChosen; // PriceEntry Ctrl+P, EditMemo Ctrl+M, HaltBill Ctrl+H
    } cases[] = {
        {"Halt bill          [F10]", "HaltBill", "Halt bill          [F10]", "Halt bill          [Ctrl+H]"},
        {"Price       [Right Arrow/F7]", "EditPrice PriceEntry", "Price       [Right Arrow/F7]",
         "Price       [Right Arrow/Ctrl+P]"},
        {"[F7]", "PriceEntry", "[F7]", "[Ctrl+P]"},
        {"Memo    [Ctr+N] ", "EditMemo", "Memo    [Ctr+N] ", "Memo    [Ctrl+M] "},
        {"Switch Work Mode [Ctril+Alt+Z ]", "SwitchWorkMode", "Switch Work Mode [Ctril+Alt+Z ]",
         "Switch Work Mode [Ctril+Alt+Z ]"},
    };
    SaleKeyMap keys;
    keys.load(dm.conClient());
    for (const auto& c : cases)
        EXPECT_EQ(s(keys.labelText(QString::fromUtf8(c.text), QString::fromLatin1(c.commands).split(' '))),
                  c.withDefaults);
    // SwitchWorkMode is left alone on purpose of the check: its label must come through the second
    // round unchanged while the others take their new keys.
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Ctrl+P' Where FunName='PriceEntry'"));
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Ctrl+M' Where FunName='EditMemo'"));
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Ctrl+H' Where FunName='HaltBill'"));
    // The map was loaded before the updates, so without this second load the labels would still
    // show the default keys.
    keys.load(dm.conClient());
    for (const auto& c : cases)
        EXPECT_EQ(s(keys.labelText(QString::fromUtf8(c.text), QString::fromLatin1(c.commands).split(' '))),
                  c.withChosen);
}

TEST_F(KeyTableTest, SaleKeyMapTakesChosenKeysOverDefaults)
{
    // Not loaded yet: the first checks are answered from the built-in defaults alone.
    SaleKeyMap keys;
    EXPECT_EQ(s(keys.commandOf(Qt::Key_D, kCtrl)), "DualScreen");
    EXPECT_EQ(s(keys.commandOf(Qt::Key_F5, kShift)), "GoodsEntry") << "function keys with any modifier";
    EXPECT_EQ(s(keys.commandOf(Qt::Key_Up, kCtrl)), "EditQuantity");
    EXPECT_EQ(s(keys.commandOf(Qt::Key_D, kCtrl | kShift)), "") << "Ctrl+ keys with exactly Ctrl";
    EXPECT_EQ(s(keys.commandOf(Qt::Key_A, Qt::NoModifier)), "");

    // Shift+F5 is chosen because a bare F5 matches with any modifier: the same press that gave
    // GoodsEntry above has to give Present once it has a key of its own.
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Shift+F5' Where FunName='Present'"));
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='F9' Where FunName='Help'"));
    dm.conClient().exec(QStringLiteral("Delete From FuncKeySet Where FunName='TakeCash'"));
    keys.load(dm.conClient());
    EXPECT_EQ(s(keys.commandOf(Qt::Key_F5, kShift)), "Present") << "a key of its own before the bare F5";
    // The exact match takes only the press with Shift away from GoodsEntry; F5 by itself still
    // runs it.
    EXPECT_EQ(s(keys.commandOf(Qt::Key_F5, Qt::NoModifier)), "GoodsEntry");
    EXPECT_EQ(s(keys.commandOf(Qt::Key_F9, Qt::NoModifier)), "Help");
    EXPECT_EQ(s(keys.commandOf(Qt::Key_F1, Qt::NoModifier)), "") << "the default key left by its command";
    EXPECT_EQ(s(keys.commandOf(Qt::Key_Q, kCtrl)), "TakeCash") << "no row: the built-in default";
}

} // namespace
