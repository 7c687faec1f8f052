/*
 * Fills the window registry with factories for the staff, payroll and duty windows, keyed by the
 * win:: identifiers. Each factory builds a new window from the WindowContext's session, prompter,
 * clock and main-window name, gives it the parent it is handed, and maximises it. The three staff
 * commands all build TFormInputTeacher and differ only in the Task they pass.
 */
#include "registrar/staff/StaffRegistration.h"

#include "registrar/base/WindowIds.h"
#include "registrar/base/MainHost.h"
#include "registrar/base/WindowRegistry.h"
#include "registrar/staff/TFormInputTeacher.h"
#include "registrar/staff/TFormZhiRi.h"
#include "registrar/staff/TFormgongzi.h"

namespace oa {

namespace {

QWidget* maximised(QWidget* w)
{
    w->setWindowState(Qt::WindowMaximized);
    return w;
}

// Captures task by value, so each registered factory keeps its own Task after this call returns.
WindowFactory staffWindow(TFormInputTeacher::Task task)
{
    return [task](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFormInputTeacher(ctx.session, ctx.prompter, ctx.clock, task, ctx.main.tname(), parent));
    };
}

}  // namespace

void registerStaffWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::StaffUsers), staffWindow(TFormInputTeacher::Task::Accounts));
    WindowRegistry::add(QString::fromLatin1(win::StaffAddressBook), staffWindow(TFormInputTeacher::Task::AddressBook));
    WindowRegistry::add(QString::fromLatin1(win::StaffPersonnel), staffWindow(TFormInputTeacher::Task::Personnel));
    WindowRegistry::add(QString::fromLatin1(win::Payroll), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFormgongzi(ctx.session, ctx.prompter, ctx.clock, ctx.main.tname(), ctx.main.serverAddress(), parent));
    });
    WindowRegistry::add(QString::fromLatin1(win::DutyRoster), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFormZhiRi(ctx.session, ctx.prompter, ctx.clock, ctx.main.tname(), parent));
    });
}

}  // namespace oa
