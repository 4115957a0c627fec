/*
 * Puts a recording sink in place of the diagnostics sink and restores the earlier one on
 * destruction, so instances must end in reverse order.
 */
#include "tests/support/recorded_output.h"

#include "editor/model/diagnostics.h"

RecordedOutput::RecordedOutput() {
    previousSink_ = setDiagnosticsSink([this](std::string_view line) { diagnostics.emplace_back(line); });
}

RecordedOutput::~RecordedOutput() {
    setDiagnosticsSink(std::move(previousSink_));
}
