#pragma once
// Carrying out the repair of one path: its steps in their order, through the catalogue's
// statements and the platform's file calls (both with their fault seams).

#include <functional>
#include <string>

#include "check/file_facts.h"
#include "check/path_judgement.h"
#include "check/root_boundary.h"
#include "platform/database.h"

struct PathRepairContext {
    CDatabase& database;
    const std::string& creator;
    const std::string& station;
    const std::string& diskPath;   // the file of the path
    const RootBoundary& boundary;  // a file is changed only while it lies inside
};

// Carries out the steps of `verdict` in order (a file step only on the file it judged, as it
// was then), calling `done` with each step's action once it
// is done. Stops at the first step that fails and returns false with *failure saying what
// failed; the steps before it stay done, which the order of the steps makes safe.
bool RepairPath(const PathVerdict& verdict, const PathRepairContext& context,
                const std::function<void(const std::string& action)>& done, std::string* failure);
