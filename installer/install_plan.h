#pragma once
#include <string>
#include <vector>

// How an installed file stands to the model's file it would be replaced by.
enum class TargetState { absent, older, same, newer };

// One step of an install, noted by the install itself as it decides: the dry run prints these, the
// real run makes the same decisions and does the work.
struct PlanStep {
    enum class Kind {
        refused,   // a script line whose paths leave the model or simulator folder (message 105)
        directory, // a folder made
        copied,    // source copied over target
        kept,      // the newer installed file kept (question 106 answered Yes)
        failed,    // copy failed (message 105)
    };
    Kind kind;
    std::string source; // Windows-style, empty for a folder
    std::string target; // Windows-style: the file or the folder
    TargetState state = TargetState::absent;
    friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

struct TexturePlan {
    bool merged = false; // section found and list read
    int added = 0, replaced = 0, removed = 0;
    bool saved = false;
    friend bool operator==(const TexturePlan&, const TexturePlan&) = default;
};

struct InstallPlan {
    std::vector<PlanStep> steps;
    TexturePlan textures;
    friend bool operator==(const InstallPlan&, const InstallPlan&) = default;
};

// The plan as lines for the user, paths in native form.
std::string FormatPlan(const InstallPlan& plan);
