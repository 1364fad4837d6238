// The episode store: episodes opening, continuing and closing across refreshes, restarts,
// retention, and the files it must not lose or corrupt.
#include "episode_query.h"
#include "episode_store.h"
#include "fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace history {
namespace {

using namespace history::testing;

// "TABLE:record:USER first-last [ouvert] [au-moins]", seconds from t0, sorted.
QStringList describeEpisodes(const EpisodeStore& store) {
  const auto page = queryEpisodes(store.database(), {{at(-100000000), at(100000000)}, {}, 100000}, nullptr);
  EXPECT_TRUE(page.has_value());
  QStringList lines;
  for (const Episode& e : page ? page->episodes : std::vector<Episode>{}) {
    QString line = QStringLiteral("%1:%2:%3 %4-%5")
                       .arg(e.lock.table)
                       .arg(e.lock.record)
                       .arg(e.lock.userName)
                       .arg(t0().secsTo(e.firstSeen))
                       .arg(t0().secsTo(e.lastSeen));
    if (e.open) line += QStringLiteral(" ouvert");
    if (e.sinceAtLeast) line += QStringLiteral(" au-moins");
    lines << line;
  }
  lines.sort();
  return lines;
}

class StoreTest : public ::testing::Test {
 protected:
  Location fileLocation() const {
    Location location;
    location.filePath = dir_.filePath(QStringLiteral("historique.sqlite"));
    return location;
  }
  std::unique_ptr<EpisodeStore> openStore(StoreOptions options = {}, const QDateTime& now = at(0)) {
    auto store = std::make_unique<EpisodeStore>([this](const QString& m) { messages_ << m; }, options);
    EXPECT_TRUE(store->open(fileLocation(), now)) << messages_.join('\n').toStdString();
    return store;
  }
  QTemporaryDir dir_;
  QStringList messages_;
};

struct EpisodeCase {
  const char* name;
  std::vector<std::pair<qint64, QStringList>> refreshes;  // (seconds, tokens), interval 5 s
  QStringList expected;
};

TEST_F(StoreTest, EpisodesFollowTheRefreshes) {
  const std::vector<EpisodeCase> cases = {
      {"held", {{0, {"F:1:ANNE"}}, {5, {"F:1:ANNE"}}, {10, {"F:1:ANNE"}}}, {"F:1:ANNE 0-10 ouvert au-moins"}},
      {"released", {{0, {"F:1:ANNE"}}, {5, {"F:1:ANNE"}}, {10, {}}}, {"F:1:ANNE 0-5 au-moins"}},
      {"taken again by another user",
       {{0, {}}, {5, {"F:1:ANNE"}}, {10, {}}, {15, {"F:1:BRUNO"}}},
       {"F:1:ANNE 5-5", "F:1:BRUNO 15-15 ouvert"}},
      {"two owners of one record", {{0, {}}, {5, {"F:1:ANNE", "F:1:BRUNO"}}},
       {"F:1:ANNE 5-5 ouvert", "F:1:BRUNO 5-5 ouvert"}},
      {"the same owner again after a release",
       {{0, {}}, {5, {"F:1:ANNE"}}, {10, {}}, {15, {"F:1:ANNE"}}},
       {"F:1:ANNE 15-15 ouvert", "F:1:ANNE 5-5"}},
      {"one failed refresh is a gap it continues across",
       {{0, {}}, {5, {"F:1:ANNE"}}, {15, {"F:1:ANNE"}}}, {"F:1:ANNE 5-15 ouvert"}},
      {"a longer gap starts a new episode seen at least since",
       {{0, {}}, {5, {"F:1:ANNE"}}, {20, {"F:1:ANNE"}}}, {"F:1:ANNE 20-20 ouvert au-moins", "F:1:ANNE 5-5"}},
      {"a lock new after a gap was held at least since",
       {{0, {}}, {30, {"F:2:ANNE"}}}, {"F:2:ANNE 30-30 ouvert au-moins"}},
      {"seen twice in one refresh", {{0, {}}, {5, {"F:1:ANNE", "F:1:ANNE"}}}, {"F:1:ANNE 5-5 ouvert"}},
  };
  for (const EpisodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseDir;
    EpisodeStore store;
    Location location;
    location.filePath = caseDir.filePath(QStringLiteral("h.sqlite"));
    ASSERT_TRUE(store.open(location, at(0)));
    for (const auto& [seconds, tokens] : c.refreshes) ASSERT_TRUE(store.record(refreshAt(seconds, tokens)));
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(describeEpisodes(store), expected);
  }
}

// More new holds than one statement inserts, after rows already written and closed: each new
// episode must be continued or closed by its own id at the next refresh.
TEST_F(StoreTest, ManyNewHoldsKeepTheirOwnEpisodes) {
  auto store = openStore();
  ASSERT_TRUE(store->record(refreshAt(0, {"G:1:ANNE", "G:2:ANNE"})));
  ASSERT_TRUE(store->record(refreshAt(5, {})));
  QStringList all, evens, expected{"G:1:ANNE 0-0 au-moins", "G:2:ANNE 0-0 au-moins", "H:1:BRUNO 15-15 ouvert"};
  for (int i = 0; i < 1203; ++i) {
    const QString token = QStringLiteral("F:%1:ANNE").arg(i);
    all << token;
    if (i % 2 == 0) evens << token;
    expected << token + (i % 2 == 0 ? QStringLiteral(" 10-15 ouvert") : QStringLiteral(" 10-10"));
  }
  ASSERT_TRUE(store->record(refreshAt(10, all)));
  ASSERT_TRUE(store->record(refreshAt(15, evens + QStringList{"H:1:BRUNO"})));
  expected.sort();
  EXPECT_EQ(describeEpisodes(*store), expected);
}

// Two monitors on one file take turns: each must see what the other wrote, never keep its
// own idea of which episodes are open.
TEST_F(StoreTest, TwoStoresOnOneFileKeepOneEpisodePerHold) {
  struct Step {
    int store;
    qint64 seconds;
    QStringList tokens;
  };
  struct TurnCase {
    const char* name;
    std::vector<Step> steps;
    QStringList expected;
  };
  const std::vector<TurnCase> cases = {
      {"one continues what the other opened",
       {{0, 0, {"F:1:ANNE"}}, {1, 3, {"F:1:ANNE"}}, {0, 5, {"F:1:ANNE"}}, {1, 8, {"F:1:ANNE"}}},
       {"F:1:ANNE 0-8 ouvert au-moins"}},
      {"one closes what the other opened, then the first sees it taken again",
       {{0, 0, {"F:1:ANNE"}}, {1, 3, {}}, {0, 5, {"F:1:ANNE"}}},
       {"F:1:ANNE 0-0 au-moins", "F:1:ANNE 5-5 ouvert"}},
      {"a hold the first never saw is continued, not opened twice",
       {{0, 0, {}}, {1, 3, {"F:2:BRUNO"}}, {0, 5, {"F:2:BRUNO"}}, {0, 10, {"F:2:BRUNO"}}},
       {"F:2:BRUNO 3-10 ouvert"}},
      {"a refresh taken before the other's last one keeps the later sighting",
       {{0, 0, {"F:1:ANNE"}}, {1, 6, {"F:1:ANNE"}}, {0, 5, {}}},
       {"F:1:ANNE 0-6 ouvert au-moins"}},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseDir;
    Location location;
    location.filePath = caseDir.filePath(QStringLiteral("h.sqlite"));
    EpisodeStore stores[2];
    for (EpisodeStore& store : stores) ASSERT_TRUE(store.open(location, at(0)));
    for (const Step& step : c.steps) ASSERT_TRUE(stores[step.store].record(refreshAt(step.seconds, step.tokens)));
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(describeEpisodes(stores[0]), expected);
  }
}

// A writer that leaves no trace of having written (an older program) may open an episode
// behind a store's back: the store's refresh then fails the unique index once, and is
// written again from what the file holds.
TEST_F(StoreTest, AnOpenEpisodeWrittenBehindTheStoresBackIsContinued) {
  auto store = openStore();
  ASSERT_TRUE(store->record(refreshAt(0, {"F:1:ANNE"})));
  QSqlQuery query(store->database());
  ASSERT_TRUE(query.exec(QStringLiteral(
      "INSERT INTO lock_episodes (dictionary, table_name, record_no, row_id, user_name, os_login, "
      "application, lock_type, first_seen, last_seen, since_at_least, is_open) VALUES ('compta', 'F', 2, "
      "'AAAAAAAAAAAA000002', 'BRUNO', 'bruno', 'Gestion.exe', 'Record', %1, %1, 0, 1)")
                             .arg(at(2).toMSecsSinceEpoch())));
  ASSERT_TRUE(store->record(refreshAt(5, {"F:1:ANNE", "F:2:BRUNO"})));
  ASSERT_TRUE(store->record(refreshAt(10, {"F:2:BRUNO"})));
  EXPECT_EQ(describeEpisodes(*store), (QStringList{"F:1:ANNE 0-5 au-moins", "F:2:BRUNO 2-10 ouvert"}));
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

TEST_F(StoreTest, ARefreshClosesOnlyTheDictionariesItWatched) {
  auto store = openStore();
  Refresh both = refreshAt(0, {"F:1:ANNE"});
  both.dictionaries << QStringLiteral("paie");
  both.observations.push_back(lock(QStringLiteral("S:9:CLAIRE"), QStringLiteral("paie")));
  ASSERT_TRUE(store->record(both));
  ASSERT_TRUE(store->record(refreshAt(5, {})));  // "compta" only
  EXPECT_EQ(describeEpisodes(*store), (QStringList{"F:1:ANNE 0-0 au-moins", "S:9:CLAIRE 0-0 ouvert au-moins"}));
}

TEST_F(StoreTest, EpisodesContinueAcrossARestartWithinTheGap) {
  {
    auto store = openStore();
    ASSERT_TRUE(store->record(refreshAt(0, {"F:1:ANNE", "F:2:BRUNO"})));
  }
  auto store = openStore({}, at(8));
  ASSERT_TRUE(store->record(refreshAt(8, {"F:1:ANNE"})));
  ASSERT_TRUE(store->record(refreshAt(60, {"F:1:ANNE"})));
  EXPECT_EQ(describeEpisodes(*store), (QStringList{"F:1:ANNE 0-8 au-moins", "F:1:ANNE 60-60 ouvert au-moins",
                                                   "F:2:BRUNO 0-0 au-moins"}));
}

TEST_F(StoreTest, RetentionPrunesAtOpeningAndDaily) {
  StoreOptions options;
  options.retention = std::chrono::days(2);
  {
    auto store = openStore(options);
    ASSERT_TRUE(store->record(refreshAt(0, {"F:1:ANNE"})));
    ASSERT_TRUE(store->record(refreshAt(5, {})));
    ASSERT_TRUE(store->record(refreshAt(86400, {"F:2:BRUNO"})));  // a day on: nothing old enough yet
    EXPECT_EQ(describeEpisodes(*store).size(), 2);
    ASSERT_TRUE(store->record(refreshAt(2 * 86400 + 10, {"F:2:BRUNO"})));  // the next day's prune drops ANNE
    EXPECT_EQ(describeEpisodes(*store), (QStringList{"F:2:BRUNO 172810-172810 ouvert au-moins",
                                                     "F:2:BRUNO 86400-86400 au-moins"}));
    ASSERT_TRUE(store->record(refreshAt(3 * 86400 + 10, {"F:3:CLAIRE"})));
    EXPECT_EQ(describeEpisodes(*store), (QStringList{"F:2:BRUNO 172810-172810 au-moins",
                                                     "F:3:CLAIRE 259210-259210 ouvert au-moins"}));
  }
  auto store = openStore(options, at(5 * 86400));  // opening prunes too
  EXPECT_EQ(describeEpisodes(*store), (QStringList{"F:3:CLAIRE 259210-259210 ouvert au-moins"}));
}

TEST_F(StoreTest, ADamagedFileIsSetAsideAndANewOneStarted) {
  const QString path = fileLocation().filePath;
  const QByteArray garbage(8192, '\x5a');
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
  }
  auto store = openStore();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("était endommagé : il est mis de côté sous")));
  const QStringList aside = QDir(dir_.path()).entryList({QStringLiteral("historique.sqlite.endommage-*")});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir_.filePath(aside[0]));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), garbage);
  EXPECT_TRUE(store->record(refreshAt(0, {"F:1:ANNE"})));
  EXPECT_EQ(describeEpisodes(*store).size(), 1);
}

TEST_F(StoreTest, ANewerSchemaIsRefusedAndLeftUntouched) {
  {
    auto store = openStore();
    ASSERT_TRUE(store->record(refreshAt(0, {"F:1:ANNE"})));
    QSqlQuery(store->database()).exec(QStringLiteral("UPDATE history_meta SET value = '2' WHERE name = 'schema_version'"));
    QSqlQuery(store->database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  }
  QFile file(fileLocation().filePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  EpisodeStore store([this](const QString& m) { messages_ << m; });
  EXPECT_FALSE(store.open(fileLocation(), at(100 * 86400)));
  EXPECT_FALSE(store.record(refreshAt(100 * 86400, {"F:2:BRUNO"})));
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("vient d'une version plus récente de Brevantis (schéma 2)")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST_F(StoreTest, AFullDiskSaysSoOnceAndStopsTheHistory) {
  auto store = openStore();
  ASSERT_TRUE(store->record(refreshAt(0, {"F:1:ANNE"})));
  QSqlQuery query(store->database());
  ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
  // The database may not grow past its size: SQLite's own "disk full" path.
  ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(query.value(0).toInt())));
  QStringList many;
  for (int i = 0; i < 5000; ++i) many << QStringLiteral("F:%1:ANNE").arg(i);
  EXPECT_FALSE(store->record(refreshAt(5, many)));
  EXPECT_FALSE(store->record(refreshAt(10, many)));
  EXPECT_TRUE(store->isStopped());
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Le disque de l'historique des locks est plein : "
                                                  "l'historique est arrêté, la surveillance continue.")});
  EXPECT_EQ(describeEpisodes(*store), QStringList{"F:1:ANNE 0-0 ouvert au-moins"});
}

TEST_F(StoreTest, ClearEmptiesTheHistoryAndShrinksIt) {
  auto store = openStore();
  QStringList many;
  for (int i = 0; i < 3000; ++i) many << QStringLiteral("F:%1:ANNE").arg(i);
  ASSERT_TRUE(store->record(refreshAt(0, many)));
  const qint64 full = store->sizeBytes().value_or(0);
  ASSERT_TRUE(store->clear());
  EXPECT_TRUE(describeEpisodes(*store).isEmpty());
  EXPECT_LT(store->sizeBytes().value_or(full), full / 4);
  EXPECT_TRUE(store->record(refreshAt(5, {"F:1:ANNE"})));
}

TEST(LocationTest, ReadsFilesAndPostgresAddresses) {
  struct Case {
    const char* text;
    bool valid;
    Location::Kind kind;
    const char* host;
    int port;
    const char* user;
    const char* database;
  };
  const std::vector<Case> cases = {
      {"/tmp/h.sqlite", true, Location::Kind::SqliteFile, "", -1, "", ""},
      {"postgresql://admin@serveur/locks", true, Location::Kind::Postgres, "serveur", -1, "admin", "locks"},
      {"postgresql://admin:secret@serveur:5433/locks", true, Location::Kind::Postgres, "serveur", 5433, "admin", "locks"},
      {"postgresql://admin@localhost/locks?host=/tmp/pg", true, Location::Kind::Postgres, "/tmp/pg", -1, "admin", "locks"},
      {"postgresql://admin@serveur/", false, {}, "", -1, "", ""},
      {"postgresql://admin@serveur", false, {}, "", -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QString error;
    const auto location = parseLocation(QString::fromUtf8(c.text), &error);
    ASSERT_EQ(location.has_value(), c.valid);
    if (!c.valid) {
      EXPECT_TRUE(error.startsWith(QStringLiteral("Adresse d'historique invalide")));
      continue;
    }
    EXPECT_EQ(location->kind, c.kind);
    if (c.kind == Location::Kind::SqliteFile) {
      EXPECT_EQ(location->filePath, QString::fromUtf8(c.text));
      continue;
    }
    EXPECT_EQ(location->host, QString::fromUtf8(c.host));
    EXPECT_EQ(location->port, c.port);
    EXPECT_EQ(location->user, QString::fromUtf8(c.user));
    EXPECT_EQ(location->database, QString::fromUtf8(c.database));
  }
}

}  // namespace
}  // namespace history
