#pragma once

#include <QString>

// Program-wide state of the link, shared with the windows.

// True once data arrived after the last frame sent; False when a frame is sent and when an
// exchange fails by time-out. The main window reads it to tell "no answer" from "bad answer".
inline bool AnswerSeen = false;

// The model the instrument named in its last answer to "RC,R," (the whole answer field text).
inline QString InstrumentModel;

// The one model this program serves.
inline const QString SupportedModel = QStringLiteral("TQ-5000");
