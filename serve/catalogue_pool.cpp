/*
 * Hands out read-only catalogue connections, at most size_ at a time, reusing idle ones. Acquire
 * counts the lease under the lock and, when no idle connection is left, opens a new one outside
 * the lock. A Lease gives its connection back through Give when destroyed or move-assigned over.
 * Give lowers the count, keeps the connection or drops it along with every idle one, and wakes one
 * waiter.
 */
#include "serve/catalogue_pool.h"

#include <sql.h>
#include <sqlext.h>

#include "platform/odbc_handle.h"

void OpenReadOnly(CDatabase& database, const std::string& connect) {
    database.OpenEx(connect, CDatabase::Access::kReadOnly);
    char name[64] = {};
    SQLSMALLINT length = 0;
    SQLGetInfo(database.Handle(), SQL_DBMS_NAME, name, sizeof name, &length);
    // The DBMS name reported by the driver picks the extra session statement; any other name
    // leaves only the driver's read-only mode.
    const std::string dbms = name;
    std::string sql;
    if (dbms == "PostgreSQL") sql = "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";
    if (dbms == "SQLite") sql = "PRAGMA query_only = 1";
    if (sql.empty()) return;  // the driver's read-only mode alone
    std::string error;
    platform::PreparedStatement statement = database.Prepare(sql, &error);
    if (!statement) throw CDBException(error);
    if (!platform::Succeeded(statement.Execute()))
        throw CDBException(platform::DiagnosticText(SQL_HANDLE_STMT, statement.Get()));
}

CataloguePool::CataloguePool(std::string connect, size_t size)
    : connect_(std::move(connect)), size_(size < 1 ? 1 : size) {}

CataloguePool::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), database_(std::move(other.database_)), broken_(other.broken_) {
    // With pool_ null, the moved-from lease gives nothing back, so a connection is returned only
    // once.
    other.pool_ = nullptr;
}

CataloguePool::Lease& CataloguePool::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // Gives back the connection this lease held before taking over the other's.
        Return();
        pool_ = other.pool_;
        database_ = std::move(other.database_);
        broken_ = other.broken_;
        other.pool_ = nullptr;
    }
    return *this;
}

CataloguePool::Lease::~Lease() {
    Return();
}

void CataloguePool::Lease::Return() {
    if (pool_ != nullptr) pool_->Give(std::move(database_), broken_);
    pool_ = nullptr;
}

CataloguePool::Lease CataloguePool::Acquire() {
    std::unique_ptr<CDatabase> database;
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return leased_ < size_; });
        // The slot is counted before the connection is opened, so the limit also holds while a new
        // connection is opened outside the lock.
        ++leased_;
        if (!idle_.empty()) {
            database = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    // Opening happens without the lock, so a slow connect does not hold up other Acquire or Give
    // calls.
    if (!database) {
        database = std::make_unique<CDatabase>();
        try {
            OpenReadOnly(*database, connect_);
        } catch (...) {
            // Frees the counted slot. Marked broken, so the idle connections are dropped as well.
            Give(nullptr, true);
            throw;
        }
    }
    return Lease(this, std::move(database));
}

void CataloguePool::Give(std::unique_ptr<CDatabase> database, bool broken) {
    std::lock_guard lock(mutex_);
    --leased_;
    if (broken) {
        // What broke one connection (a server restarted) has likely broken those kept too.
        idle_.clear();
    } else if (database) {
        idle_.push_back(std::move(database));
    }
    // One slot was freed, so one waiter is woken.
    returned_.notify_one();
}
