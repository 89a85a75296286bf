#include "check/path_repair.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "catalogue/filelist_statements.h"
#include "platform/ctime.h"
#include "platform/file_io.h"
#include "platform/odbc_handle.h"
#include "platform/recordset.h"
#include "platform/transaction.h"

namespace {

// Runs `sql` with `parameters`; false with the driver's text in *failure when it fails.
bool Run(CDatabase& database, const std::string& sql,
         const std::vector<platform::SqlParameter>& parameters, std::string* failure) {
    std::string error;
    platform::PreparedStatement statement = database.Prepare(sql, &error);
    if (!statement) {
        *failure = "catalogue: " + error;
        return false;
    }
    const SQLRETURN rc = statement.Execute(parameters);
    // A change that matched no row has nothing to do: what it was to leave is so already.
    if (platform::Succeeded(rc) || rc == SQL_NO_DATA) return true;
    *failure = "catalogue: " + platform::DiagnosticText(SQL_HANDLE_STMT, statement.Get());
    return false;
}

std::vector<platform::SqlParameter> InsertParameters(const NewRow& row,
                                                     const std::string& creator) {
    return {
        row.station,  row.sps,     row.gain, row.cpath,
        row.datatype, row.channel, creator,  platform::LocalTimestampOf(CTime::GetCurrentTime()),
        row.tbegin,   row.tqty,    row.foff};
}

bool ReplaceRows(const RepairStep& step, const PathRepairContext& context, std::string* failure) {
    platform::Transaction transaction(context.database.Handle());
    std::string error;
    if (!transaction.Started(&error)) {
        *failure = "catalogue: " + error;
        return false;
    }
    if (!Run(context.database, kDeleteStationRowsOfPath,
             {context.creator, context.station, step.row.cpath}, failure) ||
        !Run(context.database, kInsertRow, InsertParameters(step.row, context.creator), failure))
        return false;  // rolled back
    if (!transaction.Commit(&error)) {
        *failure = "catalogue: commit: " + error;
        return false;
    }
    return true;
}

// True when `status` is the file that was judged, as it was.
bool SameFile(const struct stat& status, const FileFacts& file) {
    return S_ISREG(status.st_mode) && status.st_dev == file.device && status.st_ino == file.inode &&
           status.st_size == file.size;
}

bool FileFailure(const char* what, std::string* failure) {
    *failure = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool CutFile(const RepairStep& step, const PathRepairContext& context, std::string* failure) {
    platform::UniqueFd fd(platform::OpenFile(context.diskPath.c_str(),
                                             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) return FileFailure("open", failure);
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0) return FileFailure("stat", failure);
    if (!SameFile(status, context.file)) {
        *failure = "the file changed since it was looked at";
        return false;
    }
    if (platform::TruncateFile(fd.Get(), step.length, context.diskPath.c_str()) != 0)
        return FileFailure("cut", failure);
    if (fd.Close() != 0) return FileFailure("close", failure);
    return true;
}

bool RemoveFile(const PathRepairContext& context, std::string* failure) {
    struct stat status {};
    if (lstat(context.diskPath.c_str(), &status) != 0) return FileFailure("stat", failure);
    if (!SameFile(status, context.file)) {
        *failure = "the file changed since it was looked at";
        return false;
    }
    if (platform::RemoveFile(context.diskPath.c_str()) != 0) return FileFailure("remove", failure);
    return true;
}

bool CarryOut(const RepairStep& step, const std::string& cpath, const PathRepairContext& context,
              std::string* failure) {
    CDatabase& database = context.database;
    switch (step.kind) {
        case RepairStep::Kind::kDeleteRows:
            return Run(database, kDeleteStationRowsOfPath,
                       {context.creator, context.station, cpath}, failure);
        case RepairStep::Kind::kReplaceRows:
            return ReplaceRows(step, context, failure);
        case RepairStep::Kind::kSetLength:
            return Run(database, kUpdateStationRowsLength,
                       {step.tqty, platform::LocalTimestampOf(CTime::GetCurrentTime()),
                        context.creator, context.station, cpath},
                       failure);
        case RepairStep::Kind::kAddRow:
            return Run(database, kInsertRow, InsertParameters(step.row, context.creator), failure);
        case RepairStep::Kind::kCutFile:
            return CutFile(step, context, failure);
        case RepairStep::Kind::kRemoveFile:
            return RemoveFile(context, failure);
    }
    return false;
}

}  // namespace

bool RepairPath(const PathVerdict& verdict, const PathRepairContext& context,
                const std::function<void(const std::string& action)>& done, std::string* failure) {
    for (const RepairStep& step : verdict.steps) {
        if (!CarryOut(step, verdict.cpath, context, failure)) return false;
        done(step.action);
    }
    return true;
}
