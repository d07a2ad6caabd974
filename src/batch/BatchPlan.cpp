/*
 * Checks a batch plan before any instrument is touched. It gathers every problem rather than
 * stopping at the first: an empty plan, an unreadable settings file, unknown or malformed lines in
 * it, or a settings file with nothing in it. It also reports an unreadable station list or bad
 * lines in it. The settings bytes and station names are stored on the plan for the steps to use
 * later.
 */
#include "batch/BatchPlan.h"

#include "config/CommandSequenceFile.h"
#include "config/StationCsv.h"
#include "model/clsInstrument.h"

QStringList BatchPlan::load()
{
    QStringList problems;
    if (!hasSteps())
        problems << QStringLiteral(
            "nothing to do: choose the alarm function, the clock, a settings file or a station list");
    if (!settingsFile.isEmpty()) {
        const InputFile::Result read = CommandSequenceFile::load(settingsFile);
        if (!read.ok()) {
            problems << QStringLiteral("%1: %2").arg(settingsFile, read.error);
        } else {
            // Parsing applies the file to an instrument model, so a local one lets the check run
            // without touching the link's instrument.
            clsInstrument scratch;
            const CommandSequenceFile::ReadResult r = CommandSequenceFile::parse(read.bytes, scratch);
            for (const CommandSequenceFile::Problem &p : r.unknown)
                problems << QStringLiteral("%1 line %2: unknown command \"%3\"")
                                .arg(settingsFile)
                                .arg(p.line)
                                .arg(p.text.left(40));
            for (const CommandSequenceFile::Problem &p : r.malformed)
                problems << QStringLiteral("%1 line %2: %3").arg(settingsFile).arg(p.line).arg(p.reason);
            if (r.unknown.isEmpty() && r.malformed.isEmpty() && r.applied.isEmpty())
                problems << QStringLiteral("%1 holds no settings").arg(settingsFile);
            // The bytes are kept even when lines had problems; the caller decides from the
            // returned list whether the plan runs.
            settingsBytes = read.bytes;
        }
    }
    if (!stationFile.isEmpty()) {
        const StationCsv::ReadResult r = StationCsv::readFile(stationFile);
        if (!r.error.isEmpty())
            problems << QStringLiteral("%1: %2").arg(stationFile, r.error);
        else if (!r.badLines.isEmpty())
            problems << QStringLiteral("%1: %2").arg(stationFile, StationCsv::describeBadLines(r.badLines));
        // The names are stored whatever the read reported.
        stationNames = r.names;
    }
    return problems;
}
