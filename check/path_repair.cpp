/*
 * Carries out a path's planned steps in order and stops at the first that fails, leaving the
 * failure text in *failure. Row steps go through the station-row statements, with the repair's
 * creator stamped on any row written. File steps first resolve the file's directory anew against
 * the data root. They then act only if the file still has the device, inode, type and size that
 * were judged. RepairPath keeps its own copy of that identity and updates the size after each cut,
 * so a later step on the same file still matches.
 */
#include "check/path_repair.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "catalogue/station_rows.h"
#include "platform/file_io.h"

namespace {

// True when `status` is the file that was judged, as it was.
bool SameFile(const struct stat& status, const FileIdentity& file) {
    // A regular file with the same device and inode that has changed size since it was judged
    // counts as a different file, so the step is refused.
    return S_ISREG(status.st_mode) && status.st_dev == file.device && status.st_ino == file.inode &&
           status.st_size == file.size;
}

// Builds "what: message" from errno, so it must run straight after the failing call. It returns
// false so callers can return its result directly.
bool FileFailure(const char* what, std::string* failure) {
    *failure = std::string(what) + ": " + std::strerror(errno);
    return false;
}

// True when the file's directory still lies inside the data root.
bool Inside(const PathRepairContext& context, std::string* failure) {
    // Resolved fresh rather than cached, so a directory replaced by a link leaving the root after
    // judgement is caught here.
    if (context.boundary.StillHoldsInside(context.diskPath)) return true;
    *failure = "the file is now reached through a symbolic link leaving the data root";
    return false;
}

bool CutFile(const RepairStep& step, const FileIdentity& file, const PathRepairContext& context,
             std::string* failure) {
    if (!Inside(context, failure)) return false;
    // O_NOFOLLOW makes the open fail if the path now ends in a symbolic link. O_NONBLOCK keeps a
    // FIFO put in the file's place from blocking the open.
    platform::UniqueFd fd(platform::OpenFile(context.diskPath.c_str(),
                                             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) return FileFailure("open", failure);
    struct stat status {};
    // Checking the open descriptor, not the path, ties the check to the very file that is cut.
    if (fstat(fd.Get(), &status) != 0) return FileFailure("stat", failure);
    if (!SameFile(status, file)) {
        *failure = "the file changed since it was looked at";
        return false;
    }
    if (platform::TruncateFile(fd.Get(), step.length, context.diskPath.c_str()) != 0)
        return FileFailure("cut", failure);
    if (fd.Close() != 0) return FileFailure("close", failure);
    return true;
}

bool RemoveFile(const FileIdentity& file, const PathRepairContext& context, std::string* failure) {
    if (!Inside(context, failure)) return false;
    struct stat status {};
    // lstat does not follow a final symbolic link, so a link put in the file's place fails the
    // S_ISREG test.
    if (lstat(context.diskPath.c_str(), &status) != 0) return FileFailure("stat", failure);
    if (!SameFile(status, file)) {
        *failure = "the file changed since it was looked at";
        return false;
    }
    if (platform::RemoveFile(context.diskPath.c_str()) != 0) return FileFailure("remove", failure);
    return true;
}

// `row` as a row of `creator`.
SegmentRowValues Of(const std::string& creator, SegmentRowValues row) {
    // Overwrites whatever creator the planned row carried.
    row.creator = creator;
    return row;
}

// A catalogue change, its failure said as such.
bool CatalogueChange(bool done, const std::string& error, std::string* failure) {
    if (!done) *failure = "catalogue: " + error;
    return done;
}

bool CarryOut(const RepairStep& step, const PathVerdict& verdict, const FileIdentity& file,
              const PathRepairContext& context, std::string* failure) {
    const std::string& cpath = verdict.cpath;
    CDatabase& database = context.database;
    const std::string& creator = context.creator;
    std::string error;
    switch (step.kind) {
        case RepairStep::Kind::kDeleteRows:
            return CatalogueChange(
                DeleteStationRowsOfPath(database, creator, context.station, cpath, &error), error,
                failure);
        case RepairStep::Kind::kReplaceRows:
            return CatalogueChange(
                ReplaceStationRowsOfPath(database, Of(creator, step.row), &error), error, failure);
        case RepairStep::Kind::kSetLength:
            return CatalogueChange(
                SetStationRowsLength(database, creator, context.station, cpath, step.tqty, &error),
                error, failure);
        case RepairStep::Kind::kAddRow:
            return CatalogueChange(AddStationRow(database, Of(creator, step.row), &error), error,
                                   failure);
        case RepairStep::Kind::kCutFile:
            return CutFile(step, file, context, failure);
        case RepairStep::Kind::kRemoveFile:
            return RemoveFile(file, context, failure);
    }
    // Reached only for a value outside the listed kinds.
    return false;
}

}  // namespace

bool RepairPath(const PathVerdict& verdict, const PathRepairContext& context,
                const std::function<void(const std::string& action)>& done, std::string* failure) {
    // The file as the steps have left it: a cut makes it shorter.
    FileIdentity file = verdict.file;
    for (const RepairStep& step : verdict.steps) {
        if (!CarryOut(step, verdict, file, context, failure)) return false;
        // For example, a file judged at 1000 bytes and cut to 600 makes a following remove compare
        // against 600.
        if (step.kind == RepairStep::Kind::kCutFile) file.size = step.length;
        // Called only after the step succeeded, so the actions reported are exactly those
        // completed.
        done(step.action);
    }
    return true;
}
