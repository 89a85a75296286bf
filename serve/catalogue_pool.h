#pragma once
// The server's catalogue connections: opened read-only (writes refused by the data source
// itself), kept and reused across requests, at most `size` at once. A connection whose
// statement failed is closed instead of kept, and so are those kept idle, so that a catalogue
// server that went away and came back is connected anew.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/database.h"

class CataloguePool {
  public:
    // `connect` as the configuration gives it; `size` connections at most.
    CataloguePool(std::string connect, size_t size);

    class Lease {
      public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();
        CDatabase& Database() { return *database_; }
        // The connection failed: it is closed on return instead of kept.
        void Discard() { broken_ = true; }

      private:
        friend class CataloguePool;
        Lease(CataloguePool* pool, std::unique_ptr<CDatabase> database)
            : pool_(pool), database_(std::move(database)) {}
        void Return();
        CataloguePool* pool_ = nullptr;
        std::unique_ptr<CDatabase> database_;
        bool broken_ = false;
    };

    // A connection, kept or newly opened, waiting while `size` are in use. Throws
    // CDBException with the driver's text when a new one cannot be opened.
    Lease Acquire();

  private:
    void Give(std::unique_ptr<CDatabase> database, bool broken);

    std::string connect_;
    size_t size_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<CDatabase>> idle_;
    size_t leased_ = 0;
};

// Opens `database` on `connect` so that it can only read: the driver's read-only mode, and the
// data source's own (PostgreSQL: read-only transactions for the session; SQLite: query_only).
// Throws CDBException when it cannot be opened or made read-only.
void OpenReadOnly(CDatabase& database, const std::string& connect);
