#pragma once
// A run in a child process disturbed at one of its file calls or catalogue statements, through
// the fault seams of the platform layer: killed right after the n-th call of a kind, or with
// that call failing (EIO for a file call, an error without diagnostics for a statement).
//
//   FaultPoints points;                        // in the test, before the children
//   gFaultPlan = {};                           // an undisturbed run counts the calls:
//   RunFunctionInChild(..., &InstallFaultHooks);
//   const int calls = points.Count(kFileCall);
//   gFaultPlan = {kFileCall, n, Disturbance::kKill};
//   RunFunctionInChild(..., &InstallFaultHooks, &KillIfArmed);

#include <string>

namespace reliability {

enum PointKind { kFileCall = 0, kStatement = 1 };
inline constexpr const char* kPointNames[] = {"file call", "statement"};

enum class Disturbance { kKill, kFail };

struct FaultPlan {
    PointKind kind = kFileCall;
    int at = 0;  // the call of `kind` to disturb; 0 none
    Disturbance disturbance = Disturbance::kKill;
};
// Set in the test before forking, read by the child's hooks.
extern FaultPlan gFaultPlan;

// The calls of each kind the latest child made, in memory it shares with the test. One at a
// time; the hooks are removed when it goes.
class FaultPoints {
  public:
    FaultPoints();
    FaultPoints(const FaultPoints&) = delete;
    FaultPoints& operator=(const FaultPoints&) = delete;
    ~FaultPoints();

    int Count(PointKind kind) const;
};

// In the child, before the run: counts every call and disturbs the one gFaultPlan names.
void InstallFaultHooks();
// In the child, after the run: a kill planned after its very last call happens here.
void KillIfArmed();

// Every k-th point to disturb: KORVANE_CRASH_STRIDE, else 1, or in the sanitizer build 3
// (8 on PostgreSQL, whose runs are slower).
int CrashStride(const std::string& driver);

}  // namespace reliability
