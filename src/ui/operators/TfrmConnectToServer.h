#pragma once

#include "app/TfrmRootSui.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QStackedWidget;

namespace zarel {

class TDMFM;

// The "Login" window with two pages whose tabs are hidden; the caller picks
// the page. Page 0 holds the head office server settings: it tests a
// connection and, on OK, stores server, administrator, sealed password and
// engine in section ConnectSet. Page 1 logs a cashier of the session's shop
// in and sets the session's cashier fields.
class TfrmConnectToServer : public TfrmRootSui {
    Q_OBJECT
public:
    enum Page { ServerPage = 0, LoginPage = 1 };

    TfrmConnectToServer(TDMFM& dm, Page page, QWidget* parent = nullptr);

    // True once OK on page 0 has tested and stored the server settings.
    bool blnIsConnected() const { return blnIsConnected_; }
    // True once OK on page 1 has logged a cashier in.
    bool blnIsLogin() const { return blnIsLogin_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Enter in the cashier password presses OK.
    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;

private:
    QWidget* buildServerPage();
    QWidget* buildLoginPage();

    void tryConnect();
    void saveServer();
    void login();
    // The settings value of ConnectSet.Engine for the chosen server type.
    QString chosenEngine() const;
    // TestServerConnection with the engine chosen on the page.
    bool testServer(const QString& server, const QString& admin, const QString& password);

    TDMFM& dm_;
    Page page_;
    bool blnIsConnected_ = false;
    bool blnIsLogin_ = false;

    QStackedWidget* pages_;
    QComboBox* cmbServerType_ = nullptr;
    QLineEdit* edtServerName_ = nullptr;
    QLineEdit* edtDBAName_ = nullptr;
    QLineEdit* edtDBAPSW_ = nullptr;
    QPushButton* btnTryConnect_ = nullptr;
    QPushButton* btnServerOK_ = nullptr;
    QPushButton* btnServerCancel_ = nullptr;

    QLineEdit* edtShopName_ = nullptr;
    QLineEdit* edtCashierCode_ = nullptr;
    QLineEdit* edtCashierPassword_ = nullptr;
    QPushButton* btnLoginOK_ = nullptr;
    QPushButton* btnLoginCancel_ = nullptr;
};

} // namespace zarel
