/*
 * Routes each catalogue statement and each commit through one process-wide hook before the ODBC
 * call, so a hook that returns nonzero makes the call return SQL_ERROR without reaching the
 * driver.
 */
#include "platform/statement_hook.h"

namespace platform {
namespace {

// Shared by all three wrappers; null means every statement runs without being asked about.
StatementHook statementHook = nullptr;

// True when a test wants this statement to fail without running.
inline bool InjectedFault(const char* sql) {
    return statementHook != nullptr && statementHook(sql) != 0;
}

}  // namespace

void SetStatementHook(StatementHook hook) {
    statementHook = hook;
}

SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& sql) {
    if (InjectedFault(sql.c_str())) return SQL_ERROR;
    // SQL_NTS tells the driver that the text ends at its NUL, and the const_cast is there because
    // SQLExecDirect takes a non-const pointer.
    return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                         SQL_NTS);
}

SQLRETURN Execute(SQLHSTMT statement, const std::string& sql) {
    if (InjectedFault(sql.c_str())) return SQL_ERROR;
    // Here `sql` only feeds the hook; the driver runs whatever was prepared on the statement.
    return SQLExecute(statement);
}

SQLRETURN EndTransaction(SQLHDBC connection, SQLSMALLINT completion) {
    // Rollbacks skip the hook, so a test can fail a commit but never the rollback that follows it.
    if (completion == SQL_COMMIT && InjectedFault("COMMIT")) return SQL_ERROR;
    return SQLEndTran(SQL_HANDLE_DBC, connection, completion);
}

}  // namespace platform
