#include "tests/reliability/fault_points.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <stdexcept>

#include "platform/file_io.h"
#include "platform/statement_hook.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/odbc_fixture.h"

namespace reliability {

FaultPlan gFaultPlan;

namespace {

// The child's own view of its calls.
int gSeen[2];
bool gArmed = false;
// Counts of the latest child, in memory shared with the test.
int* gSharedCounts = nullptr;

// Called before every file call and statement: the previous call has completed, so a planned
// kill after it happens here, before anything else reaches the disk or the catalogue. Returns
// true when this call is to fail.
bool Tick(PointKind kind) {
    if (gArmed) raise(SIGKILL);
    const int n = ++gSeen[kind];
    gSharedCounts[kind] = n;
    if (kind != gFaultPlan.kind || n != gFaultPlan.at) return false;
    if (gFaultPlan.disturbance == Disturbance::kKill) gArmed = true;
    return gFaultPlan.disturbance == Disturbance::kFail;
}

int OnFileCall(platform::FileCall, const char*, int) {
    return Tick(kFileCall) ? EIO : 0;
}

int OnStatement(const char*) {
    return Tick(kStatement) ? 1 : 0;
}

}  // namespace

FaultPoints::FaultPoints() {
    void* shared =
        mmap(nullptr, sizeof(int) * 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::runtime_error("mmap failed");
    gSharedCounts = static_cast<int*>(shared);
}

FaultPoints::~FaultPoints() {
    platform::SetFileFaultHook(nullptr);
    platform::SetStatementHook(nullptr);
    munmap(gSharedCounts, sizeof(int) * 2);
    gSharedCounts = nullptr;
}

int FaultPoints::Count(PointKind kind) const {
    return gSharedCounts[kind];
}

void InstallFaultHooks() {
    gSeen[kFileCall] = gSeen[kStatement] = 0;
    gArmed = false;
    platform::SetFileFaultHook(&OnFileCall);
    platform::SetStatementHook(&OnStatement);
}

void KillIfArmed() {
    if (gArmed) raise(SIGKILL);
}

int CrashStride(const std::string& driver) {
    if (const char* value = getenv("KORVANE_CRASH_STRIDE"); value != nullptr && atoi(value) > 0)
        return atoi(value);
    if (!SanitizerBuild()) return 1;
    return driver == testsupport::kPostgresDriver ? 8 : 3;
}

}  // namespace reliability
