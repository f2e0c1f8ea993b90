#pragma once

#include <QString>
#include <QStringList>

namespace zarel {

struct PosSession;
class Prompter;
class SerialDisplay;

// The device and receipt settings as the settings screen shows them: texts,
// check boxes, and for each list the index of its chosen item (-1: none).
// The printer port is the text of its box (a list item or anything typed).
struct SystemSetForm {
    // Options
    QString Header, HeaderExplain, Footer, FooterExplain;
    int PrintContent = 0;
    bool PrintDiscount = false, PrintCardNo = false, PrintOrderNo = false, PrintDisAmount = false,
         PrintPOSEmployee = false;
    // HardWareSet
    bool HavePrinter = false;
    QString PrintPort;
    int PrintModel = 0;
    int PaperType = 0;
    bool HaveScreen = false;
    int ScreenType = -1;
    int ScreenPort = -1;
    bool HaveCashBox = false;
    int CashBoxPort = 0;
    int CashBoxCommand = -1;

    // The items of the lists, in their order.
    static const QStringList& PrintContentItems();
    // The fixed port items; the screen adds "USB|" + each installed printer.
    static const QStringList& PrintPortItems();
    static const QStringList& PrintModelItems(); // "Full Quick Pirnt", "User-Defined Tab Print"
    static const QStringList& PaperTypeItems();  // "75mm", "57mm"
    static const QStringList& ScreenTypeItems(); // "MBI-1828单行" stores "MBI-1828"
    static const QStringList& ScreenPortItems();
    static const QStringList& CashBoxPortItems(); // "Connect Printer" (0), ... (1), ... (2)
    // The commands offered for wiring `cashBoxPort` (0, 1, 2); none for others.
    static QStringList CashBoxCommandItems(int cashBoxPort);

    // Chooses wiring `cashBoxPort`: its commands replace the list and the
    // first of them is chosen.
    void chooseWiring(int cashBoxPort);

    // Reads sections Options and HardWareSet of the settings file.
    static SystemSetForm Load(const QString& settingsPath);
    // Writes the keys in the screen's order, lists as their items' stored
    // values (empty when none is chosen). Throws SettingsError.
    void Save(const QString& settingsPath) const;
};

// The display test: saves `form`, opens the display line and shows 8888.88 as
// a bill total. A line that cannot be opened, a failed write or a settings
// error shows its reason as an error, then the error "Testing has failed!";
// the settings stay saved. False on failure.
bool TestPoleDisplay(const QString& settingsPath, const SystemSetForm& form, Prompter& prompter,
                     SerialDisplay& line);
// The drawer test: saves `form`, then opens the drawer as configured; an
// error of the port or the settings file (an unknown HardWareSet.CodePage
// among them), or a port setting that is no port (PortRefusal, told at every
// test), shows its reason as an error, then "Testing has failed!". False on
// failure.
bool TestCashDrawer(const PosSession& session, const SystemSetForm& form, Prompter& prompter);

} // namespace zarel
