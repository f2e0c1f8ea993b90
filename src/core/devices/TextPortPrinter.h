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

    // Opens the device of `portName` (see PortPath) for writing, writes the
    // lines, flushes and closes. Throws PortError when the name gives no
    // device path (empty, "USB|...") or the device cannot be opened/written.
    void print(const QString& portName, const QStringList& lines) const;

    // The bytes print() writes for `lines`: each line in the code page,
    // followed by CR LF.
    QByteArray encode(const QStringList& lines) const;

private:
    QString settingsPath_;
};

} // namespace zarel
