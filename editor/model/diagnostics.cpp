/*
 * Sends diagnostic lines to one sink shared by the whole program, or to standard output while that
 * sink is empty. The check functions format a line only on a mismatch and pass it on through
 * writeDiagnostic.
 */
#include "editor/model/diagnostics.h"

#include <cstdio>

namespace {

DiagnosticsSink& currentSink() {
    static DiagnosticsSink sink;
    return sink;
}

} // namespace

void writeDiagnostic(std::string_view line) {
    if (const DiagnosticsSink& sink = currentSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

DiagnosticsSink setDiagnosticsSink(DiagnosticsSink sink) {
    DiagnosticsSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void checkInteger(long long read, long long expected) {
    if (read == expected)
        return;
    char line[64];
    std::snprintf(line, sizeof line, "I: %lld S: %lld", read, expected);
    writeDiagnostic(line);
}

void checkFloat(float read, float expected) {
    // NaN equals nothing, so a NaN that was read is reported even where NaN is expected.
    if (read == expected)
        return;
    // %f of a large float needs up to ~50 characters per number.
    char line[160];
    std::snprintf(line, sizeof line, "I: %f S: %f Diff: %e", static_cast<double>(read),
                  static_cast<double>(expected), static_cast<double>(read - expected));
    writeDiagnostic(line);
}
