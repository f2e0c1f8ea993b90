#pragma once

#include <QString>

namespace zarel {

struct PosSession;
class Prompter;

// The screen lock over the session's LockPassword: the lock window chooses
// the password, the unlock window takes it back. Comparisons are exact,
// letter case included. Refusals are shown as hints.
class ScreenLock {
public:
    ScreenLock(PosSession& session, Prompter& prompter);

    // The lock window is shown: no lock yet (LockPassword := empty).
    void begin();
    // Enter in "Password:": false, with "The password can not be empty!",
    // when it is empty.
    bool passwordEntered(const QString& password);
    // Enter in "Confirm Password:": a confirmation that differs gives "The
    // password is not consistent with the affirmed password!" and false;
    // otherwise the till is locked with `password`.
    bool confirm(const QString& password, const QString& confirmation);
    // Esc on the lock window: the till is not locked.
    void cancel();
    // True while a lock password is set.
    bool locked() const;
    // The unlock window's Enter: a text other than the lock password gives
    // "The password you input is wrong!" and false; the right one ends the
    // lock.
    bool unlock(const QString& typed);

private:
    PosSession& session_;
    Prompter& prompter_;
};

} // namespace zarel
