/*
 * Formats wall-clock times with strftime; the local and UTC versions differ only in the calendar
 * conversion they pass in.
 */
#include "base/time.hpp"

#include <clocale>
#include <ctime>
#ifdef __APPLE__
#include <xlocale.h>
#endif

namespace kestrune {
namespace {

std::string format_time(WallTime time, const char* format, std::tm* (*to_calendar)(const std::time_t*, std::tm*)) {
    // Opened once and kept, so the result does not depend on the process's locale.
    static const locale_t english = newlocale(LC_TIME_MASK, "C", nullptr);
    const auto seconds = WallClock::to_time_t(time);
    std::tm calendar{};
    to_calendar(&seconds, &calendar);
    char text[128];
    // strftime_l returns 0 when the result does not fit, which gives an empty string.
    return {text, strftime_l(text, sizeof text, format, &calendar, english)};
}

}  // namespace

std::string format_local_time(WallTime time, const char* format) { return format_time(time, format, localtime_r); }

std::string format_utc_time(WallTime time, const char* format) { return format_time(time, format, gmtime_r); }

}  // namespace kestrune
