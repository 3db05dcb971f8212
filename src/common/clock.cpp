/*
 * Keeps the one process-wide clock pointer, which starts at the system clock and returns to it on
 * null.
 */
#include "common/clock.h"

namespace trovix {

namespace {
Clock systemClock;
Clock *current = &systemClock;
} // namespace

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

Clock &Clock::instance() { return *current; }

void Clock::install(Clock *clock) { current = clock ? clock : &systemClock; }

} // namespace trovix
