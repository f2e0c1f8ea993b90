/*
 * Moves the second screen's values between one settings section and a DualScreenSettings object.
 * Load fills the object key by key and leaves at the first number it cannot parse, so its order
 * decides which fields are new after a failure. Save writes numbers in decimal and flags as "1" or
 * "0", the forms Load understands.
 */
#include "devices/DualScreenSettings.h"

#include "settings/Settings.h"

namespace zarel {

namespace {

const QString kSection = QStringLiteral("doublescreen");

// Reads the numeric key `key`; false (with the reason in `error`) when it is
// not a whole number.
bool readInt(const QString& path, const char* key, int& into, QString& error)
{
    // Kept untrimmed so that the message quotes the stored text; only the parsing ignores blanks,
    // so " 28 " reads as 28.
    const QString text = ReadSetting(path, kSection, QLatin1String(key));
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // An empty text fails here just as "28.5" or a number too large for int does, and `into` is
    // left untouched.
    if (!ok) {
        error = QStringLiteral("The setting %1 of [doublescreen] is not a whole number: \"%2\". The customer "
                               "screen keeps its own values from there on; press \"Save\" to store them.")
                    .arg(QLatin1String(key), text);
        return false;
    }
    into = value;
    return true;
}

} // namespace

// The object must come in with usable values. With a bad AccMainFontSize, for example, AccMain and
// its face and colour are already replaced, while that size, MainFont, ShowType, the flags and the
// paths stay as they were.
QString DualScreenSettings::Load(const QString& path, DualScreenSettings& s)
{
    auto text = [&](const char* key) { return ReadSetting(path, kSection, QLatin1String(key)); };
    QString error;
    // Texts have no failure path: whatever is read replaces the former value, even an empty text.
    s.TopMain = text("TopMain");
    s.TopMainFont.name = text("TopMainFontName");
    if (!readInt(path, "TopMainFontColor", s.TopMainFont.color, error)) return error;
    if (!readInt(path, "TopMainFontSize", s.TopMainFont.size, error)) return error;
    s.AccMain = text("AccMain");
    s.AccMainFont.name = text("AccMainFontName");
    if (!readInt(path, "AccMainFontColor", s.AccMainFont.color, error)) return error;
    if (!readInt(path, "AccMainFontSize", s.AccMainFont.size, error)) return error;
    s.MainFont.name = text("MainFontName");
    if (!readInt(path, "MainFontColor", s.MainFont.color, error)) return error;
    if (!readInt(path, "MainFontSize", s.MainFont.size, error)) return error;
    if (!readInt(path, "ShowType", s.ShowType, error)) return error;
    // Only the exact text "1" switches a flag on; "Y", "true" or " 1" switch it off.
    s.ShowTopPic = text("ShowTopPic") == QLatin1String("1");
    s.ShowMainPic = text("ShowMainPic") == QLatin1String("1");
    s.TopScroll = text("TopScroll") == QLatin1String("1");
    s.TopPictruepath = text("TopPictruepath");
    s.MainPictruepath = text("MainPictruepath");
    s.Moviepath = text("Moviepath");
    return QString();
}

// Each key is a separate write, so when one throws, the keys before it have already been written.
void DualScreenSettings::Save(const QString& path) const
{
    auto write = [&](const char* key, const QString& value) { WriteSetting(path, kSection, QLatin1String(key), value); };
    auto flag = [](bool on) { return QString::fromLatin1(on ? "1" : "0"); };
    write("TopMain", TopMain);
    write("TopMainFontName", TopMainFont.name);
    // Decimal is required, as Load parses in base 10: the default blue 0xFF0000 is stored as
    // "16711680".
    write("TopMainFontColor", QString::number(TopMainFont.color));
    write("TopMainFontSize", QString::number(TopMainFont.size));
    write("AccMain", AccMain);
    write("AccMainFontName", AccMainFont.name);
    write("AccMainFontColor", QString::number(AccMainFont.color));
    write("AccMainFontSize", QString::number(AccMainFont.size));
    write("MainFontName", MainFont.name);
    write("MainFontColor", QString::number(MainFont.color));
    write("MainFontSize", QString::number(MainFont.size));
    write("ShowType", QString::number(ShowType));
    write("ShowTopPic", flag(ShowTopPic));
    write("ShowMainPic", flag(ShowMainPic));
    write("TopScroll", flag(TopScroll));
}

} // namespace zarel
