#pragma once

// Small helpers every test program shares: readable QStrings in failure
// messages and one-value queries.

#include "data/Connection.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <ostream>
#include <string>

// gtest prints a QString through this (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zarel {

// A QString as std::string, for EXPECT_EQ against literals and for << context.
inline std::string s(const QString& t)
{
    return t.toStdString();
}

namespace test {

// The first column of the first row of `sql` on `c`; a null QVariant when
// there is no row. Throws DbError.
inline QVariant scalar(Connection& c, const QString& sql, const QVariantMap& params = {})
{
    QSqlQuery q = c.exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace test
} // namespace zarel
