/*
 * Turns autocommit off on a connection for the object's lifetime and commits through the hooked
 * EndTransaction. On destruction it rolls back anything not committed, then turns autocommit back
 * on.
 */
#include "platform/transaction.h"

#include "platform/odbc_handle.h"
#include "platform/statement_hook.h"

namespace platform {
namespace {

SQLRETURN SetAutocommit(SQLHDBC connection, bool on) {
    return SQLSetConnectAttr(
        connection, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
}

}  // namespace

Transaction::Transaction(SQLHDBC connection) : connection_(connection) {
    // The driver's text is saved now because the next call on the handle would replace its
    // diagnostics; only a successful switch lets Commit and the destructor touch the transaction.
    started_ = Succeeded(SetAutocommit(connection_, false));
    if (!started_) startError_ = DiagnosticText(SQL_HANDLE_DBC, connection_);
}

Transaction::~Transaction() {
    if (!started_) return;
    // This calls SQLEndTran directly rather than EndTransaction, so the hook never sees the
    // rollback, and its result is ignored.
    if (!ended_) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    SetAutocommit(connection_, true);
}

bool Transaction::Started(std::string* error) const {
    if (!started_ && error != nullptr) *error = startError_;
    return started_;
}

bool Transaction::Commit(std::string* error) {
    // A second Commit after a success, or a Commit on an unstarted transaction, returns false and
    // leaves *error untouched.
    if (!started_ || ended_) return false;
    SQLRETURN rc = EndTransaction(connection_, SQL_COMMIT);
    if (Succeeded(rc)) {
        ended_ = true;
        return true;
    }
    // ended_ stays false here, so the destructor later rolls back.
    if (error != nullptr) *error = DiagnosticText(SQL_HANDLE_DBC, connection_);
    return false;
}

}  // namespace platform
