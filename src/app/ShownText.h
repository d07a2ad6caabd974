#pragma once

#include <QString>
#include <QStringView>

// `text` made safe to show on a terminal or in a message: every control character (C0, DEL and
// the C1 range 80-9F) becomes its hexadecimal code in brackets ("[1B]"), so that no byte from an
// instrument answer or a file can move the cursor, recolour a terminal or hide a line. With
// `keepLineBreaks`, LF stays as it is (for texts of several lines made by the program itself).
QString ShownText(QStringView text, bool keepLineBreaks = false);
