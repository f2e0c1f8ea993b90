/*
 * Turns key codes and Qt key events into the texts that name them, and tells whether a given text
 * is one of these. An event enters at KeyEventText, which gets a PC key code from VirtualKeyCode
 * and lets ShortcutText join the modifier prefix to the name from KeyName. IsKeyText collects its
 * accepted texts by running the same ShortcutText, so a name changed in the tables changes both
 * sides together. The texts are compared exactly, so a key text stored under an old name would no
 * longer match.
 */
#include "settings/KeyNames.h"

#include <QSet>

namespace zarel {

namespace {

struct NamedRange {
    int first;
    const char* const* names; // one per code from `first` on
    int count;
};

// In this and the following tables the number in the name is the code of the first entry, and the
// position gives the rest: code 35 is kNavigation33[2], "End". An entry added or removed in the
// middle shifts all names after it.
const char* const kControl8[] = {"BackSpace", "TAB"};
const char* const kControl12[] = {"Clear", "Enter"};
const char* const kModifiers16[] = {"Shift", "Ctrl", "Alt", "Pause Break", "Caps Lock"};
const char* const kNavigation33[] = {"Page Up",   "Page Down",   "End",          "Home",         "Left Arrow",
                                     "Up Arrow",  "Right Arrow", "Down Arrow",   "Select",       "Print",
                                     "Execute",   "Print Screen", "Insert",      "Delete"};
const char* const kWindows91[] = {"Left Windows", "Right Windows", "Applications"};
// The empty entry holds the place of code 108, which has no name here; without it "-", "." and "/"
// would move down by one code.
const char* const kKeypad106[] = {"*", "+", "", "-", ".", "/"};
const char* const kLocks144[] = {"Num Lock", "Scroll Lock"};
const char* const kSides160[] = {"Left Shift", "Right Shift", "Left Ctrl", "Right Ctrl", "Left Alt", "Right Alt"};
const char* const kOem186[] = {";", "=", ",", "-", ".", "/", "`"};
// Runs parallel to kOem186, so one index serves both: code 188 is index 2, "," plain and "<"
// shifted.
const char* const kOem186Shifted[] = {":", "+", "<", "_", ">", "?", "~"};
const char* const kOem219[] = {"[", "\\", "]", "'"};
const char* const kOem219Shifted[] = {"{", "|", "}", "\""};
const char* const kSpecial246[] = {"Attn", "CrSel", "ExSel", "Erase EOF", "Play", "Zoom",
                                   "Reserved for future use", "PA1", "Clear"};
const char kDigitsShifted[] = ")!@#$%^&*(";

// N is deduced from the array itself, so an index past a table's end gives a null string instead
// of reading beyond it.
template <int N>
QString pick(const char* const (&names)[N], int index)
{
    return index >= 0 && index < N ? QString::fromLatin1(names[index]) : QString();
}

} // namespace

QString KeyName(int keyCode, bool shifted)
{
    const int k = keyCode;
    if (k == 8 || k == 9) return pick(kControl8, k - 8);
    if (k == 12 || k == 13) return pick(kControl12, k - 12);
    if (k >= 16 && k <= 20) return pick(kModifiers16, k - 16);
    if (k == 27) return QStringLiteral("Esc");
    if (k == 32) return QStringLiteral("Space");
    if (k >= 33 && k <= 46) return pick(kNavigation33, k - 33);
    // The shifted symbols follow the US layout, with ")" first because code 48 is the 0 key: code
    // 50 gives index 2, "@".
    if (k >= 48 && k <= 57) return shifted ? QString(QLatin1Char(kDigitsShifted[k - 48])) : QString::number(k - 48);
    if (k >= 65 && k <= 90) {
        // Codes 65 to 90 are the capital letters in ASCII, and adding 32 gives the small one: 65
        // is "A" shifted, 97 or "a" plain.
        const QChar letter(shifted ? k : k + 32);
        return QString(letter);
    }
    if (k >= 91 && k <= 93) return pick(kWindows91, k - 91);
    // Keypad digits ignore `shifted`, so Ctrl with keypad 2 reads "Ctrl+2" while Ctrl with the 2
    // of the top row reads "Ctrl+@".
    if (k >= 96 && k <= 105) return QString::number(k - 96);
    if (k >= 106 && k <= 111) return pick(kKeypad106, k - 106);
    if (k >= 112 && k <= 135) return QStringLiteral("F%1").arg(k - 111);
    if (k == 144 || k == 145) return pick(kLocks144, k - 144);
    if (k >= 160 && k <= 165) return pick(kSides160, k - 160);
    if (k >= 186 && k <= 192) return shifted ? pick(kOem186Shifted, k - 186) : pick(kOem186, k - 186);
    if (k >= 219 && k <= 222) return shifted ? pick(kOem219Shifted, k - 219) : pick(kOem219, k - 219);
    if (k == 229) return QStringLiteral("Process");
    if (k >= 246 && k <= 254) return pick(kSpecial246, k - 246);
    return QString();
}

QString ShortcutText(Qt::KeyboardModifiers modifiers, int keyCode)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (!shift && !ctrl && !alt) return KeyName(keyCode, false);

    // The prefix is always built in the order Ctrl, Alt, Shift, so one combination has one
    // spelling whichever modifier went down first.
    QString prefix;
    if (ctrl) prefix = QStringLiteral("Ctrl");
    if (alt) prefix += prefix.isEmpty() ? QStringLiteral("Alt") : QStringLiteral("+Alt");
    if (shift) prefix += prefix.isEmpty() ? QStringLiteral("Shift") : QStringLiteral("+Shift");
    // A held modifier's own key adds nothing to the text.
    if ((shift && keyCode == 16) || (ctrl && keyCode == 17) || (alt && keyCode == 18)) return prefix;
    // The shifted name is taken even when Shift is not held: Ctrl and the Z key give "Ctrl+Z",
    // never "Ctrl+z".
    return prefix + QLatin1Char('+') + KeyName(keyCode, true);
}

int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt reports the same key value for both rows of digits, and only the keypad flag separates
    // them: 5 is 48 + 5 = 53 on the top row and 96 + 5 = 101 on the keypad.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    // Has to come before the table below, which maps the same Qt keys to the main keyboard: there
    // "*" is 56, the 8 key, and "+" is 187. Other keypad keys, such as Enter, fall through to the
    // table.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    // Both symbols of a key lead to its one code, since Qt reports the symbol typed: ";" and ":"
    // are both 186. Key_Backtab is what Qt sends for Shift+Tab, hence code 9 like Tab.
    static const struct {
        int qt;
        int vk;
    } kCodes[] = {
        {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},      {Qt::Key_Clear, 12},
        {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},       {Qt::Key_Shift, 16},       {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},         {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},    {Qt::Key_Escape, 27},
        {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},      {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},
        {Qt::Key_Home, 36},        {Qt::Key_Left, 37},        {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
        {Qt::Key_Down, 40},        {Qt::Key_Select, 41},      {Qt::Key_Printer, 42},     {Qt::Key_Execute, 43},
        {Qt::Key_Print, 44},       {Qt::Key_SysReq, 44},      {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},
        {Qt::Key_ParenRight, 48},  {Qt::Key_Exclam, 49},      {Qt::Key_At, 50},          {Qt::Key_NumberSign, 51},
        {Qt::Key_Dollar, 52},      {Qt::Key_Percent, 53},     {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55},
        {Qt::Key_Asterisk, 56},    {Qt::Key_ParenLeft, 57},   {Qt::Key_Super_L, 91},     {Qt::Key_Meta, 91},
        {Qt::Key_Super_R, 92},     {Qt::Key_Menu, 93},        {Qt::Key_NumLock, 144},    {Qt::Key_ScrollLock, 145},
        {Qt::Key_Semicolon, 186},  {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},      {Qt::Key_Plus, 187},
        {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},       {Qt::Key_Minus, 189},      {Qt::Key_Underscore, 189},
        {Qt::Key_Period, 190},     {Qt::Key_Greater, 190},    {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192},  {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
        {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},        {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
        {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
    };
    for (const auto& c : kCodes)
        if (c.qt == qtKey) return c.vk;
    return 0;
}

QString KeyEventText(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const int code = VirtualKeyCode(qtKey, modifiers);
    // A modifier key counts as held while it is pressed, however the event
    // reports it.
    if (code == 16) modifiers |= Qt::ShiftModifier;
    // Keeps the prefix order when a modifier is itself the key pressed: Ctrl pressed while Alt is
    // held, with Ctrl not yet reported, would otherwise read "Alt+Ctrl" instead of "Ctrl+Alt".
    if (code == 17) modifiers |= Qt::ControlModifier;
    if (code == 18) modifiers |= Qt::AltModifier;
    // Trimmed just as the texts in IsKeyText and the keys stored by FuncKeyTable::record are, so
    // all three can be compared directly.
    return ShortcutText(modifiers, code).trimmed();
}

bool IsKeyText(const QString& text)
{
    // Built once, on the first call, and kept for the life of the program; later calls are a
    // single lookup.
    static const QSet<QString> texts = [] {
        QSet<QString> all;
        const Qt::KeyboardModifiers none;
        // The three low bits of mods stand for Shift, Ctrl and Alt, so 0 to 7 covers each
        // combination: 6 is Ctrl and Alt, giving texts such as "Ctrl+Alt+Y".
        for (int mods = 0; mods < 8; ++mods) {
            Qt::KeyboardModifiers m = none;
            if (mods & 1) m |= Qt::ShiftModifier;
            if (mods & 2) m |= Qt::ControlModifier;
            if (mods & 4) m |= Qt::AltModifier;
            // Starts at 1 because VirtualKeyCode uses 0 for a key without a code.
            for (int code = 1; code < 256; ++code) {
                const QString t = ShortcutText(m, code).trimmed();
                // An unnamed code without modifiers yields an empty text; leaving it out makes
                // IsKeyText false for an empty string.
                if (!t.isEmpty()) all.insert(t);
            }
        }
        return all;
    }();
    // Case and blanks count: "a" and "Shift+A" are found, while "A", "Ctrl+a" and " F5" are not,
    // so callers have to trim first.
    return texts.contains(text);
}

} // namespace zarel
