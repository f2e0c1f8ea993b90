/*
 * Keeps the lock of the till in one session string, LockPassword: a text means locked, empty means
 * free. The lock window goes through begin, passwordEntered and confirm, or leaves by cancel; the
 * unlock window calls unlock. The object keeps no lock state itself, so another one on the same
 * session sees the same lock.
 */
#include "operators/ScreenLock.h"

#include "app/PosSession.h"
#include "app/Prompter.h"

namespace zarel {

ScreenLock::ScreenLock(PosSession& session, Prompter& prompter)
    : session_(session)
    , prompter_(prompter)
{
}

void ScreenLock::begin()
{
    session_.LockPassword.clear();
}

bool ScreenLock::passwordEntered(const QString& password)
{
    if (!password.isEmpty()) return true;
    prompter_.hint(QStringLiteral("The password can not be empty!"));
    return false;
}

bool ScreenLock::confirm(const QString& password, const QString& confirmation)
{
    // A lock without a password could never be told from no lock.
    if (!passwordEntered(password)) return false;
    if (confirmation != password) {
        prompter_.hint(QStringLiteral("The password is not consistent with the affirmed password!"));
        return false;
    }
    // Reached only when both checks have passed; a refusal above leaves LockPassword as it was.
    session_.LockPassword = password;
    return true;
}

void ScreenLock::cancel()
{
    session_.LockPassword.clear();
}

bool ScreenLock::locked() const
{
    return !session_.LockPassword.isEmpty();
}

bool ScreenLock::unlock(const QString& typed)
{
    if (typed != session_.LockPassword) {
        prompter_.hint(QStringLiteral("The password you input is wrong!"));
        return false;
    }
    session_.LockPassword.clear();
    return true;
}

} // namespace zarel
