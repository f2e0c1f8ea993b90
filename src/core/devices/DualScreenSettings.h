#pragma once

#include <QString>

namespace zarel {

// One font of the customer's second screen: face, colour as a Windows RGB
// value (red in the low byte) and size in points.
struct DualScreenFont {
    QString name;
    int color = 0xFF0000; // blue
    int size = 28;
};

// What the customer's second screen shows: section doublescreen of the
// settings file.
struct DualScreenSettings {
    enum ShowKind { PaymentInfo = 0, Video = 1, Both = 2 };

    QString TopMain = QStringLiteral("Zarel软件，软件即是一种服务！");
    DualScreenFont TopMainFont;
    QString AccMain = QStringLiteral("~~~~~~~~~~~欢迎光临~~~~~~~~~~~~~~~~");
    DualScreenFont AccMainFont;
    DualScreenFont MainFont;
    int ShowType = PaymentInfo;
    bool ShowTopPic = false;
    bool ShowMainPic = false;
    bool TopScroll = false; // true: the sub-title stands still
    QString TopPictruepath, MainPictruepath, Moviepath;

    // Reads the keys in their order into `s`, which holds the window's
    // values: texts and faces as stored, the numbers as whole numbers. A
    // numeric key that is missing or not a whole number stops the reading
    // there (what was read stays, the rest keeps its value) and gives the
    // reason; empty when everything was read.
    static QString Load(const QString& settingsPath, DualScreenSettings& s);
    // Writes every key but the three file paths. Throws SettingsError.
    void Save(const QString& settingsPath) const;
};

} // namespace zarel
