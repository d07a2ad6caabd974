#pragma once

#include <QtGlobal>

// The one clock scale of the program. Every timer interval and clock wait (the link's 100 ms tick,
// the 1 s live-reading poll, 5 s polls and pauses, the main window's clock tick) is given in real
// milliseconds and passed through interval(), so tests can run the same tick counts faster.
// The scale is 1 in normal use; the environment variable TQ_TIME_SCALE (for example 0.05) sets it
// for whole processes started by end-to-end tests and benchmarks.
class TimeSource
{
public:
    static double scale();
    static void setScale(double factor);

    // `ms` real milliseconds at the current scale; never below 1 ms.
    static int interval(int ms);
};
