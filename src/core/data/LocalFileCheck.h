#pragma once

#include <QString>
#include <QStringList>

namespace zarel {

class Connection;

// SQLite's quick check of the local file (`table` and its indexes only when
// given): empty when the file is sound, else the problems it reports, at most
// `limit` of them. A check that cannot even read the file reports the
// database's error text as its one problem. Never throws.
QStringList LocalFileProblems(const Connection& c, const QString& table = QString(), int limit = 5);

// The quick check of the tables whose rows exist nowhere else until they are
// uploaded (bills, their lines, held bills, shift records, the bill counters,
// the pending shift amounts, the download positions); master data, which a
// download brings again, is left out so the check stays quick however large
// the goods data grow. Tables the file lacks are skipped.
QStringList TillDataProblems(const Connection& c, int limit = 5);

// The message a damaged local file is refused with, naming its problems.
QString DamagedLocalFileText(const QStringList& problems);

} // namespace zarel
