#pragma once

#include <QString>

#include <optional>

namespace zarel {

class TDMFM;

// A shopping guide: a JBEmployee row that serves on the shop floor.
struct Guide {
    QString EmployeeNo;
    QString EmployeeCode;
    QString EmployeeName;
};

// The columns a guide can be looked up by.
enum class GuideColumn { EmployeeNo, EmployeeCode };

// The first active guide (Stopflag not 1, a missing Stopflag counting as not
// passing, QTEmployeeFlag 1) of the current work mode's database whose
// `column` equals `value`; nullopt when there is none. Throws DbError.
std::optional<Guide> QueryGuide(TDMFM& dm, GuideColumn column, const QString& value);

} // namespace zarel
