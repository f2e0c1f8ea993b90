#pragma once

#include <QString>
#include <QStringList>

namespace zarel {

// Plain text straight to a printer port: each line ended by CR LF, in the
// code page of the settings (HardWareSet.CodePage, default GBK).
class TextPortPrinter {
public:
    // `settingsPath` is the settings file (for [PortMap] and the code page).
    explicit TextPortPrinter(QString settingsPath);

    // Writes the lines to the device of `portName` (see PortPath) within the
    // port time-out (see WriteToDevice). Throws PortError when the name gives
    // no device path (empty, "USB|...", no port: PortRefusal's text) or the
    // device cannot be opened or does not take the text in time.
    void print(const QString& portName, const QStringList& lines) const;

    // The bytes print() writes for `lines`: each line in the code page,
    // followed by CR LF.
    QByteArray encode(const QStringList& lines) const;

private:
    QString settingsPath_;
};

} // namespace zarel
