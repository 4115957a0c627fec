#pragma once
#include <functional>
#include <string>
#include <string_view>

// The readers' diagnostic lines ("I: 17 S: 18", "Name: Dach"). By default each goes to standard
// output with a line feed; the command line records them instead. Lines are passed without the line
// feed and hold texts as read (Windows-1252).
using DiagnosticsSink = std::function<void(std::string_view line)>;

void writeDiagnostic(std::string_view line);

// Replaces the sink and returns the previous one; an empty sink restores standard output.
DiagnosticsSink setDiagnosticsSink(DiagnosticsSink sink);

// The check lines of the binary readers.
void checkInteger(long long read, long long expected); // "I: %d S: %d" when they differ
void checkFloat(float read, float expected);           // "I: %f S: %f Diff: %e" when they differ
