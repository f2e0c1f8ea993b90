#include "settings/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Only the narrow (UTF-8) form of SimpleIni is used; its templates are
// compiled here rather than taken from the packaged library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <sodium.h>

#include <QHash>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarel {

namespace {

constexpr qsizetype kMaxValueLength = 2047;

// The plain and the stored alphabet of ConnectSet.DBAPSW: the stored one is a
// permutation of the plain one that moves every character.
const QString kPlainAlphabet =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#");
const QString kStoredAlphabet =
    QStringLiteral("pLg8Omoxb63nhdQFu@i7fRPqeBTCIZl#W!1JUNKM9ASGaXYEsrVy2wzctD5j04vHk");

// Leads every sealed DBAPSW value; base64 of nonce + ciphertext follows.
const QString kSealMarker = QStringLiteral("$sb1$");

QString writeError(const QString& path)
{
    return QStringLiteral("Unable to write to ") + path;
}

QString substitute(const QString& text, const QString& from, const QString& to)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype at = from.indexOf(out.at(i));
        if (at >= 0) out[i] = to.at(at);
    }
    return out;
}

// A value is one line of the file: a line break inside it would end the
// value early and could forge other keys, so it is written as a blank.
std::string oneLine(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.toStdString();
}

// Why a section or key name would not be found again under the same name
// when the file is read back; empty when it would.
QString unreadableName(const QString& name, bool isSection)
{
    if (name.isEmpty()) return QStringLiteral("it is empty");
    if (name.trimmed() != name) return QStringLiteral("it begins or ends with a blank");
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return QStringLiteral("it holds a line break");
    if (isSection && name.contains(QLatin1Char(']'))) return QStringLiteral("it holds a \"]\"");
    if (!isSection) {
        if (name.contains(QLatin1Char('='))) return QStringLiteral("it holds a \"=\"");
        const QChar first = name.at(0);
        if (first == QLatin1Char(';') || first == QLatin1Char('#') || first == QLatin1Char('['))
            return QStringLiteral("it begins with \"%1\"").arg(first);
    }
    return {};
}

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

enum class KeyRead { Ok, Missing, Bad };

// Reads the installation key; `why` says what is wrong with it when Bad.
KeyRead readKey(const QString& path, unsigned char (&key)[crypto_secretbox_KEYBYTES], QString& why)
{
    QFile f(path);
    if (!f.exists()) return KeyRead::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("The key file %1 cannot be read").arg(path);
        return KeyRead::Bad;
    }
    QByteArray bytes = f.read(crypto_secretbox_KEYBYTES + 1);
    const bool sized = bytes.size() == static_cast<qsizetype>(crypto_secretbox_KEYBYTES);
    if (sized) memcpy(key, bytes.constData(), crypto_secretbox_KEYBYTES);
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    if (!sized) {
        why = QStringLiteral("The key file %1 does not hold a %2-byte key")
                  .arg(path)
                  .arg(crypto_secretbox_KEYBYTES);
        return KeyRead::Bad;
    }
    return KeyRead::Ok;
}

// Makes a new key file holding `key`: written in full to a private temporary
// file (created 0600) and then linked under its name, so the name never shows
// a half-written key and a key made meanwhile by someone else is not replaced.
// A key file that appeared meanwhile is kept as it is.
void createKeyFile(const QString& path, const unsigned char (&key)[crypto_secretbox_KEYBYTES])
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data()); // created with mode 0600
    if (fd < 0) throw SettingsError(QStringLiteral("Unable to create the key file ") + path);
    size_t done = 0;
    bool ok = true;
    while (ok && done < crypto_secretbox_KEYBYTES) {
        const ssize_t n = ::write(fd, key + done, crypto_secretbox_KEYBYTES - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else ok = false;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.constData());
        throw SettingsError(QStringLiteral("Unable to create the key file ") + path);
    }
    const int linked = ::link(temp.constData(), target.constData());
    const int linkErr = errno;
    ::unlink(temp.constData());
    if (linked != 0 && linkErr != EEXIST)
        throw SettingsError(QStringLiteral("Unable to create the key file ") + path);
}

// What tells one state of a settings file from another without reading it:
// which file the name leads to, its size and its change times to the
// nanosecond.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileStamp(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim)
    {
    }
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
    // The change time in nanoseconds: the system sets it to the time of
    // every change, also of one that sets the modification time back.
    qint64 changedNs() const { return qint64(changed.tv_sec) * 1000000000 + changed.tv_nsec; }
};

// A file system stamps times no finer than this (2 s on the coarsest): a
// file changed within it of being read may change again under the same
// stamp, so such a file is read again until its change is older.
constexpr qint64 kStampGrainNs = 2'000'000'000;

// A settings file as it was last read: its stamp, its bytes, their parse and
// the values read from it so far.
struct ParsedFile {
    FileStamp stamp;
    bool trusted; // the stamp alone tells a later change
    QByteArray bytes;
    std::shared_ptr<CSimpleIniA> ini; // null when the bytes do not parse
    QHash<QString, QHash<QString, QString>> values; // by section, then key, as asked
};

// The settings files read so far, by path: a file is read and parsed again
// only when its stamp changed, the program wrote it, or it had changed too
// shortly before it was read for its stamp to be trusted. (The stamp is read
// at every call: a kernel watch of the file would spare that system call, but
// closing an inotify descriptor waits for the kernel's grace period, up to
// 20 ms here, at every end of the program.)
class ParsedFiles {
public:
    // The value of [section] key in the file at `path` as it stands; empty
    // when the file cannot be read or parsed or lacks the value.
    QString value(const QString& path, const QString& section, const QString& key)
    {
        std::lock_guard lock(mutex_);
        ParsedFile* f = current(path);
        if (!f || !f->ini) return {};
        QHash<QString, QString>& known = f->values[section];
        if (const auto v = known.constFind(key); v != known.cend()) return *v;
        const char* v = f->ini->GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
        return *known.insert(key, v ? QString::fromUtf8(v).left(kMaxValueLength) : QString());
    }

    // Forgets the file at `path` (the program has just written it).
    void forget(const QString& path)
    {
        std::lock_guard lock(mutex_);
        files_.remove(path);
    }

private:
    ParsedFile* current(const QString& path)
    {
        auto known = files_.find(path);
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0) {
            files_.remove(path);
            return nullptr;
        }
        if (known != files_.end() && known->trusted && known->stamp == FileStamp(st)) return &*known;

        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            files_.remove(path);
            return nullptr;
        }
        QByteArray bytes;
        char buf[16384];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            bytes.append(buf, n);
        }
        // The stamp of what was read: taken after it, so a change meanwhile
        // shows as a stamp that differs at the next read.
        const bool readAll = n == 0 && ::fstat(fd, &st) == 0;
        ::close(fd);
        if (!readAll) {
            files_.remove(path);
            return nullptr;
        }
        const FileStamp stamp(st);
        const bool trusted = stamp.changedNs() + kStampGrainNs < qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        std::shared_ptr<CSimpleIniA> ini;
        if (known != files_.end() && known->bytes == bytes) {
            ini = known->ini;
        } else {
            ini = std::make_shared<CSimpleIniA>();
            ini->SetUnicode(true);
            if (ini->LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0) ini.reset();
        }
        ParsedFile f{stamp, trusted, std::move(bytes), ini, {}};
        if (known != files_.end() && known->ini == ini) f.values = std::move(known->values);
        return &*files_.insert(path, std::move(f));
    }

    std::mutex mutex_;
    QHash<QString, ParsedFile> files_;
};

ParsedFiles& parsedFiles()
{
    static ParsedFiles files;
    return files;
}

} // namespace

QString ReadSetting(const QString& path, const QString& section, const QString& key)
{
    return parsedFiles().value(path, section, key);
}

void WriteSetting(const QString& path, const QString& section, const QString& key, const QString& value)
{
    // What could not be read back under the same names is never written.
    const QString badSection = unreadableName(section, true);
    if (!badSection.isEmpty())
        throw SettingsError(writeError(path) + QStringLiteral(": the section name \"%1\" can not be read back, %2")
                                                   .arg(section, badSection));
    const QString badKey = unreadableName(key, false);
    if (!badKey.isEmpty())
        throw SettingsError(writeError(path) + QStringLiteral(": the key name \"%1\" can not be read back, %2")
                                                   .arg(key, badKey));
    if (value.size() > kMaxValueLength)
        throw SettingsError(writeError(path) + QStringLiteral(": the value of %1.%2 is longer than %3 characters")
                                                   .arg(section, key)
                                                   .arg(kMaxValueLength));

    // The file as it stands; one that exists but cannot be read and written
    // is left alone, so its other keys are never lost.
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) throw SettingsError(writeError(path));
        bytes = f.readAll();
        const bool readOk = f.error() == QFileDevice::NoError;
        f.close();
        if (!readOk) throw SettingsError(writeError(path));
    }

    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetSpaces(false);
    if (ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
        throw SettingsError(writeError(path));
    if (ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), oneLine(value).c_str()) < 0)
        throw SettingsError(writeError(path));
    std::string text;
    if (ini.Save(text, false) < 0) throw SettingsError(writeError(path));

    QSaveFile out(path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly)) throw SettingsError(writeError(path));
    const qint64 size = static_cast<qint64>(text.size());
    const bool written = out.write(text.data(), size) == size && out.commit();
    parsedFiles().forget(path);
    if (!written) throw SettingsError(writeError(path));
}

QString ScramblePassword(const QString& plain)
{
    return substitute(plain, kPlainAlphabet, kStoredAlphabet);
}

QString UnscramblePassword(const QString& stored)
{
    return substitute(stored, kStoredAlphabet, kPlainAlphabet);
}

QString DbaKeyPath(const QString& settingsPath)
{
    return QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("QTSet.key"));
}

QString SealDbaPassword(const QString& settingsPath, const QString& password)
{
    if (!sodiumReady()) throw SettingsError(QStringLiteral("The cryptographic library could not be started"));
    const QString kp = DbaKeyPath(settingsPath);
    unsigned char key[crypto_secretbox_KEYBYTES];
    QString why;
    KeyRead got = readKey(kp, key, why);
    if (got == KeyRead::Missing) {
        crypto_secretbox_keygen(key);
        createKeyFile(kp, key);
        sodium_memzero(key, sizeof key);
        // Read back what is now under the name (ours, or one made meanwhile).
        got = readKey(kp, key, why);
        if (got == KeyRead::Missing) throw SettingsError(QStringLiteral("Unable to create the key file ") + kp);
    }
    if (got == KeyRead::Bad) throw SettingsError(why);

    const QByteArray message = password.toUtf8();
    QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    const QString stored = kSealMarker + QString::fromLatin1(sealed.toBase64());
    // Refused now rather than cut short by the next read.
    if (stored.size() > kMaxValueLength)
        throw SettingsError(QStringLiteral("The password is too long to be kept in the settings file!"));
    return stored;
}

QString OpenDbaPassword(const QString& settingsPath, const QString& stored)
{
    if (!stored.startsWith(kSealMarker)) return UnscramblePassword(stored);
    if (!sodiumReady()) return {};

    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kSealMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    const QByteArray& sealed = *decoded;
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead) return {};

    unsigned char key[crypto_secretbox_KEYBYTES];
    QString why;
    if (readKey(DbaKeyPath(settingsPath), key, why) != KeyRead::Ok) return {};

    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES),
                                              nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) return {};
    const QString password = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return password;
}

} // namespace zarel
