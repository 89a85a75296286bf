#pragma once
// Several catalogue statements that take effect together or not at all.

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace platform {

// While it lives, the connection runs its statements in one transaction (autocommit off);
// Commit makes them take effect, and anything not committed is rolled back when it goes,
// after which the connection commits each statement on its own again. A process that dies
// in between leaves the data source as it was before: the server or the database file rolls
// the transaction back. The commit passes the statement hook (statement_hook.h) as the text
// "COMMIT", so that tests can fail it too.
class Transaction {
  public:
    // Starts the transaction on `connection` (open). Started() tells whether it could.
    explicit Transaction(SQLHDBC connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // False when autocommit could not be turned off; *error holds the driver's text then.
    bool Started(std::string* error) const;
    // Commits. Returns false with the driver's text in *error when that fails (everything is
    // rolled back then).
    bool Commit(std::string* error);

  private:
    SQLHDBC connection_;
    bool started_ = false;
    bool ended_ = false;
    std::string startError_;
};

}  // namespace platform
