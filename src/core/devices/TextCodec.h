#pragma once

#include <QByteArray>
#include <QString>

namespace zarel {

// Converts text into the bytes of one code page through iconv; a character
// the code page lacks becomes "?". Stands in for the system's ANSI code page.
class TextCodec {
public:
    // `codePage` is an iconv name such as "GBK"; throws PosError naming it
    // when iconv does not know it.
    explicit TextCodec(const QString& codePage);

    // The code page of the settings file at `settingsPath`: HardWareSet.CodePage,
    // "GBK" when empty. A name iconv does not know throws SettingsValueError
    // naming the setting and its value.
    static TextCodec fromSettings(const QString& settingsPath);

    const QString& codePage() const { return codePage_; }
    // The bytes of `text` in this code page.
    QByteArray encode(const QString& text) const;

private:
    QString codePage_;
};

} // namespace zarel
