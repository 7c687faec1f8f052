/*
 * Runs a headless import's steps in a fixed order and, only when saving, writes a login record
 * naming the operating-system user and computer just before the save.
 */
#include "registrar/imports/framework/CliIo.h"

#include "common/accounts/Accounts.h"
#include "common/platform/Machine.h"

namespace oa {

namespace {

void recordHeadlessImport(Session& s)
{
    Machine machine;
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    // USER is tried first, then USERNAME, and "?" is used when both are empty. The user, the
    // user@computer text and the address are each cut to 50 characters.
    if (user.isEmpty()) user = QStringLiteral("?");
    const QString who = (user + QLatin1Char('@') + machine.localComputerName()).left(50);
    Accounts::recordLogin(s, user.left(50), who, machine.localIPAddress().left(50), QStringLiteral("命令行导入"));
}

}  // namespace

// A nonzero status from load or check stops the run, so save never follows a failed check. save is
// called without a test, so it must be set whenever saving is true.
int runHeadlessImport(Session& s, bool saving, const HeadlessSteps& steps)
{
    if (steps.load)
        if (const int rc = steps.load()) return rc;
    if (steps.check)
        if (const int rc = steps.check()) return rc;
    if (!saving) {
        if (steps.notSaved) steps.notSaved();
        return 0;
    }
    recordHeadlessImport(s);
    return steps.save();
}

}  // namespace oa
