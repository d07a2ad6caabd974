#pragma once

// The model checks of the answer, settings JSON and ".seq" targets, compiled without coverage (fuzz/CMakeLists.txt): they are
// the oracle, not code under test, and instrumented they cost more than the code they check.

class clsInstrument;

namespace ModelOracle {

// `to` becomes a copy of `from` (a copy shares its texts: no allocation).
void copy(clsInstrument &to, const clsInstrument &from);
// Every value and flag equal (or the same bytes).
bool equal(const clsInstrument &a, const clsInstrument &b);
// The same settings: every value and flag equal, or, where a float differs from itself (NaN), the
// same settings JSON.
bool same(const clsInstrument &a, const clsInstrument &b);

} // namespace ModelOracle
