// Storage on a PostgreSQL database, for backends that outgrow one machine:
// several airstrafe-server processes share one database. The modules write
// the same statements as for SQLite; this layer turns `?` into `$n` and the
// few SQLite column types that differ into their PostgreSQL forms.
#pragma once

#include "server/Storage.h"

#include <memory>
#include <string>

namespace server {

// Connects to `url` ("postgresql://user@host:port/db" or a key=value
// connection string) with a pool of `connections`. nullptr with `error` set
// when the database cannot be reached or the build has no PostgreSQL client.
std::unique_ptr<Storage> openPostgresStorage(const std::string& url, std::string& error, int connections = 8);

// `?` placeholders as `$1`, `$2`, ... (not inside quotes); in table
// definitions INTEGER becomes BIGINT (SQLite's integers are 64-bit), REAL
// DOUBLE PRECISION and "INTEGER PRIMARY KEY" an identity column.
std::string postgresDialect(std::string_view sql);

// True when `url` names a PostgreSQL database rather than a file.
bool isPostgresUrl(std::string_view url);

}  // namespace server
