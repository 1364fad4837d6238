// Where the lock history lives: a local SQLite file (the default) or a shared PostgreSQL
// database named by a postgresql:// address.
#pragma once

#include <QString>
#include <optional>

namespace history {

struct Location {
  enum class Kind { SqliteFile, Postgres };
  Kind kind = Kind::SqliteFile;
  QString filePath;   // SqliteFile: the database file
  QString host;       // Postgres: host name, or a socket folder when it starts with '/'
  int port = -1;      // Postgres: -1 for the driver's default
  QString user;
  QString password;
  QString database;
};

// The default file: historique-locks.sqlite in the user's application data folder.
// REQUIRES: a QCoreApplication whose names are set, so the folder is the program's own.
Location defaultLocation();

// Reads the value of `--historique` or of the setting: "postgresql://user[:password]@host[:port]/base"
// ("?host=/folder" names a Unix socket folder), anything else a file path.
// Returns nullopt, with a French message in *error, for a malformed postgresql address.
std::optional<Location> parseLocation(const QString& text, QString* error);

// A short French description for messages: the file path, or "base sur hôte".
QString describe(const Location& location);

}  // namespace history
