#pragma once

#include <QtGlobal>

// The one clock scale of the program. Every timer interval and clock wait (the link's 100 ms tick,
// the 1 s live-reading poll, 5 s polls and pauses, the main window's clock tick) is given in real
// milliseconds and passed through interval(), so tests can run the same tick counts faster.
// The scale is 1 in the programs; only tests set another one (in process, or through the test
// hosts' seams in tests/support/ProcessSeams.cpp for whole processes).
class TimeSource
{
public:
    static double scale();
    static void setScale(double factor);

    // `ms` real milliseconds at the current scale; never below 1 ms.
    static int interval(int ms);
};
