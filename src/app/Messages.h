#pragma once

#include <QString>
#include <QStringList>

// Numbered message texts. Every message, caption and log text of the program lives in
// resources/strings.tsv (number, tab, text) and is fetched here.

// Fetches text `number` and expands its markers: "~c"/"~C" line break (CR LF), "~t"/"~T" tab,
// "~1".."~9" argument (empty when missing), any other "~x" removed. Arguments are inserted verbatim.
// Throws TqError(ResourceNotFound) when the table has no such number.
QString LoadMessage(int number, const QStringList &args = {});

// True when the table holds `number`.
bool HasMessage(int number);

// "TQ-5000 Alarm ON/OFF P.No.05213": caption of the main window and the password dialog.
QString AppTitle();
