#pragma once

class QFont;
class QWidget;

// Copies the look of `source` onto `target` attribute by attribute: bold, italic, family, size,
// strike-out, underline, weight (weight last, so it wins over bold as it does in a font dialog).
// Qt fonts carry no character set (text is Unicode), so there is nothing to copy for it.
void CopyFont(QFont &target, const QFont &source);

// Gives the form and every widget on it the shared AppFont, so all forms look alike and a font
// read from the configuration file reaches every control. Child objects that are not widgets
// (timers, the link control) have no font and are passed over.
void PropagateAppFont(QWidget *form);
