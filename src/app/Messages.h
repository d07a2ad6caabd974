#pragma once

#include "messages/MessageId.h"

#include <QString>
#include <QStringList>

// Numbered message texts. Every message, caption and log text of the program lives in
// resources/strings.tsv (number, tab, name, tab, text) and is fetched here by its name.

// Fetches text `id` and expands its markers: "~c"/"~C" line break (CR LF), "~t"/"~T" tab,
// "~1".."~9" argument (empty when missing), any other "~x" removed. Arguments are inserted verbatim.
// The names (messages/MessageId.h) are made from the table at build time, so every id has a text.
QString LoadMessage(Msg id, const QStringList &args = {});

// The same by number, for a text the table may or may not hold (an optional entry such as the
// language marker 101): throws TqError(ResourceNotFound) when it has no such number.
QString LoadMessageNumber(int number, const QStringList &args = {});

// True when the table holds `number`.
bool HasMessage(int number);

// "TQ-5000 Alarm ON/OFF P.No.05213": caption of the main window and the password dialog.
QString AppTitle();
