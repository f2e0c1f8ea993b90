/*
 * Encodes Qt text into the bytes of a named code page by way of UTF-8 and iconv. The codec object
 * holds only the page's name: the constructor opens a descriptor just to prove that iconv knows
 * it, and encode() opens its own for each call, so no shift state carries over from one text to
 * the next. fromSettings() picks the name from the settings file and reports a bad one as a
 * settings error.
 */
#include "devices/TextCodec.h"

#include "app/PosError.h"
#include "app/SettingsValueError.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace zarel {

namespace {

// An iconv descriptor from UTF-8 to `codePage`, closed on scope exit.
class Converter {
public:
    // iconv_open reports an unknown name by returning -1 cast to a pointer, not null, which is why
    // ok() compares with that value.
    explicit Converter(const QString& codePage)
        : cd_(iconv_open(codePage.toLatin1().constData(), "UTF-8"))
    {
    }
    ~Converter()
    {
        if (ok()) iconv_close(cd_);
    }
    // Two copies would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
size_t utf8Length(unsigned char lead)
{
    // Lead byte 0xE4 gives 3 and 0xF0 gives 4; a continuation byte (0x80 to 0xBF) or one from 0xF8
    // up gives 1.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

[[noreturn]] void throwUnknown(const QString& codePage)
{
    throw PosError(QStringLiteral("The code page \"%1\" is not known").arg(codePage));
}

} // namespace

TextCodec::TextCodec(const QString& codePage) : codePage_(codePage)
{
    if (!Converter(codePage_).ok()) throwUnknown(codePage_);
}

TextCodec TextCodec::fromSettings(const QString& settingsPath)
{
    const QString section = QStringLiteral("HardWareSet"), key = QStringLiteral("CodePage");
    const QString page = ReadSetting(settingsPath, section, key).trimmed();
    if (page.isEmpty()) return TextCodec(QStringLiteral("GBK"));
    // Tested before the constructor does, so that the error names the setting instead of being a
    // plain PosError.
    if (!Converter(page).ok()) throw SettingsValueError(section, key, page, QStringLiteral("a known code page"));
    return TextCodec(page);
}

QByteArray TextCodec::encode(const QString& text) const
{
    Converter conv(codePage_);
    if (!conv.ok()) throwUnknown(codePage_);

    QByteArray in = text.toUtf8();
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());

    QByteArray out;
    out.resize(in.size() * 2 + 16);
    size_t used = 0;
    // Grows the buffer to more than twice its size when fewer than `need` bytes are free; outPtr
    // must be taken again afterwards, as the data may have moved.
    auto room = [&](size_t need) {
        if (static_cast<size_t>(out.size()) - used < need) out.resize(static_cast<qsizetype>(used + need + out.size()));
    };

    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        const size_t r = iconv(conv.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        // Only -1 is a failure; a positive result counts inexact conversions. errno is read
        // straight after, before another call can change it.
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            room(64);
            continue;
        }
        // A character the code page lacks (or a broken sequence): one "?".
        const size_t skip = std::min(utf8Length(static_cast<unsigned char>(*inPtr)), inLeft);
        // iconv stops at the start of the offending sequence, so skipping it whole gives one "?"
        // per character: a 4-byte emoji between A and B becomes "A?B" in GBK. The skip is at least
        // 1, so the loop ends.
        inPtr += skip;
        inLeft -= skip;
        room(1);
        out[static_cast<qsizetype>(used++)] = '?';
    }
    // Return a stateful code page to its initial shift state.
    while (true) {
        char* outPtr = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        const size_t r = iconv(conv.get(), nullptr, nullptr, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (r == static_cast<size_t>(-1) && errno == E2BIG) {
            room(64);
            continue;
        }
        break;
    }
    out.resize(static_cast<qsizetype>(used));
    return out;
}

} // namespace zarel
