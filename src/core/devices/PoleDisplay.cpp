#include "devices/PoleDisplay.h"

#include "app/Prompter.h"
#include "devices/PortPath.h"
#include "app/SettingsValueError.h"
#include "devices/TextCodec.h"
#include "settings/Settings.h"

#include <QMutex>
#include <QSet>

#include <stdexcept>

namespace zarel {

namespace {

const QString kHardWare = QStringLiteral("HardWareSet");

bool haveScreen(const QString& settingsPath)
{
    return ReadSetting(settingsPath, kHardWare, QStringLiteral("HaveScreen")) == QLatin1String("Y");
}

// "Com1" .. "Com4" as written; anything else is port 1.
int screenPortNumber(const QString& settingsPath)
{
    const QString port = ReadSetting(settingsPath, kHardWare, QStringLiteral("ScreenPort"));
    for (int n = 1; n <= 4; ++n)
        if (port == QStringLiteral("Com%1").arg(n)) return n;
    return 1;
}

// The amount with two decimals, right-aligned in at least 8 characters.
QString padded(double amount)
{
    return QString::asprintf("%8.2f", amount);
}

QString trimmed(double amount)
{
    QString s = padded(amount);
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    return s;
}

// ESC Q A <text> CR: the amount line of most models.
QString amountLine(const QString& text)
{
    return QStringLiteral("\x1B" "QA") + text + QLatin1Char('\r');
}

// ESC s <n>: the label lamp of the DIY models.
QString diyLamp(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("\x1Bs2");
    case 2: return QStringLiteral("\x1Bs3");
    case 3: return QStringLiteral("\x1Bs4");
    default: return QStringLiteral("\x1Bs0");
    }
}

// The code page of the settings file; a name iconv does not know gives
// plain ASCII (other characters "?"), so the display still shows the amount,
// and is reported through `prompter` once per name in the process.
TextCodec poleCodec(const QString& settingsPath, Prompter* prompter)
{
    try {
        return TextCodec::fromSettings(settingsPath);
    } catch (const SettingsValueError&) {
        const QString page = ReadSetting(settingsPath, kHardWare, QStringLiteral("CodePage")).trimmed();
        static QSet<QString> reported;
        static QMutex guard;
        QMutexLocker lock(&guard);
        if (prompter && !reported.contains(page)) {
            reported.insert(page);
            prompter->hint(QStringLiteral("The code page [%1] of HardWareSet.CodePage is not known: the pole display "
                                          "shows plain characters only.")
                               .arg(page));
        }
        return TextCodec(QStringLiteral("ASCII"));
    }
}

} // namespace

int PoleDisplayBaud(const QString& screenType)
{
    static const struct {
        const char* model;
        int baud;
    } speeds[] = {
        {"LED11", 9600},      {"LED12", 2400},        {"MBI-1828", 9600},
        {"DIY-PDLED8", 2400}, {"DIY-PDVFD8CV", 2400}, {"LCD-DSP440", 9600},
        {"IC-851A", 9600},    {"IC-851B", 9600},
    };
    for (const auto& s : speeds)
        if (screenType == QLatin1String(s.model)) return s.baud;
    return 0;
}

QList<QByteArray> PoleDisplayBytes(const QString& settingsPath, const QString& screenType, int kind,
                                   double amount)
{
    QStringList groups;
    if (screenType == QLatin1String("LED11")) {
        groups << QString(11, QLatin1Char(' ')) << amountLine(padded(amount));
    } else if (screenType == QLatin1String("MBI-1828")) {
        groups << QStringLiteral("~B~") << QStringLiteral("~S") + QString::fromUtf8("\xE5\x90\x88\xE8\xAE\xA1 ")
                   + padded(amount) + QLatin1Char('~');
    } else if (screenType == QLatin1String("DIY-PDLED8")) {
        groups << diyLamp(kind) << amountLine(trimmed(amount));
    } else if (screenType == QLatin1String("DIY-PDVFD8CV")) {
        groups << diyLamp(kind) << QStringLiteral("\x1F_22") << QStringLiteral("\x1Fs2") << QStringLiteral("\x1FP1")
               << amountLine(trimmed(amount));
    } else if (screenType == QLatin1String("LCD-DSP440")) {
        groups << amountLine(trimmed(amount));
    } else if (screenType == QLatin1String("IC-851A")) {
        const char lamp = kind == 2 ? '\x04' : kind == 3 ? '\x05' : '\x02';
        groups << QStringLiteral("\x0C") << QStringLiteral("\x18") << QStringLiteral("\x1B\x0C")
               << QStringLiteral("\x1Bs") + QLatin1Char(lamp) + QLatin1Char('\x01') << amountLine(trimmed(amount));
    } else if (screenType == QLatin1String("IC-851B")) {
        const QString label = kind == 1 ? QStringLiteral("TOTAL: ")
            : kind == 2                 ? QStringLiteral("Gathering: ")
            : kind == 3                 ? QStringLiteral("CHANGE: ")
                                        : QString();
        groups << QStringLiteral("\x0C") << QStringLiteral("\x18") << label + trimmed(amount);
    }
    // "LED12", "LCD-DSP430" and unknown models show nothing.

    QList<QByteArray> bytes;
    if (groups.isEmpty()) return bytes;
    const TextCodec codec = poleCodec(settingsPath, nullptr);
    for (const QString& g : groups) bytes << codec.encode(g);
    return bytes;
}

// The refusal of a ScreenPort that is no port at all; empty for a port name
// (which the display maps to its port number) and for an empty value.
QString screenPortRefusal(const QString& settingsPath)
{
    return PortRefusal(settingsPath, QStringLiteral("ScreenPort"),
                       ReadSetting(settingsPath, kHardWare, QStringLiteral("ScreenPort")));
}

void OpenPoleDisplay(const QString& settingsPath, SerialDisplay& line)
{
    if (!haveScreen(settingsPath)) return;
    if (!screenPortRefusal(settingsPath).isEmpty()) {
        line.com_rest();
        return;
    }
    const QString type = ReadSetting(settingsPath, kHardWare, QStringLiteral("ScreenType"));
    const int port = screenPortNumber(settingsPath);
    line.com_rest();
    const int baud = PoleDisplayBaud(type);
    if (baud != 0) line.com_init(settingsPath, port, baud);
}

bool ShowOnPoleDisplay(const QString& settingsPath, int kind, double amount, SerialDisplay& line)
{
    return ShowOnPoleDisplay(settingsPath, kind, amount, nullptr, line);
}

bool ShowOnPoleDisplay(const QString& settingsPath, int kind, double amount, Prompter* prompter, SerialDisplay& line)
{
    if (!haveScreen(settingsPath)) return true;
    if (const QString refusal = screenPortRefusal(settingsPath); !refusal.isEmpty()) {
        if (prompter) ReportPortRefusalOnce(*prompter, refusal);
        return true;
    }
    // An unknown code page is reported before the bytes are made (once).
    if (prompter) poleCodec(settingsPath, prompter);
    const QString type = ReadSetting(settingsPath, kHardWare, QStringLiteral("ScreenType"));
    for (const QByteArray& group : PoleDisplayBytes(settingsPath, type, kind, amount))
        if (!line.com_send(group)) return false;
    return true;
}

} // namespace zarel
