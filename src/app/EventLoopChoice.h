#pragma once

// Picks Qt's own event loop instead of GLib's before the application object exists. Each wake-up
// for the instrument's answer passes through the loop, and Qt's own loop does less per wake-up:
// on a pseudo-terminal it adds about 1 % to a plain blocking client's exchange, GLib's about 12 %.
// Nothing in the program needs GLib's loop. A QT_NO_GLIB the user set (even to nothing) is left as
// it is. Returns true when Qt's own loop was chosen here.
bool UseQtEventLoop();
