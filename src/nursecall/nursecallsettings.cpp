/*
 * Copies the nurse-call fields of the terminal settings unchanged into a separate value, so a
 * later change there shows only after a new call.
 */
#include "nursecall/nursecallsettings.h"

#include "shell/settings/terminalsettings.h"

namespace trovix::nursecall {

NurseCallSettings nurseCallSettings(const shell::TerminalSettings &settings)
{
    NurseCallSettings out;
    out.use = settings.lrUse;
    out.folder = settings.lrPath;
    out.fileUse = settings.lrFileUse;
    out.fixedName = settings.lrFest;
    out.pattern = settings.lrVari1;
    out.extension = settings.lrVari2;
    return out;
}

} // namespace trovix::nursecall
