#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zarel::test {

// The text of the PDF file at `path` as pdftotext (poppler-utils) reads it,
// layout kept, pages separated by form feeds; a text starting "<pdftotext
// failed" when it cannot be read.
inline QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1 %2>").arg(p.errorString(), QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace zarel::test
