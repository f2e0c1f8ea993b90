/*
 * Converts the Options and HardWareSet sections of the settings file to list indexes, texts and
 * flags, converts them back, and tries out the display and the drawer with them. Some lists are
 * stored as the chosen item's text, which Load looks up to get the index, and others as a number.
 * The two tests save the form first and then work from the file, so they exercise the settings as
 * stored. A test that fails goes through one helper, which shows the reason and a closing message.
 */
#include "settings/SystemSetForm.h"

#include "app/PosError.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "devices/CashDrawer.h"
#include "devices/PoleDisplay.h"
#include "devices/PortPath.h"
#include "devices/SerialDisplay.h"
#include "settings/Settings.h"

namespace zarel {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kHardWare = QStringLiteral("HardWareSet");
const QString kTestFailed = QStringLiteral("Testing has failed!");
// The list shows this label while the file holds kMbiValue; Load and Save translate between the
// two.
const QString kMbiItem = QStringLiteral("MBI-1828单行");
const QString kMbiValue = QStringLiteral("MBI-1828");

// An index outside the list gives the empty text, so -1 (nothing chosen) is saved as an empty
// value.
QString itemAt(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

// The device flags are stored as Y and N, the receipt flags as 1 and 0. Load compares with the yes
// word exactly, so any other text, a missing key included, reads as off.
QString flag(bool on, const char* yes, const char* no)
{
    return QLatin1String(on ? yes : no);
}

} // namespace

// The file stores these texts themselves, so rewording an item makes Load miss values saved under
// the old wording and fall back to index 0.
const QStringList& SystemSetForm::PrintContentItems()
{
    static const QStringList items = {QStringLiteral("Name+Qty+Price+Amount"), QStringLiteral("Code+Qty+Price+Amount"),
                                      QStringLiteral("Bar Code+Qty+Price+Amount")};
    return items;
}

const QStringList& SystemSetForm::PrintPortItems()
{
    static const QStringList items = {QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("Com1"),
                                      QStringLiteral("Com2"), QStringLiteral("Com3"), QStringLiteral("Com4"),
                                      QStringLiteral("LPT3")};
    return items;
}

// The file stores the index, 0 or 1, so the order must stay as it is while the texts can change
// without touching saved settings. PaperTypeItems follows the same rule.
const QStringList& SystemSetForm::PrintModelItems()
{
    static const QStringList items = {QStringLiteral("Full Quick Pirnt"), QStringLiteral("User-Defined Tab Print")};
    return items;
}

const QStringList& SystemSetForm::PaperTypeItems()
{
    static const QStringList items = {QStringLiteral("75mm"), QStringLiteral("57mm")};
    return items;
}

// Stored by text and looked up again by text, so the order is free but the wording is not: the
// stored text is also what selects the model in the display test.
const QStringList& SystemSetForm::ScreenTypeItems()
{
    static const QStringList items = {QStringLiteral("LED11"),        QStringLiteral("LED12"),
                                      kMbiItem,                       QStringLiteral("DIY-PDLED8"),
                                      QStringLiteral("DIY-PDVFD8CV"), QStringLiteral("LCD-DSP430"),
                                      QStringLiteral("LCD-DSP440"),   QStringLiteral("IC-851A"),
                                      QStringLiteral("IC-851B")};
    return items;
}

const QStringList& SystemSetForm::ScreenPortItems()
{
    static const QStringList items = {QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"),
                                      QStringLiteral("Com4")};
    return items;
}

// The position is the stored value, and CashBoxCommandItems and TestCashDrawer both branch on it,
// so a reordered list would give saved settings another wiring.
const QStringList& SystemSetForm::CashBoxPortItems()
{
    static const QStringList items = {QStringLiteral("Connect Printer"), QStringLiteral("Connect Cashbox Card"),
                                      QStringLiteral("Connect Client Display")};
    return items;
}

QStringList SystemSetForm::CashBoxCommandItems(int cashBoxPort)
{
    switch (cashBoxPort) {
    case 0:
        return {QStringLiteral("27+112+0+50+250"), QStringLiteral("27+112+0+60+255"), QStringLiteral("27+112+07")};
    case 1:
        return {QStringLiteral("Open1.com"), QStringLiteral("Open2.com"), QStringLiteral("Open3.com"),
                QStringLiteral("Open4.com")};
    case 2:
        return {QStringLiteral("2+77")};
    default:
        return {};
    }
}

// An index left over from the previous wiring would point into a different list, so the command is
// reset: wiring 2 selects "2+77" at index 0, while a wiring without commands, such as 3, gives -1.
void SystemSetForm::chooseWiring(int cashBoxPort)
{
    CashBoxPort = cashBoxPort;
    CashBoxCommand = CashBoxCommandItems(cashBoxPort).isEmpty() ? -1 : 0;
}

SystemSetForm SystemSetForm::Load(const QString& path)
{
    auto options = [&](const char* key) { return ReadSetting(path, kOptions, QLatin1String(key)); };
    auto hardware = [&](const char* key) { return ReadSetting(path, kHardWare, QLatin1String(key)); };
    SystemSetForm f;
    f.Header = options("Header");
    f.HeaderExplain = options("HeaderExplain");
    f.Footer = options("Footer");
    f.FooterExplain = options("FooterExplain");
    // indexOf gives -1 for a missing or unknown text; the maximum turns that into 0, so some
    // content is always chosen.
    f.PrintContent = std::max<int>(0, PrintContentItems().indexOf(options("PrintContent")));

    f.HavePrinter = hardware("HavePrinter") == QLatin1String("Y");
    // A port not among the fixed items (a "USB|" printer, a typed name) is
    // shown as the box's text, kept as it is.
    f.PrintPort = hardware("PrintPort");
    f.PrintModel = hardware("PrintModel") == QLatin1String("1") ? 1 : 0;
    f.PaperType = hardware("PaperType") == QLatin1String("1") ? 1 : 0;

    f.HaveScreen = hardware("HaveScreen") == QLatin1String("Y");
    const QString screenType = hardware("ScreenType");
    // Only the stored form selects the MBI item: "MBI-1828" gives index 2, while the label itself
    // found in the file counts as unknown and gives -1, though a plain lookup would have matched
    // it.
    f.ScreenType = screenType == kMbiValue ? ScreenTypeItems().indexOf(kMbiItem)
                   : screenType == kMbiItem ? -1
                                            : ScreenTypeItems().indexOf(screenType);
    f.ScreenPort = ScreenPortItems().indexOf(hardware("ScreenPort"));

    f.HaveCashBox = hardware("HaveCashBox") == QLatin1String("Y");
    const QString wiring = hardware("CashBoxPort");
    // Anything but "1" or "2" becomes wiring 0, so the command lookup that follows always has a
    // list to search.
    f.CashBoxPort = wiring == QLatin1String("1") ? 1 : wiring == QLatin1String("2") ? 2 : 0;
    // Needs CashBoxPort set first, because the same text is valid for one wiring only: "Open3.com"
    // gives 2 under wiring 1 and -1 under wiring 0.
    f.CashBoxCommand = CashBoxCommandItems(f.CashBoxPort).indexOf(hardware("CashBoxCommand"));

    f.PrintDiscount = options("PrintDiscount") == QLatin1String("1");
    f.PrintCardNo = options("PrintCardNo") == QLatin1String("1");
    f.PrintOrderNo = options("PrintOrderNo") == QLatin1String("1");
    f.PrintDisAmount = options("PrintDisAmount") == QLatin1String("1");
    f.PrintPOSEmployee = options("PrintPOSEmployee") == QLatin1String("1");
    return f;
}

// Each key is a separate write, so when one throws, the keys before it already hold their new
// values and the later ones keep their old.
void SystemSetForm::Save(const QString& path) const
{
    auto options = [&](const char* key, const QString& v) { WriteSetting(path, kOptions, QLatin1String(key), v); };
    auto hardware = [&](const char* key, const QString& v) { WriteSetting(path, kHardWare, QLatin1String(key), v); };
    options("Header", Header);
    options("HeaderExplain", HeaderExplain);
    options("Footer", Footer);
    options("FooterExplain", FooterExplain);
    options("PrintContent", itemAt(PrintContentItems(), PrintContent));
    hardware("PrintPort", PrintPort);
    const QString screenType = itemAt(ScreenTypeItems(), ScreenType);
    hardware("ScreenType", screenType == kMbiItem ? kMbiValue : screenType);
    hardware("ScreenPort", itemAt(ScreenPortItems(), ScreenPort));
    // The index counts within the list of the current wiring; one beyond that list, such as 1
    // under wiring 2, is stored as empty.
    hardware("CashBoxCommand", itemAt(CashBoxCommandItems(CashBoxPort), CashBoxCommand));
    hardware("HavePrinter", flag(HavePrinter, "Y", "N"));
    hardware("PrintModel", QString::number(PrintModel == 1 ? 1 : 0));
    hardware("PaperType", QString::number(PaperType == 1 ? 1 : 0));
    hardware("HaveScreen", flag(HaveScreen, "Y", "N"));
    hardware("HaveCashBox", flag(HaveCashBox, "Y", "N"));
    hardware("CashBoxPort", QString::number(CashBoxPort));
    options("PrintDiscount", flag(PrintDiscount, "1", "0"));
    options("PrintCardNo", flag(PrintCardNo, "1", "0"));
    options("PrintOrderNo", flag(PrintOrderNo, "1", "0"));
    options("PrintDisAmount", flag(PrintDisAmount, "1", "0"));
    options("PrintPOSEmployee", flag(PrintPOSEmployee, "1", "0"));
}

namespace {

// A failed device test: why (when it is known), then "Testing has failed!".
bool testFailed(Prompter& prompter, const QString& reason)
{
    // Always returns false, so that a test can show its messages and leave in one statement.
    if (!reason.isEmpty()) prompter.error(reason);
    prompter.error(kTestFailed);
    return false;
}

} // namespace

bool TestPoleDisplay(const QString& path, const SystemSetForm& form, Prompter& prompter, SerialDisplay& line)
{
    try {
        // The calls below take the path and not the form, so the entered values must be in the
        // file before the line is opened.
        form.Save(path);
        OpenPoleDisplay(path, line);
        if (!form.HaveScreen) return true;
        // Read back from the file to get the stored name, "MBI-1828" and not the list's label.
        const QString type = ReadSetting(path, kHardWare, QStringLiteral("ScreenType"));
        // A model the line is opened for must have it open now.
        if (PoleDisplayBaud(type) > 0 && line.openPath().isEmpty()) return testFailed(prompter, line.lastError());
        // The groups go out in order, and the first one that fails ends the test with the line's
        // own error.
        for (const QByteArray& group : PoleDisplayBytes(path, type, PoleBillTotal, 8888.88))
            if (!line.com_send(group)) return testFailed(prompter, line.lastError());
        return true;
    } catch (const PosError& e) {
        // SettingsError derives from PosError, so a failed save is reported here in the same way
        // as a device error.
        return testFailed(prompter, e.text());
    }
}

bool TestCashDrawer(const PosSession& session, const SystemSetForm& form, Prompter& prompter)
{
    try {
        form.Save(session.SettingsPath);
        // A port setting that is no port is told at every test, not once.
        const QString& path = session.SettingsPath;
        const QString wiring = ReadSetting(path, kHardWare, QStringLiteral("CashBoxPort"));
        // Picks the setting that names the port the drawer hangs on: the printer's for wiring 0,
        // the display's for wiring 2. Wiring 1 uses neither, so its key stays empty and the port
        // check is skipped.
        const QString key = wiring == QLatin1String("0")   ? QStringLiteral("PrintPort")
                            : wiring == QLatin1String("2") ? QStringLiteral("ScreenPort")
                                                           : QString();
        const QString refusal = key.isEmpty() ? QString() : PortRefusal(path, key, ReadSetting(path, kHardWare, key));
        if (!refusal.isEmpty()) return testFailed(prompter, refusal);
        OpenCashDrawer(session, prompter);
        return true;
    } catch (const PosError& e) {
        return testFailed(prompter, e.text());
    }
}

} // namespace zarel
