/*
 * Maps a screen width to the letter size of the call notice.
 */
#include "nursecall/callnotice.h"

namespace trovix::nursecall {

int CallNotice::fontPointSize(int screenWidth)
{
    switch (screenWidth) {
    case 800:
        return 60;
    case 1024:
        return 80;
    case 1280:
        return 100;
    default:
        // 1920 gives 120, 1152 gives 40.
        return screenWidth > 1280 ? 120 : 40;
    }
}

} // namespace trovix::nursecall
