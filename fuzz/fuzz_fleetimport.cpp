// The fleet import of earlier versions' calibration and settings-record CSV files over any bytes.
// Input: one control byte (bit 0 picks the file name: a calibration record's or a settings
// record's), then the file. Invariants: the file is decoded as a read would decode it, and is
// either refused with a reason and no events, or read into events that all have an id and a valid
// time; a calibration event's channels are 1-5 and it fails exactly when one of them failed, a
// zero has no span concentration; the same file read again gives the same events (importing it
// twice adds nothing); every event goes through the spool's JSON and back unchanged.

#include "FuzzSupport.h"
#include "app/InputFile.h"
#include "fleet/FleetImport.h"

#include <QSet>

namespace {

constexpr InputFile::Kind Kind{"a record file", qint64(1) << 20, InputFile::Encoding::Latin1};

void checkCalibration(const FleetEvent &e)
{
    FUZZ_CHECK(!e.channels.isEmpty());
    bool failed = false;
    for (const FleetEvent::Channel &c : e.channels) {
        FUZZ_CHECK(c.channel >= 1 && c.channel <= 5);
        FUZZ_CHECK(c.result == FleetOutcome::Pass || c.result == FleetOutcome::Fail);
        if (e.kind == FleetEventKind::Zero)
            FUZZ_CHECK(!c.spanConcentration);
        failed = failed || c.result == FleetOutcome::Fail;
    }
    FUZZ_CHECK(e.outcome == (failed ? FleetOutcome::Fail : FleetOutcome::Pass));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    if (size < 1)
        return 0;
    const QString path = (data[0] & 1) != 0 ? QStringLiteral("/records/TQ5000_Setting.csv")
                                            : QStringLiteral("/records/Calibration_A123.csv");
    const InputFile::Result file = InputFile::decode(QByteArrayView(data + 1, qsizetype(size - 1)), Kind);
    if (!file.ok()) {
        FUZZ_CHECK(file.bytes.isEmpty());
        return 0;
    }
    const FleetImport::Result r = FleetImport::parse(path, file.bytes);
    if (!r.ok()) {
        FUZZ_CHECK(r.events.isEmpty());
        return 0;
    }
    QSet<QString> calibrationIds;
    for (const FleetEvent &e : r.events) {
        FUZZ_CHECK(!e.uid.isEmpty());
        FUZZ_CHECK(e.time.isValid());
        if (e.kind == FleetEventKind::Zero || e.kind == FleetEventKind::Span) {
            checkCalibration(e);
            FUZZ_CHECK(!calibrationIds.contains(e.uid)); // one event per run
            calibrationIds.insert(e.uid);
        } else {
            FUZZ_CHECK(e.kind == FleetEventKind::FullRead || e.kind == FleetEventKind::Write);
        }
        const std::optional<FleetEvent> back = FleetEvent::fromJson(e.toJson());
        FUZZ_CHECK(back && *back == e);
    }
    const FleetImport::Result again = FleetImport::parse(path, file.bytes);
    FUZZ_CHECK(again.events == r.events);
    return 0;
}
