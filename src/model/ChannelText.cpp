/*
 * Builds a channel label: "CH" with the one-based number, then the trimmed gas name and, only
 * beside a name, its unit.
 */
#include "model/ChannelText.h"

#include "model/clsInstrument.h"

QString ChannelText(const clsInstrument &model, int channel)
{
    QString text = QStringLiteral("CH%1").arg(channel + 1);
    // An index outside the channels keeps only its number, so 7 gives "CH8".
    if (channel < 0 || channel >= clsInstrument::Channels)
        return text;
    const QString gas = model.GasName(channel).trimmed();
    const QString unit = model.GasUnit(channel).trimmed();
    if (!gas.isEmpty())
        text += u' ' + gas;
    if (!gas.isEmpty() && !unit.isEmpty())
        text += u' ' + unit;
    return text;
}
