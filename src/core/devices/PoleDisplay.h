#pragma once

#include "devices/SerialDisplay.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zarel {

class Prompter;

// What the customer pole display is asked to show.
enum PoleDisplayKind { PoleBillTotal = 1, PoleAmountReceived = 2, PoleChange = 3 };

// (Re)opens the display line when HardWareSet.HaveScreen of the settings file
// is "Y": com_rest, then com_init on the ScreenPort number at the line speed
// of the ScreenType model (models without a known speed are not opened, nor
// is a ScreenPort that is no port at all: PortRefusal). Never throws for the
// line and shows no message.
void OpenPoleDisplay(const QString& settingsPath, SerialDisplay& line = SerialDisplay::process());

// Shows `amount` as `kind` (1 bill total, 2 amount received, 3 change; any
// other kind without lamp or label) when HaveScreen is "Y": sends the byte
// groups of the ScreenType model on the open line, one com_send each. A code
// page iconv does not know never fails a sale: the text goes as plain ASCII
// (other characters "?") and, when a prompter is given, the first time a name
// is met in the process shows "The code page [name] of HardWareSet.CodePage
// is not known: the pole display shows plain characters only.". A ScreenPort
// that is no port at all is told through `prompter` once per start and
// nothing is sent. False when the line did not take a group (the line's
// lastError says why; the groups after it are not sent), else true.
bool ShowOnPoleDisplay(const QString& settingsPath, int kind, double amount,
                       SerialDisplay& line = SerialDisplay::process());
bool ShowOnPoleDisplay(const QString& settingsPath, int kind, double amount, Prompter* prompter,
                       SerialDisplay& line = SerialDisplay::process());

// The line speed of display model `screenType`; 0 for a model the line is
// not opened for ("LCD-DSP430" and unknown names).
int PoleDisplayBaud(const QString& screenType);

// The byte groups model `screenType` is sent to show `amount` as `kind`, text
// in the code page of the settings file at `settingsPath` (plain ASCII when
// that is unknown); none for models that show nothing.
QList<QByteArray> PoleDisplayBytes(const QString& settingsPath, const QString& screenType, int kind,
                                   double amount);

} // namespace zarel
