// The settings file over real files: reading, atomic writing, the scrambled
// and the sealed administrator password, and the shipped QTSet.ini.
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarel;

namespace {

// The 65 characters that scrambling exchanges among themselves: 26 capitals, 26 small letters, 10
// digits and three signs. The tests use this text to decide which characters of a password must
// change when stored.
const QString kPlain = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#");

// A file that cannot be opened gives a marker text instead of empty bytes, so it never compares
// equal to a file that is really empty, such as the empty key file that one test writes and checks
// again.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncates and refills the file under the name, so an existing file keeps its permissions and its
// other links. A failed ASSERT in a void helper leaves only the helper: it marks the test as
// failed, but the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Permission checks do not bind root, so when the tests run as root the steps
// that must meet them run as the unprivileged user "nobody" (uid 65534).
constexpr uid_t kNobody = 65534;
// Asks for the effective user, so the answer turns to false while an AsOrdinaryUser has switched
// away from root.
bool runningAsRoot() { return geteuid() == 0; }

// While alive, file access is checked as an ordinary user.
class AsOrdinaryUser {
public:
    // Only the effective user changes. The real user stays root, which is what lets the destructor
    // switch back. When the tests do not run as root nothing is switched and active_ stays false.
    AsOrdinaryUser()
    {
        if (runningAsRoot()) active_ = seteuid(kNobody) == 0;
    }
    // Runs also when the guarded code throws or an ASSERT returns early, so later tests do not go
    // on as the other user. Root is taken back only if this object gave it up.
    ~AsOrdinaryUser()
    {
        if (active_) (void)seteuid(0);
    }
    // A copy would restore root a second time, perhaps while another guard is still meant to hold.
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    // After a successful switch runningAsRoot() is false, so this is true. If seteuid failed, the
    // process is still root and active_ is false, so this is false and the test must stop, since
    // permission checks would then prove nothing.
    bool ok() const { return !runningAsRoot() || active_; }

private:
    bool active_ = false;
};

// Makes `path` belong to the ordinary user of AsOrdinaryUser.
void giveToOrdinaryUser(const QString& path)
{
    // A file made by root would be judged by its mode bits for others. With mode 0200 the ordinary
    // user could then not even write it, and the case of a file that can be written but not read
    // would not be tested. Without root the file already belongs to the right user.
    if (runningAsRoot()) {
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }
}

// Each test gets a folder of its own, removed with its contents when the fixture is destroyed, so
// no settings, key or kept state on disk passes from one test to the next.
class SettingsTest : public ::testing::Test {
protected:
    // Under /tmp when root, so that "nobody" can reach it.
    SettingsTest()
        : dir_((runningAsRoot() ? QStringLiteral("/tmp") : QDir::tempPath()) + QStringLiteral("/zarel-settings-XXXXXX"))
    {
    }
    // QTemporaryDir makes its folder for the owner only. Opening it to all lets the ordinary user
    // reach the files and create new ones beside them, so a write that fails there fails because
    // of the file and not because of this folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    }
    // Only joins the names and creates nothing, so a name such as nowhere/QTSet.ini can point into
    // a folder that does not exist.
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir_;
};

TEST_F(SettingsTest, SectionAndKeyNamesMatchWithoutCase)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    writeBytes(p, "[SysSet]\nOverFlag=0\nShopNo=S01\n[HardWareSet]\nHavePrinter=Y\n");
    // The last row asks for a key that exists, but in another section: HavePrinter stands under
    // HardWareSet, so looking it up in SysSet must give empty text and not Y.
    static const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SysSet", "OverFlag", "0"},        {"sysset", "overflag", "0"},         {"SYSSET", "OVERFLAG", "0"},
        {"sYsSeT", "shopno", "S01"},        {"hardwareset", "HAVEPRINTER", "Y"}, {"SysSet", "HavePrinter", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSetting(p, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.section << "." << c.key;

    // A write under other case replaces the value of the one key.
    WriteSetting(p, QStringLiteral("sysset"), QStringLiteral("overflag"), QStringLiteral("1"));
    EXPECT_EQ(ReadSetting(p, QStringLiteral("SysSet"), QStringLiteral("OverFlag")), QStringLiteral("1"));
    // Lowering the whole text finds the key in any spelling. Had the write added a line overflag=1
    // next to OverFlag=0, the count would be 2, even though a read might still return the new
    // value.
    EXPECT_EQ(readBytes(p).toLower().count("overflag"), 1) << readBytes(p).toStdString();
    // The header must keep the spelling it has in the file, not take over the sysset of the
    // caller.
    EXPECT_EQ(readBytes(p).count("[SysSet]"), 1) << readBytes(p).toStdString();
}

TEST_F(SettingsTest, EmptyMissingKeyMissingSectionAndMissingFileAllReadEmpty)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    writeBytes(p, "[ConnectSet]\nServerName=\nDBAName=sa\n");
    // A caller gets the same empty text in all four missing or empty cases and cannot tell them
    // apart by the result. The first row shows that the reader does find values in this file, so
    // the empty answers below mean something.
    static const struct {
        const char* file;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"QTSet.ini", "ConnectSet", "DBAName", "sa"},  // control: a present value
        {"QTSet.ini", "ConnectSet", "ServerName", ""}, // present, empty
        {"QTSet.ini", "ConnectSet", "DBAPSW", ""},     // key missing
        {"QTSet.ini", "SysSet", "ShopNo", ""},         // section missing
        {"None.ini", "ConnectSet", "DBAName", ""},     // file missing
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSetting(file(QString::fromUtf8(c.file)), QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.expected))
            << c.file << " " << c.section << "." << c.key;
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("None.ini")))) << "reading must not create the file";
}

// The parse of the file is kept, yet every change on disk is read at the
// next call, whoever makes it: a rewrite in place of the same size with the
// modification time put back, a file put in place under the name, a grown
// file, a removed and a recreated one; also when the file had not changed
// for a while before it was read (its stamp is then trusted without reading
// the file).
TEST_F(SettingsTest, EveryChangeOnDiskIsReadAtTheNextCall)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    const QByteArray name = QFile::encodeName(p);
    // Rewrites the bytes in place and puts the modification time back.
    const auto rewriteInPlace = [&](const QByteArray& bytes) {
        // The times must be taken before the file is opened and written, as the write moves the
        // modification time.
        struct stat before {};
        ASSERT_EQ(stat(name.constData(), &before), 0);
        // ReadWrite without Truncate keeps the same file and its length, so the new bytes must be
        // as long as the old ones or an old tail would remain. Both texts used here have 27 bytes:
        // 14 for the section line and 13 for HaveScreen=Y or HaveScreen=N with its line end.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
        // Closing flushes the buffered bytes. If that happened after utimensat, the late write
        // would move the modification time again and the case would no longer test what it says.
        f.close();
        // Nanoseconds are put back too, so neither size nor modification time shows the change.
        // The change time of the file cannot be set this way and still moves on.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    };
    // The rename puts a different file under the name in one step; the old one is never opened or
    // altered. With 27 bytes again, the size does not give the change away.
    const auto replaceWith = [&](const QByteArray& bytes) {
        const QString other = file(QStringLiteral("other.ini"));
        writeBytes(other, bytes);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), name.constData()), 0);
    };
    const auto have = [&] { return ReadSetting(p, QStringLiteral("HardWareSet"), QStringLiteral("HaveScreen")); };

    // Both rounds use the same path, so the second also starts with a parse kept from the first,
    // whose last value was N, and must see the Y written at its start.
    for (const bool settled : {false, true}) {
        const std::string how = settled ? "unchanged for 2.5 s before" : "just written";
        writeBytes(p, "[HardWareSet]\nHaveScreen=Y\n");
        // The wait lets the file's stamp grow old before the first read, so the same changes are
        // tried once against a fresh stamp and once against a settled one.
        if (settled) QThread::msleep(2500);
        EXPECT_EQ(have().toStdString(), "Y") << how;
        // The second read of an unchanged file can be answered from the kept parse; the rewrite
        // below must then get past exactly that parse.
        EXPECT_EQ(have().toStdString(), "Y") << how;

        rewriteInPlace("[HardWareSet]\nHaveScreen=N\n");
        EXPECT_EQ(have().toStdString(), "N") << how << ": rewritten in place, same size and time";
        EXPECT_EQ(have().toStdString(), "N") << how;

        replaceWith("[HardWareSet]\nHaveScreen=Y\n");
        EXPECT_EQ(have().toStdString(), "Y") << how << ": another file under the name";

        writeBytes(p, "[HardWareSet]\nHaveScreen=N\nScreenPort=Com2\n");
        EXPECT_EQ(have().toStdString(), "N") << how << ": grown";

        // The kept parse must not outlive its file: after the removal the answer is empty text,
        // not the last value N.
        ASSERT_TRUE(QFile::remove(p));
        EXPECT_EQ(have().toStdString(), "") << how << ": removed";
        writeBytes(p, "[HardWareSet]\nHaveScreen=Y\n");
        EXPECT_EQ(have().toStdString(), "Y") << how << ": made again";

        // The program's own write has to be seen by the reader as well, just like a change from
        // outside.
        WriteSetting(p, QStringLiteral("HardWareSet"), QStringLiteral("HaveScreen"), QStringLiteral("N"));
        EXPECT_EQ(have().toStdString(), "N") << how << ": written by the program";
    }
}

// Changes that reach the file without going through its name are read at
// the next call too: a write through a second (hard) link to it, a folder
// put in place of its folder, and, for a settings path that is a symbolic
// link, the link's target replaced in its own folder.
TEST_F(SettingsTest, ChangesMadeBesideTheNameAreReadAtTheNextCall)
{
    static const struct {
        const char* how;
        bool throughLink; // the settings path is a symbolic link to a file in another folder
    } cases[] = {{"a plain path", false}, {"a symbolic link", true}};
    for (const auto& c : cases) {
        // A new root for each case, as the steps below rename and replace files and folders and
        // would leave the wrong layout for the next case.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString folder = root.filePath(QStringLiteral("SysFile"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString real = root.filePath(QStringLiteral("elsewhere/QTSet.ini"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(real).absolutePath()));
        const QString p = folder + QStringLiteral("/QTSet.ini");
        // The changes below are made to target while the reads go through p. For a plain path both
        // are the same file; for a symbolic link nothing in the folder of p changes when the
        // target does.
        const QString target = c.throughLink ? real : p;
        writeBytes(target, "[HardWareSet]\nHaveScreen=Y\n");
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(real, p));
        }
        const auto have = [&] { return ReadSetting(p, QStringLiteral("HardWareSet"), QStringLiteral("HaveScreen")); };
        EXPECT_EQ(have().toStdString(), "Y") << c.how;
        // Reading twice makes sure that a parse is already kept before the file is changed behind
        // it.
        EXPECT_EQ(have().toStdString(), "Y") << c.how;

        // A second name of the same file.
        const QString second = root.filePath(QStringLiteral("second.ini"));
        // Made from target and not from p, so that in the link case the second name belongs to the
        // file holding the settings and not to the symbolic link.
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
        {
            // The braces close the file before the next read, which flushes the single byte to
            // disk.
            QFile f(second);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The text before the value has 14 + 11 = 25 bytes, so this lands on the Y and the one
            // byte written turns it into N. The length stays 27.
            f.seek(QByteArray("[HardWareSet]\nHaveScreen=").size());
            ASSERT_EQ(f.write("N"), 1);
        }
        EXPECT_EQ(have().toStdString(), "N") << c.how << ": written through another name";

        // The target replaced in its own folder.
        const QString fresh = QFileInfo(target).absolutePath() + QStringLiteral("/fresh.ini");
        writeBytes(fresh, "[HardWareSet]\nHaveScreen=Y\nScreenType=LED11\n");
        // From here on target and second.ini are different files: the second name keeps the old
        // contents, and only the new file under the target name may be read.
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()), 0);
        EXPECT_EQ(have().toStdString(), "Y") << c.how << ": another file in place of the target";

        // The whole folder of the settings path replaced by another one.
        if (!c.throughLink) {
            const QString other = root.filePath(QStringLiteral("other"));
            ASSERT_TRUE(QDir().mkpath(other));
            writeBytes(other + QStringLiteral("/QTSet.ini"), "[HardWareSet]\nHaveScreen=N\n");
            // A folder cannot be renamed over one that still holds files, so the old folder is
            // moved away first. The text of p never changes; only what it leads to does, and the
            // file inside was complete before its folder took the name.
            ASSERT_EQ(::rename(QFile::encodeName(folder).constData(),
                               QFile::encodeName(root.filePath(QStringLiteral("gone"))).constData()),
                      0);
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(folder).constData()), 0);
            EXPECT_EQ(have().toStdString(), "N") << c.how << ": another folder in place of the folder";
        }
    }
}

TEST_F(SettingsTest, LongValuesAreCutToTheirFirst2047Characters)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    // Values made of distinct runs, so a cut at the wrong place shows.
    auto valueOf = [](qsizetype n, bool chinese) {
        QString v;
        for (qsizetype i = 0; i < n; ++i)
            v += chinese ? QChar(0x4E00 + static_cast<char16_t>(i % 500)) : QChar(u'a' + static_cast<char16_t>(i % 26));
        return v;
    };
    // The rows stand just below, at and just above the limit, and far beyond it. A Chinese
    // character here takes three bytes in UTF-8, so 2047 of them fill 6141 bytes: a limit counted
    // in bytes would cut that row at about a third.
    static const struct {
        qsizetype length;
        bool chinese;
        qsizetype expected;
    } cases[] = {
        {2046, false, 2046}, {2047, false, 2047}, {2048, false, 2047}, {5000, false, 2047},
        {2047, true, 2047},  {2048, true, 2047}, // characters, not bytes, are counted
    };
    for (const auto& c : cases) {
        const QString v = valueOf(c.length, c.chinese);
        QByteArray text = "[Options]\nHeader=" + v.toUtf8() + "\n";
        writeBytes(p, text);
        EXPECT_EQ(ReadSetting(p, QStringLiteral("Options"), QStringLiteral("Header")), v.left(c.expected))
            << "length " << c.length << (c.chinese ? " chinese" : " latin");
    }
}

// A name or value that would not read back as written is refused before the
// file is touched; the names the program uses all pass.
TEST_F(SettingsTest, WhatCannotBeReadBackIsNotWritten)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    const QByteArray original = "[SysSet]\nShopNo=S01\n";
    // The reasons are compared word for word, so a change to a message in the settings code must
    // be made here too. The 2048 character value is refused because a read would return only its
    // first 2047 characters, while 2047 still passes.
    static const struct {
        const char* what;
        QString section, key, value;
        const char* why; // empty: written and read back
    } cases[] = {
        {"plain", "SysSet", "OverFlag", "1", ""},
        {"blank inside the names", "Hot Keys", "Sale Key", "F1", ""},
        {"] in a section", "Sys]Set", "OverFlag", "1", "the section name \"Sys]Set\" can not be read back, it holds a \"]\""},
        {"= in a key", "SysSet", "Over=Flag", "1", "the key name \"Over=Flag\" can not be read back, it holds a \"=\""},
        {"leading blank", "SysSet", " OverFlag", "1",
         "the key name \" OverFlag\" can not be read back, it begins or ends with a blank"},
        {"trailing blank", "SysSet ", "OverFlag", "1",
         "the section name \"SysSet \" can not be read back, it begins or ends with a blank"},
        {"comment key", "SysSet", ";OverFlag", "1", "the key name \";OverFlag\" can not be read back, it begins with \";\""},
        {"line break", "SysSet", "Over\nFlag", "1", "the key name \"Over\nFlag\" can not be read back, it holds a line break"},
        {"empty key", "SysSet", "", "1", "the key name \"\" can not be read back, it is empty"},
        {"2047 characters", "Options", "Header", QString(2047, 'h'), ""},
        {"2048 characters", "Options", "Header", QString(2048, 'h'),
         "the value of Options.Header is longer than 2047 characters"},
    };
    for (const auto& c : cases) {
        // Every case starts from the same bytes, so an accepted write of one case cannot hide or
        // cause a change in the next.
        writeBytes(p, original);
        // Stays without a value when nothing is thrown, which keeps success apart from an error
        // with an empty text.
        std::optional<QString> error;
        try {
            WriteSetting(p, c.section, c.key, c.value);
        } catch (const SettingsError& e) {
            error = e.text();
        }
        if (*c.why == 0) {
            EXPECT_FALSE(error.has_value()) << c.what << ": " << error.value_or(QString()).toStdString();
            EXPECT_EQ(ReadSetting(p, c.section, c.key), c.value) << c.what;
        } else {
            ASSERT_TRUE(error.has_value()) << c.what;
            EXPECT_EQ(*error, QStringLiteral("Unable to write to ") + p + QStringLiteral(": ") + QString::fromUtf8(c.why))
                << c.what;
            // The whole file is compared, not just the key: a refusal has to come before any byte
            // is written, so even blanks and line ends stay as they were.
            EXPECT_EQ(readBytes(p), original) << c.what;
        }
    }
}

TEST_F(SettingsTest, WriteCreatesFileSectionAndKeyAndEmptyValueStaysPresent)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    // Neither the file nor the section exists yet; this one call must make both.
    WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("ShopNo"), QStringLiteral("S01"));
    ASSERT_TRUE(QFileInfo::exists(p));
    EXPECT_EQ(ReadSetting(p, QStringLiteral("SysSet"), QStringLiteral("ShopNo")), QStringLiteral("S01"));

    WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("StoreNo"), QStringLiteral("W01"));
    WriteSetting(p, QStringLiteral("Options"), QStringLiteral("Header"), QStringLiteral("欢迎光临"));
    // A null text is stored as an empty value. Since a read cannot tell an empty value from a
    // missing key, the bytes of the file are checked further down.
    WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("OnOperatorNo"), QString());
    static const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SysSet", "ShopNo", "S01"},
        {"SysSet", "StoreNo", "W01"},
        {"Options", "Header", "欢迎光临"},
        {"SysSet", "OnOperatorNo", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSetting(p, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.section << "." << c.key;
    const QByteArray text = readBytes(p);
    // The leading line break ties the key to the start of a line, and the second form allows it to
    // be the last line without a line end.
    EXPECT_TRUE(text.contains("\nOnOperatorNo=\n") || text.endsWith("\nOnOperatorNo=")) << text.toStdString();
    EXPECT_TRUE(text.contains("欢迎光临")) << "the file is UTF-8";

    // A line break in a value cannot end the value early and forge a key.
    WriteSetting(p, QStringLiteral("Options"), QStringLiteral("Footer"), QStringLiteral("a\r\n[SysSet]\nShopNo=EVIL"));
    EXPECT_EQ(ReadSetting(p, QStringLiteral("SysSet"), QStringLiteral("ShopNo")), QStringLiteral("S01"));
    EXPECT_TRUE(ReadSetting(p, QStringLiteral("Options"), QStringLiteral("Footer")).endsWith(QStringLiteral("EVIL")));
}

TEST_F(SettingsTest, WriteKeepsOtherSectionsKeysAndComments)
{
    const QString p = file(QStringLiteral("QTSet.ini"));
    // Comments stand at the top, before a section and between two keys, and blank lines part the
    // sections, so a writer that rebuilt the file from its parsed values alone would lose
    // something here.
    writeBytes(p,
               "; settings of the till\n\n"
               "; server\n[ConnectSet]\nServerName=srv\n; who logs in\nDBAName=sa\n\n"
               "[SysSet]\nShopNo=S01\nOverFlag=0\n\n"
               "; printer and drawer\n[HardWareSet]\nHavePrinter=Y\nCashBoxCommand=27+112+0+50+250\n\n"
               "[doublescreen]\nTopMain=欢迎光临\n");
    ASSERT_EQ(chmod(QFile::encodeName(p).constData(), 0600), 0); // it may hold the sealed password
    // One write replaces a value and the other adds a key to a section in the middle of the file.
    // The new key must land inside SysSet and not after the last line, where it would belong to
    // doublescreen.
    WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("OverFlag"), QStringLiteral("1"));
    WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("OnDate"), QStringLiteral("2024-06-11 08:30:00"));

    static const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"ConnectSet", "ServerName", "srv"},      {"ConnectSet", "DBAName", "sa"},
        {"SysSet", "ShopNo", "S01"},              {"SysSet", "OverFlag", "1"},
        {"SysSet", "OnDate", "2024-06-11 08:30:00"}, {"HardWareSet", "HavePrinter", "Y"},
        {"HardWareSet", "CashBoxCommand", "27+112+0+50+250"}, {"doublescreen", "TopMain", "欢迎光临"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSetting(p, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.section << "." << c.key;
    const QByteArray text = readBytes(p);
    for (const char* comment : {"; settings of the till", "; server", "; who logs in", "; printer and drawer"})
        EXPECT_TRUE(text.contains(comment)) << comment << " lost from:\n" << text.toStdString();
    // Hidden files are listed too, as a temporary file may have a name that begins with a dot.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("QTSet.ini")})
        << "the atomic write leaves no temporary file behind";
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(p).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits. An atomic write puts a new file
    // under the name, so the mode 0600 survives only if it is carried over.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the rewritten file keeps its permissions";
}

TEST_F(SettingsTest, FailedWritesReportThePathAndLeaveTheFileAsItWas)
{
    const QByteArray original = "[SysSet]\nShopNo=S01\nOverFlag=0\n";
    const QString sub = file(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(sub));
    // The last two rows make no file, each for its own reason: one path is already a folder, the
    // other lies in a folder that is missing. In the read-only row the folder itself is writable,
    // so a rename over the file would be allowed by the system, yet the write must still fail.
    static const struct {
        const char* what;
        const char* name; // inside the test folder
        mode_t mode;      // 0: no file is made
    } cases[] = {
        {"read-only file", "ReadOnly.ini", 0444},
        {"file that cannot be read", "WriteOnly.ini", 0200},
        {"path that is a folder", "folder", 0},
        {"folder that does not exist", "nowhere/QTSet.ini", 0},
    };
    for (const auto& c : cases) {
        const QString p = file(QString::fromUtf8(c.name));
        if (c.mode != 0) {
            // The order matters: the file is filled first, as an ordinary user could no longer
            // open it for writing once its mode is 0444.
            writeBytes(p, original);
            giveToOrdinaryUser(p);
            ASSERT_EQ(chmod(QFile::encodeName(p).constData(), c.mode), 0);
        }
        std::optional<QString> error;
        {
            // The braces limit the switch to the write itself. The checks and the chmod below run
            // again as the user who started the tests.
            AsOrdinaryUser user;
            ASSERT_TRUE(user.ok());
            try {
                WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("OverFlag"), QStringLiteral("1"));
            } catch (const SettingsError& e) {
                error = e.text();
            }
        }
        ASSERT_TRUE(error.has_value()) << c.what << ": the write did not fail";
        // Here the message ends with the path. Only a refused name or value adds a colon and a
        // reason.
        EXPECT_EQ(*error, QStringLiteral("Unable to write to ") + p) << c.what;
        if (c.mode != 0) {
            // Without this an ordinary user could not read back the 0200 file, and readBytes would
            // return its marker.
            chmod(QFile::encodeName(p).constData(), 0644);
            EXPECT_EQ(readBytes(p), original) << c.what;
        }
    }
    EXPECT_TRUE(QFileInfo(sub).isDir());
    // A write aimed at the folder must not leave a temporary or settings file inside it.
    EXPECT_TRUE(QDir(sub).isEmpty());
}

TEST_F(SettingsTest, WritableFileInReadOnlyFolderIsWritten)
{
    const QString sub = file(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString p = sub + QStringLiteral("/QTSet.ini");
    writeBytes(p, "[SysSet]\nShopNo=S01\n");
    giveToOrdinaryUser(p);
    // Mode 0555 forbids making a file in the folder, so the usual way over a temporary file and a
    // rename is closed. The write has to fall back to changing the file itself, which its owner
    // may do.
    ASSERT_EQ(chmod(QFile::encodeName(sub).constData(), 0555), 0);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        EXPECT_NO_THROW(WriteSetting(p, QStringLiteral("SysSet"), QStringLiteral("OverFlag"), QStringLiteral("1")));
    }
    // Gives the owner the right to change the folder again, without which the temporary folder
    // could not be emptied at the end.
    chmod(QFile::encodeName(sub).constData(), 0755);
    EXPECT_EQ(ReadSetting(p, QStringLiteral("SysSet"), QStringLiteral("OverFlag")), QStringLiteral("1"));
    EXPECT_EQ(ReadSetting(p, QStringLiteral("SysSet"), QStringLiteral("ShopNo")), QStringLiteral("S01"));
}

TEST(ScramblePasswordTest, EveryAlphabetCharacterMovesAndComesBack)
{
    QSet<QChar> images;
    for (QChar c : kPlain) {
        const QString s = ScramblePassword(QString(c));
        // An ASSERT, because the lines below take the character at place 0.
        ASSERT_EQ(s.size(), 1) << QString(c).toStdString();
        EXPECT_NE(s.at(0), c) << QString(c).toStdString() << " is stored as itself";
        EXPECT_TRUE(kPlain.contains(s.at(0))) << "stored characters come from the same 65";
        images.insert(s.at(0));
        EXPECT_EQ(UnscramblePassword(s), QString(c)) << QString(c).toStdString();
    }
    // Every stored character comes from the 65 and none is used twice, so scrambling is a
    // one-to-one exchange. Otherwise two passwords could share a stored form and could not be told
    // apart when read.
    EXPECT_EQ(images.size(), kPlain.size()) << "two characters share one stored character";
    EXPECT_EQ(UnscramblePassword(ScramblePassword(kPlain)), kPlain);
}

TEST(ScramblePasswordTest, FixedStoredFormAndCharactersOutsideTheAlphabet)
{
    // The stored texts must not change, or passwords already kept in settings files would open as
    // something else. In secret123 both letters e become l, whatever their place. A null stored
    // text means that only the pattern of changed and unchanged characters is checked.
    static const struct {
        const char* plain;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"Aa0!zZ9#", "pT2vyB4k"},   // the stored form is fixed for every installation
        {"secret123", "alIGlXwzc"},
        {"密码", "密码"},           // outside the alphabet: copied
        {"pa ss$%密1", nullptr},    // mixed: only the alphabet characters change
    };
    for (const auto& c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        const QString stored = ScramblePassword(plain);
        if (c.stored) {
            EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.plain;
        }
        ASSERT_EQ(stored.size(), plain.size()) << c.plain;
        // Each character must differ exactly when it belongs to the alphabet. In the mixed row p,
        // a, both s and 1 change, while the blank, the two signs and the Chinese character stay.
        // The size check above keeps the index within the stored text.
        for (qsizetype i = 0; i < plain.size(); ++i)
            EXPECT_EQ(stored.at(i) == plain.at(i), !kPlain.contains(plain.at(i))) << c.plain << " at " << i;
        EXPECT_EQ(UnscramblePassword(stored), plain) << c.plain;
    }
}

// The settings file and its key stand side by side in the test's folder, and neither exists at the
// start. A test must seal a password or write the key itself before a sealed value can open.
class DbaPasswordTest : public SettingsTest {
protected:
    QString settings() const { return file(QStringLiteral("QTSet.ini")); }
    QString keyFile() const { return file(QStringLiteral("QTSet.key")); }
};

TEST_F(DbaPasswordTest, HandTypedValueIsUnscrambledAllTheSame)
{
    // A value without the $sb1$ marker is taken as scrambled, whoever put it there. A password
    // typed into the file in plain text therefore opens as its unscrambled form, not as itself.
    writeBytes(settings(), "[ConnectSet]\nDBAPSW=secret123\n");
    const QString stored = ReadSetting(settings(), QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"));
    const QString password = OpenDbaPassword(settings(), stored);
    EXPECT_EQ(password, UnscramblePassword(QStringLiteral("secret123")));
    EXPECT_NE(password, QStringLiteral("secret123"));
    EXPECT_EQ(OpenDbaPassword(settings(), ScramblePassword(QStringLiteral("Older#1"))), QStringLiteral("Older#1"));
    EXPECT_FALSE(QFileInfo::exists(keyFile())) << "opening never makes a key";
}

// A password whose sealed form would be cut short at the next read is refused
// when it is sealed; the longest one that fits opens again.
TEST_F(DbaPasswordTest, APasswordTooLongToReadBackIsRefused)
{
    qsizetype fits = 0;
    // The range is chosen to enclose the limit: 1401 must still be accepted and 1599 must be
    // refused, without fixing the exact length here.
    for (qsizetype n = 1400; n < 1600; ++n) {
        const QString password(n, QLatin1Char('p'));
        try {
            const QString stored = SealDbaPassword(settings(), password);
            WriteSetting(settings(), QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), stored);
            ASSERT_EQ(OpenDbaPassword(settings(), ReadSetting(settings(), QStringLiteral("ConnectSet"),
                                                              QStringLiteral("DBAPSW"))),
                      password)
                << n;
            fits = n;
        } catch (const SettingsError& e) {
            // The refusal must come from the sealing. If an overlong seal were let through,
            // WriteSetting would refuse it with another text and this comparison would fail.
            EXPECT_EQ(e.text(), QStringLiteral("The password is too long to be kept in the settings file!")) << n;
            break;
        }
    }
    EXPECT_GT(fits, 1400);
    EXPECT_LT(fits, 1599) << "a password too long was accepted";
}

TEST_F(DbaPasswordTest, SealedPasswordsOpenAndHideThePassword)
{
    // The empty password has to open as well, and a password that begins with the marker is sealed
    // like any other text and not taken for a finished seal.
    static const char* const passwords[] = {"Secret#2024", "密码pass", "", "$sb1$looks-sealed"};
    for (const char* pw : passwords) {
        const QString password = QString::fromUtf8(pw);
        const QString a = SealDbaPassword(settings(), password);
        const QString b = SealDbaPassword(settings(), password);
        EXPECT_NE(a, b) << pw << ": each seal has its own nonce";
        EXPECT_TRUE(a.startsWith(QStringLiteral("$sb1$"))) << a.toStdString();
        // Every text contains the empty text, so this check would fail for the empty password
        // without saying anything about the seal.
        if (!password.isEmpty()) {
            EXPECT_FALSE(a.contains(password)) << pw;
            EXPECT_FALSE(a.contains(ScramblePassword(password))) << pw;
        }
        // Through the file, as the program stores it.
        WriteSetting(settings(), QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), a);
        EXPECT_EQ(OpenDbaPassword(settings(), ReadSetting(settings(), QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"))),
                  password)
            << pw;
        // The second seal was never stored. It still opens after the first, so sealing again does
        // not make earlier results useless.
        EXPECT_EQ(OpenDbaPassword(settings(), b), password) << pw;
    }
    // An ordinary password's stored form never carries the seal's marker.
    EXPECT_FALSE(ScramblePassword(QStringLiteral("$sb1$x")).startsWith(QStringLiteral("$sb1$")));
}

TEST_F(DbaPasswordTest, KeyFileIsCreatedOwnerOnlyAndReused)
{
    ASSERT_FALSE(QFileInfo::exists(keyFile()));
    // With a usual umask the system would strip bits from a mode that is too open and hide it. The
    // umask belongs to the whole process, so the old one is put back right after the call.
    const mode_t old = umask(0); // the mode must not depend on the umask
    const QString first = SealDbaPassword(settings(), QStringLiteral("one"));
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QByteArray key = readBytes(keyFile());
    EXPECT_EQ(key.size(), 32);

    const QString second = SealDbaPassword(settings(), QStringLiteral("two"));
    EXPECT_EQ(readBytes(keyFile()), key) << "the key is made once";
    // The first value was sealed before the second call. Had that call made a new key, this one
    // would no longer open.
    EXPECT_EQ(OpenDbaPassword(settings(), first), QStringLiteral("one"));
    EXPECT_EQ(OpenDbaPassword(settings(), second), QStringLiteral("two"));
    EXPECT_EQ(DbaKeyPath(settings()), keyFile());
    // The settings file is missing from the list too: sealing only returns the text, and storing
    // it is left to the caller.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("QTSet.key")})
        << "no temporary key file is left behind";
}

TEST_F(DbaPasswordTest, SealedValueThatCannotBeOpenedGivesEmptyText)
{
    const QString sealed = SealDbaPassword(settings(), QStringLiteral("Secret#2024"));
    const QByteArray key = readBytes(keyFile());
    QString tampered = sealed;
    // The letter is replaced by A, or by B if it is A already, so it always changes yet stays a
    // base64 letter. The third place from the end avoids the last two, where base64 may have its
    // padding.
    tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == u'A' ? u'B' : u'A';
    QByteArray otherKey = key;
    // Flips one bit and keeps the length at 32 bytes, so the failure cannot come from the size
    // check.
    otherKey[0] = static_cast<char>(otherKey[0] ^ 1);

    static const struct {
        const char* what;
        bool keyPresent;
        int keyKind; // 0 the key, 1 another key, 2 a 31-byte key
        bool tamper;
    } cases[] = {
        {"key file removed", false, 0, false},
        {"another key", true, 1, false},
        {"key of the wrong size", true, 2, false},
        {"altered value", true, 0, true},
    };
    for (const auto& c : cases) {
        // Each case starts without a key, so the one left by the case before is not used by
        // mistake. The key kind has no effect where no key is present.
        QFile::remove(keyFile());
        if (c.keyPresent) writeBytes(keyFile(), c.keyKind == 0 ? key : c.keyKind == 1 ? otherKey : key.left(31));
        // Failure is told by empty text and not by an exception. A sealed empty password opens to
        // the same result, so a caller cannot tell the two apart.
        EXPECT_EQ(OpenDbaPassword(settings(), c.tamper ? tampered : sealed), QString()) << c.what;
    }
    // The last case above left the right key in place, so these fail because of the value alone:
    // nothing after the marker, characters that are not base64, and valid base64 that holds just
    // three bytes.
    for (const char* broken : {"$sb1$", "$sb1$not base64!", "$sb1$AAAA"})
        EXPECT_EQ(OpenDbaPassword(settings(), QString::fromUtf8(broken)), QString()) << broken;

    // With the key back the value opens again.
    writeBytes(keyFile(), key);
    EXPECT_EQ(OpenDbaPassword(settings(), sealed), QStringLiteral("Secret#2024"));
}

TEST_F(DbaPasswordTest, KeyFileOfTheWrongSizeRefusesToSeal)
{
    // One byte less, one byte more, and an empty file, which must count as a bad key and not as a
    // missing one that may be made.
    for (const QByteArray& bad : {QByteArray(), QByteArray(31, 'k'), QByteArray(33, 'k')}) {
        writeBytes(keyFile(), bad);
        try {
            SealDbaPassword(settings(), QStringLiteral("pw"));
            // Reached only if the sealing did not throw, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << bad.size() << "-byte key accepted";
        } catch (const SettingsError& e) {
            EXPECT_TRUE(e.text().contains(keyFile())) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("32-byte key"))) << e.text().toStdString();
        }
        // Writing a new key over the file would make every password sealed with the old one
        // impossible to open, so the file must be left for someone to put right.
        EXPECT_EQ(readBytes(keyFile()), bad) << "a bad key file is not replaced";
    }
}

TEST(ShippedSettingsTest, FirstValuesReadAsTheProgramNeeds)
{
    // This is the file in the source tree and not a copy, so the test may only read it.
    const QString p = QStringLiteral(ZAREL_SOURCE_DIR "/SysFile/QTSet.ini");
    ASSERT_TRUE(QFileInfo::exists(p));
    // Rows that expect empty text also pass if the key is missing, as the reader gives the same
    // answer for both. They do make sure that no server, user or password is shipped.
    static const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SysSet", "OverFlag", "1"},
        {"SysSet", "OnverBoxAmount", "0"},
        {"HardWareSet", "HavePrinter", "N"},
        {"HardWareSet", "HaveScreen", "N"},
        {"HardWareSet", "HaveCashBox", "N"},
        {"HardWareSet", "CodePage", "GBK"},
        {"ConnectSet", "ServerName", ""},
        {"ConnectSet", "DBAName", ""},
        {"ConnectSet", "DBAPSW", ""},
        {"Options", "PrintContent", "Name+Qty+Price+Amount"},
        {"Options", "AmountPoint", "2"},
        {"Options", "BackDays", "7"},
        {"HostedDirectory", "zarhub", "http://directory.zarhub.example/zarhub.xml"},
        {"HostedDirectory", "zarnode", "http://directory.zarnode.example/zarnode.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSetting(p, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.section << "." << c.key;

    for (const char* key : {"TopMainFontColor", "TopMainFontSize", "AccMainFontColor", "AccMainFontSize",
                            "MainFontColor", "MainFontSize", "ShowType"}) {
        const QString v = ReadSetting(p, QStringLiteral("doublescreen"), QString::fromUtf8(key));
        bool ok = false;
        // Only the conversion counts, not the number. Empty text does not convert, so a missing
        // key fails here as well.
        v.toInt(&ok);
        EXPECT_TRUE(ok) << "doublescreen." << key << " = '" << v.toStdString() << "'";
    }
    // These are free texts, so any content will do as long as the key is there with a value.
    for (const char* key : {"TopMain", "AccMain", "TopMainFontName", "AccMainFontName", "MainFontName"})
        EXPECT_FALSE(ReadSetting(p, QStringLiteral("doublescreen"), QString::fromUtf8(key)).isEmpty()) << key;
}

} // namespace
