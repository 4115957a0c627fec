/*
 * Turns an install plan into German text for the user: one line for each step, in the order the
 * steps were recorded, then one closing line for the texture list. The kind of a step picks the
 * sentence, and for copies the state of the target adds a phrase in brackets. Every line, the last
 * included, ends in a line feed.
 */
#include "installer/install_plan.h"

#include "platform/win/native_path.h"

namespace {

const char* stateText(TargetState state) {
    switch (state) {
    case TargetState::absent:
        return "neu";
    case TargetState::older:
        return "ersetzt eine ältere Datei";
    case TargetState::same:
        return "ersetzt eine gleich alte Datei";
    case TargetState::newer:
        return "ersetzt eine neuere Datei, Frage 106 mit Nein beantwortet";
    }
    return "";
}

// A folder step has an empty source, so its branch prints the target alone. A copied step onto an
// older file reads "Kopieren (ersetzt eine ältere Datei): source -> target".
std::string stepText(const PlanStep& step) {
    const std::string source = win::toNative(step.source);
    const std::string target = win::toNative(step.target);
    switch (step.kind) {
    case PlanStep::Kind::refused:
        return "Abgelehnt (Pfad außerhalb des Ordners, Meldung 105): " + source + " -> " + target;
    case PlanStep::Kind::directory:
        return "Ordner anlegen: " + target;
    case PlanStep::Kind::copied:
        return std::string("Kopieren (") + stateText(step.state) + "): " + source + " -> " + target;
    case PlanStep::Kind::kept:
        return "Beibehalten (neuer, Frage 106 mit Ja beantwortet): " + target;
    case PlanStep::Kind::failed:
        return std::string("Kopieren schlägt fehl (") + stateText(step.state) + ", Meldung 105): " + source +
               " -> " + target;
    }
    return {};
}

} // namespace

std::string FormatPlan(const InstallPlan& plan) {
    std::string out;
    for (const PlanStep& step : plan.steps)
        out += stepText(step) + "\n";
    const TexturePlan& t = plan.textures;
    // Without a merge the counts say nothing, so they are not printed. With added 2, replaced 1,
    // removed 0 and saved false, the other branch prints "2 hinzugefügt, 1 ersetzt, 0 entfernt;
    // die Liste kann nicht geschrieben werden".
    if (!t.merged)
        out += "Texturen.txt: bleibt unverändert (kein Abschnitt Texturskript oder Liste nicht lesbar)\n";
    else
        out += "Texturen.txt: " + std::to_string(t.added) + " hinzugefügt, " + std::to_string(t.replaced) +
               " ersetzt, " + std::to_string(t.removed) + " entfernt" +
               (t.saved ? "\n" : "; die Liste kann nicht geschrieben werden\n");
    return out;
}
