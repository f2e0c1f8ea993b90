/*
 * Opens the cash drawer by the way the wiring setting names: bytes through the printer, a program
 * of the till's folder, or bytes over the display's serial line. OpenCashDrawer() checks the
 * settings and, for the two byte routes, has DrawerCommandBytes() translate the instruction before
 * a port is touched. Setup mistakes end in false, mostly after a message, while a display port
 * that fails is thrown as PortError, so a caller has to deal with both. True means that the bytes
 * or the program start went through, not that the drawer is seen to be open.
 */
#include "devices/CashDrawer.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "devices/DevicePort.h"
#include "devices/PortError.h"
#include "devices/PortPath.h"
#include "devices/RawPrinter.h"
#include "devices/SerialDisplay.h"
#include "devices/TextCodec.h"
#include "settings/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>

namespace zarel {

namespace {

const QString kHardWareSet = QStringLiteral("HardWareSet");

QString Hardware(const PosSession& session, const char* key)
{
    return ReadSetting(session.SettingsPath, kHardWareSet, QString::fromLatin1(key));
}

QString NoCommandText()
{
    return QStringLiteral("You have not set up the instruction of opening cashbox!");
}

// Byte value of a whole-number part; empty when out of 0..255.
std::optional<unsigned char> ByteValue(const QString& digits, bool negative)
{
    // Leading zeros go first so that the length test below counts only digits that matter: "007"
    // becomes "7", and "000" stops at "0".
    QString value = digits;
    while (value.size() > 1 && value.startsWith(QLatin1Char('0'))) value.remove(0, 1);
    // Four digits are above 255 in any case, and a very long number would make toInt() fail and
    // return 0, which would pass as a valid byte.
    if (value.size() > 3) return std::nullopt;
    const int n = value.toInt();
    // The sign arrives apart from the digits: "-0" is taken as 0, any other negative number is
    // refused.
    if (n > 255 || (negative && n != 0)) return std::nullopt;
    return static_cast<unsigned char>(n);
}

bool ThroughPrinter(const PosSession& session, Prompter& prompter, const QByteArray& bytes)
{
    const QString port = Hardware(session, "PrintPort");
    if (port.isEmpty() || Hardware(session, "HavePrinter") != QLatin1String("Y")) {
        prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                         QStringLiteral("You have not set up the connection port of printer!"));
        return false;
    }
    const int timeoutMs = PortTimeoutMs(session.SettingsPath);
    // Tested before the port checks, so a spooler printer never reaches PortRefusal() or
    // PortPath(). The first four characters are cut off and the rest is passed as the printer's
    // name.
    if (IsSpoolerPort(port)) return SendRawToPrinter(port.mid(4), bytes, prompter, timeoutMs);
    if (const QString refusal = PortRefusal(session.SettingsPath, QStringLiteral("PrintPort"), port);
        !refusal.isEmpty()) {
        ReportPortRefusalOnce(prompter, refusal);
        return false;
    }
    // The line end is added on this route only; the spooler and the display get exactly the bytes
    // of the instruction.
    WriteToDevice(QStringLiteral("printer"), port, PortPath(session.SettingsPath, port), bytes + "\r\n", timeoutMs,
                  IsMappedPort(session.SettingsPath, port));
    return true;
}

bool ThroughDrawerCard(const PosSession& session, Prompter& prompter)
{
    const QString name = Hardware(session, "CashBoxCommand");
    if (name.isEmpty()) {
        prompter.message(QStringLiteral("Hint"), PromptIcon::Question, NoCommandText());
        return false;
    }
    // Only a bare file name: the setting must not be able to start anything
    // outside the program's folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))) {
        prompter.error(QStringLiteral("The cash drawer program \"%1\" is not started: the instruction of opening "
                                      "cashbox must be the name of a file in the program's folder, without a "
                                      "folder or \"..\".")
                           .arg(name));
        return false;
    }
    const QString program = QDir(session.ProgramDir).filePath(name);
    // A missing file, or a folder of that name, gives false without a message.
    if (!QFileInfo(program).isFile()) return false;
    // Detached, so the till does not wait for the program and never learns its exit code; true
    // only says that it started.
    if (!QProcess::startDetached(program, {}, session.ProgramDir)) {
        prompter.error(QStringLiteral("The cash drawer program \"%1\" could not be started.").arg(program));
        return false;
    }
    return true;
}

// Takes the port from the process's display line for the life of the object and gives it back in
// the destructor, which also runs when a PortError leaves ThroughDisplay(). baud_ doubles as the
// mark that something was taken: while it is 0 the destructor does nothing.
class LentDisplayLine {
public:
    LentDisplayLine(const QString& settingsPath, int port, const QString& path)
        : settingsPath_(settingsPath)
        , port_(port)
    {
        SerialDisplay& line = SerialDisplay::process();
        if (line.openPath().isEmpty() || line.openPath() != path) return;
        // Read before the line is put aside, because the destructor needs this speed to open it
        // again.
        baud_ = line.lineSpeed();
        line.com_rest();
    }
    ~LentDisplayLine()
    {
        if (baud_ > 0) SerialDisplay::process().com_init(settingsPath_, port_, baud_);
    }
    // A copy would open the display line a second time when it goes.
    LentDisplayLine(const LentDisplayLine&) = delete;
    LentDisplayLine& operator=(const LentDisplayLine&) = delete;

private:
    QString settingsPath_;
    int port_;
    int baud_ = 0;
};

bool ThroughDisplay(const PosSession& session, Prompter& prompter, const QByteArray& bytes)
{
    const QString screenPort = Hardware(session, "ScreenPort");
    if (screenPort.isEmpty() || Hardware(session, "HaveScreen") != QLatin1String("Y")) {
        prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                         QStringLiteral("You have not set up the connection port of the client's display screen!"));
        return false;
    }
    if (const QString refusal = PortRefusal(session.SettingsPath, QStringLiteral("ScreenPort"), screenPort);
        !refusal.isEmpty()) {
        ReportPortRefusalOnce(prompter, refusal);
        return false;
    }
    // Case is ignored, so "COM3" gives 3; a name other than Com2 to Com4 leaves 1.
    int number = 1;
    for (int n = 2; n <= 4; ++n)
        if (screenPort.compare(QStringLiteral("Com%1").arg(n), Qt::CaseInsensitive) == 0) number = n;
    const QString portName = QStringLiteral("Com%1").arg(number);
    const QString path = PortPath(session.SettingsPath, portName);

    // The display line holds its port exclusively while it is open; when it
    // is the drawer's port, it is put aside for the drawer's 2400,n,8,1 and
    // opened again at its own speed afterwards, whatever happens meanwhile.
    LentDisplayLine lent(session.SettingsPath, number, path);

    // Must stay declared after `lent`: locals go in reverse order, so the port is closed here
    // before the display line opens it again, on a throw too.
    QSerialPort serial;
    serial.setPortName(path);
    if (!serial.open(QIODevice::WriteOnly))
        throw PortError(
            QStringLiteral("Cannot open the display port %1 (%2): %3").arg(portName, path, serial.errorString()));
    // Set after opening, so that each value is applied to the device at once and a refusal shows
    // here. The chain stops at the first failure, which is the one errorString() then describes.
    const bool configured = serial.setBaudRate(QSerialPort::Baud2400) && serial.setParity(QSerialPort::NoParity)
                            && serial.setDataBits(QSerialPort::Data8) && serial.setStopBits(QSerialPort::OneStop)
                            && serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured)
        throw PortError(QStringLiteral("Cannot set the display port %1 (%2) to 2400,n,8,1: %3")
                            .arg(portName, path, serial.errorString()));
    serial.clear(QSerialPort::Output);
    const int timeoutMs = PortTimeoutMs(session.SettingsPath);
    // One limit for the whole write, not for each wait: with 500 ms in all and 200 ms used by the
    // first wait, the next one gets 300 ms.
    QDeadlineTimer deadline(timeoutMs);
    // write() only puts the bytes into the port's buffer; the loop below waits until they have
    // left it.
    bool written = serial.write(bytes) == bytes.size();
    while (written && serial.bytesToWrite() > 0 && !deadline.hasExpired())
        written = serial.waitForBytesWritten(int(deadline.remainingTime()));
    if (!written || serial.bytesToWrite() > 0) {
        // What the line still holds is thrown away, so that closing it does
        // not wait for a line that does not send.
        serial.clear(QSerialPort::Output);
        throw PortError(QStringLiteral("Cannot write to the display port %1 (%2) within %3 ms: %4")
                            .arg(portName, path)
                            .arg(timeoutMs)
                            .arg(serial.errorString()));
    }
    serial.close();
    return true;
}

} // namespace

// Splits the instruction at '+': a whole number becomes the byte of that value, any other part is
// text in the codec's encoding. "27+p+0" gives byte 27, the encoded "p" and byte 0. A digit or a
// plus sign meant as a character must therefore be given by its code, so "5" is byte 5 and "53"
// the character 5.
std::optional<QByteArray> DrawerCommandBytes(const QString& command, const TextCodec& codec, QString* error)
{
    // The minus sign is matched so that "-5" is refused as a number instead of being sent as text.
    static const QRegularExpression wholeNumber(QStringLiteral("^(-?)([0-9]+)$"));
    QByteArray bytes;
    for (const QString& part : command.split(QLatin1Char('+'))) {
        const QString trimmed = part.trimmed();
        // Blank parts count for nothing: "27++112" equals "27+112", and a single space has to be
        // written as 32.
        if (trimmed.isEmpty()) continue;
        const QRegularExpressionMatch m = wholeNumber.match(trimmed);
        if (!m.hasMatch()) {
            // Encodes the untrimmed part, so blanks around text are sent along, while those around
            // a number are dropped.
            bytes += codec.encode(part);
            continue;
        }
        const std::optional<unsigned char> value = ByteValue(m.captured(2), !m.captured(1).isEmpty());
        if (!value) {
            if (error)
                *error = QStringLiteral("The instruction of opening cashbox \"%1\" holds the value %2: each number "
                                        "in it must be from 0 to 255. The cash drawer is not opened.")
                             .arg(command, trimmed);
            // One bad number discards the whole instruction, so the device never gets half a
            // command.
            return std::nullopt;
        }
        bytes += static_cast<char>(*value);
    }
    return bytes;
}

bool OpenCashDrawer(const PosSession& session, Prompter& prompter)
{
    if (Hardware(session, "HaveCashBox") != QLatin1String("Y")) return false;
    const QString command = Hardware(session, "CashBoxCommand");
    if (command.isEmpty()) {
        prompter.error(NoCommandText());
        return false;
    }

    const QString wiring = Hardware(session, "CashBoxPort");
    // Has to branch off before the translation below, since for this wiring the same setting holds
    // a file name, not byte values.
    if (wiring == QLatin1String("1")) return ThroughDrawerCard(session, prompter);
    if (wiring != QLatin1String("0") && wiring != QLatin1String("2")) {
        // An empty setting ends quietly; only a wrong value is reported.
        if (!wiring.isEmpty())
            ReportPortRefusalOnce(prompter,
                                  QStringLiteral("The setting HardWareSet.CashBoxPort holds \"%1\", which is no way "
                                                 "of connecting the cash drawer: give 0 (printer), 1 (cash drawer "
                                                 "card) or 2 (client display). The drawer is not opened.")
                                      .arg(wiring));
        return false;
    }

    QString error;
    const std::optional<QByteArray> bytes =
        DrawerCommandBytes(command, TextCodec::fromSettings(session.SettingsPath), &error);
    // Tests for a refused instruction, not for an empty one.
    if (!bytes) {
        prompter.error(error);
        return false;
    }
    // Only "0" and "2" get this far, so the other branch is the display.
    return wiring == QLatin1String("0") ? ThroughPrinter(session, prompter, *bytes)
                                        : ThroughDisplay(session, prompter, *bytes);
}

} // namespace zarel
