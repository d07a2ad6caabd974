// read: every setting of the instrument and its latest calibrations, as text or as one JSON object
// whose keys are the settings-model property names.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "cli/CtlSettingsText.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonDocument>
#include <QJsonObject>

int CmdRead(CtlSession &s)
{
    if (!s.options().args.isEmpty()) {
        CtlSession::fail(QStringLiteral("read takes no arguments"));
        return ExitUsage;
    }
    uclKdif &link = s.link();
    clsInstrument &model = s.model();
    QObject::connect(&link, &uclKdif::InstMessage, [](const QString &m) { CtlSession::progress(m); });

    CtlSession::progress(QStringLiteral("Reading the instrument ..."));
    // Any progress messages from the link during the read are passed on as progress lines.
    if (!link.GetInstrument(&model)) {
        CtlSession::fail(
            QStringLiteral("the read failed at \"%1\": %2").arg(link.ReadFailCommand(), s.failureCause()));
        // A FailLine of HC,R gets advice to set the clock; any other non-empty FailLine is shown
        // as it stands.
        if (model.FailLine() == u"HC,R")
            CtlSession::fail(
                QStringLiteral("FailLine HC,R: the instrument's clock holds no valid date; set the clock "
                               "and read again"));
        else if (!model.FailLine().isEmpty())
            CtlSession::fail(QStringLiteral("FailLine %1").arg(model.FailLine()));
        return ExitFailed;
    }
    // The latest calibrations are read only after every setting was read, and into the same model,
    // so a failure at either step returns ExitFailed with nothing recorded or printed.
    if (!link.GetLatestHistory(&model)) {
        CtlSession::fail(
            QStringLiteral("the read failed at \"SO,R,\" (latest calibrations): %1").arg(s.failureCause()));
        return ExitFailed;
    }

    const QJsonObject json = SettingsJson::toJson(model);
    // A full read is recorded as a passing fleet event only after both reads succeeded.
    FleetEvent read =
        FleetEvent::create(FleetEventKind::FullRead, s.fleetInstrument(true), FleetOutcome::Pass);
    // The record keeps the same object that is printed, in compact form.
    read.settings = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    s.record(read);
    // With --json the text stays empty, and chopping an empty string leaves it empty.
    QString text = s.options().json ? QString() : CtlSettingsText(model, InstrumentModel);
    text.chop(1); // CtlPrint ends the text with its own line break
    CtlPrint(s, text, json);
    return ExitDone;
}
