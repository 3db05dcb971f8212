/*
 * Maps a screen width in pixels to the context's size class.
 */
#include "shell/terminalcontext.h"

namespace trovix::shell {

int TerminalContext::sizeClassForWidth(int width)
{
    if (width >= 1280)
        return 4;
    if (width == 1024)
        return 3;
    return 2;
}

} // namespace trovix::shell
