#pragma once

// A till whose cash drawer is wired through the receipt printer on LPT1,
// mapped to a plain file in its program folder.
#include "devices/CashDrawer.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zarel::test {

class DrawerPortFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        set("HaveCashBox", "Y");
        set("CashBoxPort", "0");
        set("HavePrinter", "Y");
        set("PrintPort", "LPT1");
        WriteSetting(dir.settingsPath(), "PortMap", "LPT1", port);
    }
    void set(const char* key, const QString& value) { WriteSetting(dir.settingsPath(), "HardWareSet", key, value); }
    bool open() { return OpenCashDrawer(dir.session, dir.prompter); }
    // What reached the port file; "<not written>" when nothing did.
    QByteArray written() const
    {
        QFile f(port);
        if (!f.open(QIODevice::ReadOnly)) return "<not written>";
        return f.readAll();
    }

    ProgramDir dir;
    QString port = dir.path() + "/lpt1.out";
};

} // namespace zarel::test
