#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <utility>

namespace zarel {

struct PosSession;

// What a report template is filled from: named text variables and the rows
// of one dataset (each row a record of the dataset's columns).
struct ReportData {
    QList<std::pair<QString, QString>> variables; // name -> text, in the order set
    QList<QSqlRecord> rows;

    // Sets variable `name` to `text`, replacing an earlier value.
    void setVariable(const QString& name, const QString& text);
    // The text of variable `name`; empty when it is not set.
    QString variable(const QString& name) const;
};

// Sets the thirteen variables every template report of the till receives:
// receipt titles and footnotes from section Options of the settings file, the
// shop, store, cashier, shopping guide and card holder of `session`, and
// "Consumption marks" (the card's points) in general number form.
void SetReportVariables(const PosSession& session, ReportData& report);

} // namespace zarel
