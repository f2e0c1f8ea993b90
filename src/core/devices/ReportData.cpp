/*
 * Keeps report variables as an ordered list of name and text pairs, and fills in the set taken
 * from the session and the settings file. Setting and reading both scan the list for the exact
 * name, case included. SetReportVariables goes through setVariable, so running it again on the
 * same report refreshes the values instead of adding doubles.
 */
#include "devices/ReportData.h"

#include "app/PosSession.h"
#include "devices/GeneralNumber.h"
#include "settings/Settings.h"

namespace zarel {

void ReportData::setVariable(const QString& name, const QString& text)
{
    for (auto& v : variables) {
        if (v.first == name) {
            v.second = text;
            return;
        }
    }
    variables.append({name, text});
}

QString ReportData::variable(const QString& name) const
{
    for (const auto& v : variables)
        if (v.first == name) return v.second;
    // An unset name and a name set to empty text look the same to the caller.
    return QString();
}

void SetReportVariables(const PosSession& s, ReportData& report)
{
    auto option = [&](const char* key) {
        return ReadSetting(s.SettingsPath, QStringLiteral("Options"), QString::fromLatin1(key));
    };
    report.setVariable(QStringLiteral("Tab title 1"), option("Header"));
    report.setVariable(QStringLiteral("Tab title 2"), option("HeaderExplain"));
    report.setVariable(QStringLiteral("Tab footnote 1"), option("Footer"));
    report.setVariable(QStringLiteral("Tab footnote 2"), option("FooterExplain"));
    report.setVariable(QStringLiteral("Shop Code"), s.ShopCode);
    report.setVariable(QStringLiteral("Shop Name"), s.ShopName);
    report.setVariable(QStringLiteral("Warehouse name"), s.StoreName);
    report.setVariable(QStringLiteral("Cashier code"), s.CashierCode);
    report.setVariable(QStringLiteral("Cashier name"), s.CashierName);
    report.setVariable(QStringLiteral("Guide code"), s.EmployeeCode);
    report.setVariable(QStringLiteral("Guide name"), s.EmployeeName);
    report.setVariable(QStringLiteral("Cardholder name"), s.CardHolderName);
    // Variables hold only text, so the points are formatted here.
    report.setVariable(QStringLiteral("Consumption marks"), GeneralNumber(s.CardPointTotal));
}

} // namespace zarel
