// Text to the bytes of the printer's code page.
#include "devices/TextCodec.h"

#include "app/PosError.h"
#include "app/SettingsValueError.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zarel;

// Checks the conversion of Unicode text to printer bytes, first with a GBK codec made directly,
// then with codecs that TextCodec::fromSettings makes from the CodePage setting. Characters the
// code page lacks become question marks, while an unknown page name throws.
TEST(TextCodecTest, GbkBytesAndQuestionMarksForWhatItLacks)
{
    const TextCodec gbk("GBK");
    // The emoji takes two UTF-16 units in a QString and still has to give a single question mark;
    // the two Thai letters give two.
    static const struct {
        const char* utf8;
        QByteArray bytes;
    } cases[] = {
        {"Cash:120", "Cash:120"},
        {"\xEF\xBC\x9A", QByteArray::fromHex("A3BA")},           // full-width colon
        {"\xE5\xBC\xA0\xE4\xB8\x89", QByteArray::fromHex("D5C5C8FD")}, // 张三
        {"a\xF0\x9F\x98\x80" "b", "a?b"},                         // emoji: not in GBK
        {"\xE0\xB8\x81\xE0\xB8\x82", "??"},                       // Thai letters
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk.encode(QString::fromUtf8(c.utf8)).toHex().toStdString(), c.bytes.toHex().toStdString())
            << c.utf8;
}

TEST(TextCodecTest, CodePageComesFromTheSettings)
{
    zarel::test::ProgramDir dir;
    const QString text = QString::fromUtf8("\xEF\xBC\x9A");
    WriteSetting(dir.settingsPath(), "HardWareSet", "CodePage", "");
    EXPECT_EQ(TextCodec::fromSettings(dir.settingsPath()).encode(text), QByteArray::fromHex("A3BA"));
    WriteSetting(dir.settingsPath(), "HardWareSet", "CodePage", "UTF-8");
    EXPECT_EQ(TextCodec::fromSettings(dir.settingsPath()).encode(text), QByteArray::fromHex("EFBC9A"));
    WriteSetting(dir.settingsPath(), "HardWareSet", "CodePage", "CP1252");
    EXPECT_EQ(TextCodec::fromSettings(dir.settingsPath()).encode(text), QByteArray("?"));
}

// A code page iconv does not know is an error of the till's own, naming the
// setting and its value, so that a device step and the settings screen's
// tests catch it as any other.
TEST(TextCodecTest, AnUnknownCodePageIsASettingsError)
{
    zarel::test::ProgramDir dir;
    WriteSetting(dir.settingsPath(), "HardWareSet", "CodePage", " NO-SUCH-PAGE ");
    try {
        TextCodec::fromSettings(dir.settingsPath());
        ADD_FAILURE() << "no error";
    } catch (const SettingsValueError& e) {
        EXPECT_EQ(e.text().toStdString(),
                  "The setting HardWareSet.CodePage has the value \"NO-SUCH-PAGE\", which is not a known code page.");
    }
    try {
        TextCodec codec("NO-SUCH-PAGE");
        ADD_FAILURE() << "no error";
    } catch (const PosError& e) {
        EXPECT_EQ(e.text().toStdString(), "The code page \"NO-SUCH-PAGE\" is not known");
    }
}
