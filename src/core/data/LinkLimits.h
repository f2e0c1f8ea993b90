#pragma once

#include <QString>
#include <QStringList>

namespace zarel {

// How long the till waits on its head office, from [LinkSet] of the settings
// file. A value that is empty or not a whole number takes its default; one
// outside its range is taken as the nearest end of the range.
struct LinkLimits {
    int connectSeconds = 4;  // ConnectTimeout (1-60): opening a connection, asking whether the server answers
    int answerSeconds = 3;   // AnswerTimeout (1-120): a statement left without a byte this long has its link checked
    int lockSeconds = 5;     // LockTimeout (1-60): waiting for a row another till holds
    int probeSeconds = 10;   // ProbeInterval (1-600): how often a till offline after a fault asks whether the server answers
    bool autoOnline = true;  // AutoOnline (1/0): a till offline after a fault goes back online by itself
};

// The limits of the settings file at `settingsPath` (defaults where it has none).
LinkLimits ReadLinkLimits(const QString& settingsPath);

// The libpq connection options that bound every wait of one head office
// connection: connect time-out (`connectSeconds`), keepalives and
// tcp_user_timeout (a link that stops answering is dropped by the kernel
// within about answer + connect seconds), and, in the session options, the
// lock wait and, with `statementTimeoutMs` > 0, the statement time-out.
QStringList LinkOptions(const LinkLimits& limits, int connectSeconds, int statementTimeoutMs);

// What the cashier reads, before the server's own text, when a statement
// gave up waiting for a row another till holds (SQLSTATE 55P03): not a link
// fault, the till stays online.
QString LockTimeoutText();

} // namespace zarel
