/*
 * Screens a key for an amount box by the text it carries, character by character, without regard
 * to where that text would land.
 */
#include "checkout/AmountKeys.h"

#include <QKeyEvent>

namespace zarel {

bool AmountKeyRefused(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return true;
    }
    return false;
}

} // namespace zarel
