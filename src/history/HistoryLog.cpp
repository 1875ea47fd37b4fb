#include "history/HistoryLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>

namespace quentaris {

namespace {

constexpr int kSchemaVersion = 1;
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Bucket widths of the plot, narrowest first; wider ones are whole days. Every width is a
// multiple of the widest rollup width that divides it, so buckets are built of whole rollups.
constexpr std::array kGridWidths{
    kSecond,     2 * kSecond, 5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond, kMinute,
    2 * kMinute, 5 * kMinute, 10 * kMinute, 20 * kMinute, 30 * kMinute, kHour,        2 * kHour,
    3 * kHour,   4 * kHour,   6 * kHour,    12 * kHour,   kDay};
// The widths the rollup table keeps, widest first.
constexpr std::array kRollupWidths{kDay, kHour, 10 * kMinute};

// Far beyond any clock, yet no sum of two overflows.
constexpr qint64 kTimeLimit = qint64(1) << 60;

// The verdicts as the log stores them; fixed by the file format, not by the enum's order.
constexpr int kChecked = 0;
constexpr int kDamaged = 1;
constexpr int kPowerOn = 2;
constexpr int kNoAnswer = 3;

int verdictCode(ReadingOutcome verdict) {
    switch (verdict) {
    case ReadingOutcome::Checked:
        return kChecked;
    case ReadingOutcome::Damaged:
        return kDamaged;
    case ReadingOutcome::PowerOn:
        return kPowerOn;
    case ReadingOutcome::NoAnswer:
        break;
    }
    return kNoAnswer;
}

ReadingOutcome verdictOf(int code) {
    switch (code) {
    case kChecked:
        return ReadingOutcome::Checked;
    case kDamaged:
        return ReadingOutcome::Damaged;
    case kPowerOn:
        return ReadingOutcome::PowerOn;
    default:
        return ReadingOutcome::NoAnswer;
    }
}

const char* const kSchema[] = {
    "CREATE TABLE slave (id INTEGER PRIMARY KEY, rom_id TEXT NOT NULL UNIQUE)",
    "CREATE TABLE reading (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,"
    " slave_id INTEGER NOT NULL REFERENCES slave (id), celsius REAL, scratchpad TEXT NOT NULL,"
    " verdict INTEGER NOT NULL CHECK (verdict BETWEEN 0 AND 3))",
    // In time order, as a cycle's rows are written together: it covers the plot's reads, so
    // they visit no row of the table.
    "CREATE INDEX reading_by_time ON reading (time_ms, slave_id, verdict, celsius)",
    "CREATE TABLE rollup (width_ms INTEGER NOT NULL, slave_id INTEGER NOT NULL"
    " REFERENCES slave (id), start_ms INTEGER NOT NULL, min_celsius REAL, max_celsius REAL,"
    " checked INTEGER NOT NULL, failed INTEGER NOT NULL,"
    " PRIMARY KEY (width_ms, start_ms, slave_id)) WITHOUT ROWID",
};
const QSet<QString> kTables{QStringLiteral("slave"), QStringLiteral("reading"),
                            QStringLiteral("rollup")};

QString notALogText(const QString& path) {
    return QStringLiteral("Die Datei ist kein Verlauf von QUENTARIS und bleibt unverändert: %1")
        .arg(path);
}
QString damagedText(const QString& path) {
    return QStringLiteral("Der Verlauf ist beschädigt und bleibt unverändert: %1").arg(path);
}
QString unreadableText(const QString& path) {
    return QStringLiteral("Verlauf kann nicht gelesen werden: %1").arg(path);
}
QString unwritableText(const QString& path) {
    return QStringLiteral("Verlauf kann nicht geschrieben werden: %1").arg(path);
}
QString notOpenText(const QString& path) {
    return QStringLiteral("Verlauf ist nicht geöffnet: %1").arg(path);
}

// Several logs, and the examination of a file, may be open in one process at a time.
QString uniqueConnectionName() {
    static std::atomic<quint64> next{0};
    return QStringLiteral("quentaris-history-%1").arg(next++);
}

qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

qint64 bucketCount(qint64 fromMs, qint64 toMs, qint64 width) {
    return floorDiv(toMs, width) - floorDiv(fromMs, width) + 1;
}

// The widest rollup width that divides `width`; 0 when only the readings themselves fit.
qint64 rollupWidthFor(qint64 width) {
    for (const qint64 rollup : kRollupWidths) {
        if (width % rollup == 0)
            return rollup;
    }
    return 0;
}

std::optional<double> optionalDouble(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

QVariant nullableDouble(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

bool exec(QSqlQuery& query, const QString& sql) {
    return query.exec(sql);
}

// Joins readings and rollup rows of one slave, which come in time order, into its buckets.
class BucketBuilder {
public:
    explicit BucketBuilder(qint64 width) : width_(width) {}

    void add(qint64 timeMs, std::optional<double> minimum, std::optional<double> maximum) {
        const qint64 start = floorDiv(timeMs, width_) * width_;
        if (!open_ || start != current_.timeMs) {
            finish();
            current_ = PlotBucket{start, std::nullopt, std::nullopt};
            open_ = true;
        }
        if (minimum)
            current_.minimum = current_.minimum ? std::min(*current_.minimum, *minimum) : minimum;
        if (maximum)
            current_.maximum = current_.maximum ? std::max(*current_.maximum, *maximum) : maximum;
    }

    QList<PlotBucket> finish() {
        if (open_)
            buckets_.append(current_);
        open_ = false;
        return buckets_;
    }

private:
    qint64 width_;
    QList<PlotBucket> buckets_;
    PlotBucket current_;
    bool open_ = false;
};

// A named connection of its own, removed with it.
class Database {
public:
    Database(const QString& path, const QString& options) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.setConnectOptions(options);
    }
    ~Database() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QSqlDatabase& db() { return db_; }

private:
    QString name_ = uniqueConnectionName();
    QSqlDatabase db_;
};

} // namespace

qint64 plotBucketWidth(qint64 fromMs, qint64 toMs, int maxBuckets) {
    fromMs = std::clamp(fromMs, -kTimeLimit, kTimeLimit);
    toMs = std::clamp(toMs, fromMs, kTimeLimit);
    const qint64 most = std::max(maxBuckets, 1);
    for (const qint64 width : kGridWidths) {
        if (bucketCount(fromMs, toMs, width) <= most)
            return width;
    }
    qint64 days = std::max<qint64>(2, (toMs - fromMs) / (most * kDay));
    while (bucketCount(fromMs, toMs, days * kDay) > most)
        ++days;
    return days * kDay;
}

struct HistoryLog::Connection {
    explicit Connection(const QString& path)
        : database(path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")) {}

    Database database;
    // ROM id -> slave row, for the writes; filled from committed rows only.
    QHash<QString, qint64> slaveIds;
};

HistoryLog::HistoryLog(QString path) : path_(std::move(path)) {}

HistoryLog::~HistoryLog() = default;

bool HistoryLog::isOpen() const {
    return connection_ != nullptr;
}

void HistoryLog::close() {
    connection_.reset();
}

namespace {

enum class Examined { Fresh, Log, Failed };

constexpr qint64 kFullCheckBytes = 64 * 1024 * 1024;

quint32 bigEndian(const QByteArray& bytes, int at, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The database's size in pages as its header gives it; 0 when the header does not vouch for it.
qint64 headerPageCount(const QByteArray& header) {
    const bool valid = bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    return valid ? bigEndian(header, 28, 4) : 0;
}

qint64 headerPageSize(const QByteArray& header) {
    const quint32 size = bigEndian(header, 16, 2);
    return size == 1 ? 65536 : size;
}

// Looks at an existing file without any chance of changing it: an empty file or an SQLite
// database without tables is a log whose making was cut short; a log has our tables and version.
Examined examine(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = unreadableText(path);
        return Examined::Failed;
    }
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    file.close();
    if (header.isEmpty())
        return Examined::Fresh;
    if (!header.startsWith(QByteArray("SQLite format 3", 16))) {
        error = notALogText(path);
        return Examined::Failed;
    }
    if (header.size() < 100 || size < headerPageCount(header) * headerPageSize(header)) {
        // Cut short; unless a WAL is left that a crashed checkpoint would go on with.
        if (QFileInfo(path + QStringLiteral("-wal")).size() == 0) {
            error = damagedText(path);
            return Examined::Failed;
        }
    }
    // Read-only: SQLite neither creates, recovers into nor converts the file then.
    Database database(path, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    QSqlQuery query(database.db());
    const auto failed = [&](const QSqlError& sqlError) {
        // SQLite's primary result code: the extended ones keep it in the low byte.
        const int code = sqlError.nativeErrorCode().toInt() & 0xFF;
        constexpr int kReadOnly = 8;
        constexpr int kCorrupt = 11;
        constexpr int kNotADatabase = 26;
        if (code == kCorrupt || code == kNotADatabase)
            error = damagedText(path);
        else if (code == kReadOnly) // a WAL file in a folder where its index cannot be made
            error = unwritableText(path);
        else
            error = unreadableText(path);
        return Examined::Failed;
    };
    if (!database.db().open())
        return failed(database.db().lastError());
    // The full check reads every page; on a large log only the small slave table is checked, so
    // that opening stays quick, and damage elsewhere fails the read that meets it.
    const QString check = size <= kFullCheckBytes ? QStringLiteral("PRAGMA quick_check")
                                                  : QStringLiteral("PRAGMA quick_check(slave)");
    if (!exec(query, check) || !query.next())
        return failed(query.lastError());
    if (query.value(0).toString() != QLatin1String("ok")) {
        error = damagedText(path);
        return Examined::Failed;
    }
    QSet<QString> tables;
    if (!exec(query, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'")))
        return failed(query.lastError());
    while (query.next())
        tables.insert(query.value(0).toString());
    if (!exec(query, QStringLiteral("PRAGMA user_version")) || !query.next())
        return failed(query.lastError());
    const int version = query.value(0).toInt();
    if (version == 0 && tables.isEmpty())
        return Examined::Fresh;
    if (version == kSchemaVersion && tables == kTables)
        return Examined::Log;
    error = notALogText(path);
    return Examined::Failed;
}

// An existing file is opened for writing only when it is a log and can be written.
bool mayOpen(const QString& path, QString& error) {
    // Reading a WAL file makes its -wal and -shm; a file that is refused keeps none.
    QStringList made;
    for (const QString& companion :
         {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(companion))
            made.append(companion);
    }
    bool usable = examine(path, error) != Examined::Failed;
    // SQLite would open a write-protected file for reading only and tell at the first cycle;
    // opening it for writing here changes no byte.
    if (QFile file(path); usable && !file.open(QIODevice::ReadWrite)) {
        error = unwritableText(path);
        usable = false;
    }
    if (!usable) {
        for (const QString& companion : made)
            QFile::remove(companion);
    }
    return usable;
}

} // namespace

bool HistoryLog::open() {
    close();
    errorText_.clear();
    const QFileInfo info(path_);
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile()) {
            errorText_ = notALogText(path_);
            return false;
        }
        if (!mayOpen(path_, errorText_))
            return false;
    }

    auto connection = std::make_unique<Connection>(path_);
    QSqlDatabase& db = connection->database.db();
    if (!db.open()) {
        errorText_ = info.exists()
                         ? unwritableText(path_)
                         : QStringLiteral("Verlauf kann nicht angelegt werden: %1").arg(path_);
        return false;
    }
    QSqlQuery query(db);
    // WAL with synchronous=NORMAL loses no committed cycle when the process is killed; only a
    // power cut may take the last ones back, never leaving the file inconsistent.
    if (!exec(query, QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
        query.value(0).toString() != QLatin1String("wal") ||
        !exec(query, QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !exec(query, QStringLiteral("BEGIN IMMEDIATE"))) {
        errorText_ = unwritableText(path_);
        return false;
    }
    bool made = exec(query, QStringLiteral("PRAGMA user_version")) && query.next();
    if (made && query.value(0).toInt() == 0) {
        for (const char* statement : kSchema)
            made = made && exec(query, QString::fromLatin1(statement));
        made = made && exec(query, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    }
    if (!made || !exec(query, QStringLiteral("COMMIT"))) {
        exec(query, QStringLiteral("ROLLBACK"));
        errorText_ = unwritableText(path_);
        return false;
    }
    connection_ = std::move(connection);
    return true;
}

bool HistoryLog::appendCycle(const QList<Reading>& readings) {
    errorText_.clear();
    if (!connection_) {
        errorText_ = notOpenText(path_);
        return false;
    }
    QSqlDatabase& db = connection_->database.db();
    QSqlQuery query(db);
    if (!exec(query, QStringLiteral("BEGIN IMMEDIATE"))) {
        errorText_ = unwritableText(path_);
        return false;
    }
    QHash<QString, qint64> newSlaves;
    const auto slaveId = [&](const QString& romId) -> std::optional<qint64> {
        if (const auto known = connection_->slaveIds.constFind(romId);
            known != connection_->slaveIds.cend())
            return *known;
        if (const auto added = newSlaves.constFind(romId); added != newSlaves.cend())
            return *added;
        QSqlQuery slave(db);
        slave.prepare(QStringLiteral(
            "INSERT INTO slave (rom_id) VALUES (?) ON CONFLICT (rom_id) DO NOTHING"));
        slave.addBindValue(romId);
        if (!slave.exec())
            return std::nullopt;
        slave.prepare(QStringLiteral("SELECT id FROM slave WHERE rom_id = ?"));
        slave.addBindValue(romId);
        if (!slave.exec() || !slave.next())
            return std::nullopt;
        return newSlaves[romId] = slave.value(0).toLongLong();
    };

    bool written =
        exec(query, QStringLiteral("SELECT coalesce(max(id), 0) FROM reading")) && query.next();
    const qint64 lastBefore = written ? query.value(0).toLongLong() : 0;
    QSqlQuery insert(db);
    written = written && insert.prepare(QStringLiteral(
                             "INSERT INTO reading (time_ms, slave_id, celsius, scratchpad, "
                             "verdict) VALUES (?, ?, ?, ?, ?)"));
    for (const Reading& reading : readings) {
        if (!written)
            break;
        const std::optional<qint64> slave = slaveId(reading.romId);
        insert.addBindValue(reading.timeMs);
        insert.addBindValue(slave.value_or(0));
        insert.addBindValue(nullableDouble(reading.celsius));
        insert.addBindValue(reading.scratchpad);
        insert.addBindValue(verdictCode(reading.verdict));
        written = slave && insert.exec();
    }
    // The rollups grow in the cycle's own transaction, each from the rows just written.
    for (const qint64 width : kRollupWidths) {
        if (!written)
            break;
        written = query.prepare(
            QStringLiteral(
                "INSERT INTO rollup (width_ms, slave_id, start_ms, min_celsius, max_celsius,"
                " checked, failed)"
                " SELECT %1, slave_id, time_ms - ((time_ms % %1) + %1) % %1 AS start,"
                " min(CASE WHEN verdict = %2 THEN celsius END),"
                " max(CASE WHEN verdict = %2 THEN celsius END),"
                " count(CASE WHEN verdict = %2 THEN celsius END),"
                " count(*) - count(CASE WHEN verdict = %2 THEN celsius END)"
                " FROM reading NOT INDEXED WHERE id > ? GROUP BY slave_id, start"
                " ON CONFLICT (width_ms, start_ms, slave_id) DO UPDATE SET"
                " min_celsius = coalesce(min(min_celsius, excluded.min_celsius), min_celsius,"
                " excluded.min_celsius),"
                " max_celsius = coalesce(max(max_celsius, excluded.max_celsius), max_celsius,"
                " excluded.max_celsius),"
                " checked = checked + excluded.checked, failed = failed + excluded.failed")
                .arg(width)
                .arg(kChecked));
        query.addBindValue(lastBefore);
        written = written && query.exec();
    }
    if (!written || !exec(query, QStringLiteral("COMMIT"))) {
        exec(query, QStringLiteral("ROLLBACK"));
        errorText_ = unwritableText(path_);
        return false;
    }
    connection_->slaveIds.insert(newSlaves);
    return true;
}

std::optional<std::pair<qint64, qint64>> HistoryLog::timeSpan() const {
    errorText_.clear();
    if (!connection_) {
        errorText_ = notOpenText(path_);
        return std::nullopt;
    }
    // Two subqueries: each reads one end of the time index.
    QSqlQuery query(connection_->database.db());
    if (!exec(query, QStringLiteral("SELECT (SELECT min(time_ms) FROM reading),"
                                    " (SELECT max(time_ms) FROM reading)")) ||
        !query.next()) {
        errorText_ = unreadableText(path_);
        return std::nullopt;
    }
    if (query.value(0).isNull())
        return std::nullopt;
    return std::pair{query.value(0).toLongLong(), query.value(1).toLongLong()};
}

bool HistoryLog::forEachReading(qint64 fromMs, qint64 toMs,
                                const std::function<void(const Reading&)>& visit) const {
    errorText_.clear();
    if (!connection_) {
        errorText_ = notOpenText(path_);
        return false;
    }
    QSqlQuery query(connection_->database.db());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT r.time_ms, s.rom_id, r.celsius, r.scratchpad, r.verdict"
        " FROM reading AS r INDEXED BY reading_by_time JOIN slave AS s ON s.id = r.slave_id"
        " WHERE r.time_ms BETWEEN ? AND ? ORDER BY r.time_ms, s.rom_id, r.id"));
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    if (!query.exec()) {
        errorText_ = unreadableText(path_);
        return false;
    }
    Reading reading;
    while (query.next()) {
        reading.timeMs = query.value(0).toLongLong();
        reading.romId = query.value(1).toString();
        reading.celsius = optionalDouble(query.value(2));
        reading.scratchpad = query.value(3).toString();
        reading.verdict = verdictOf(query.value(4).toInt());
        visit(reading);
    }
    if (query.lastError().isValid()) {
        errorText_ = unreadableText(path_);
        return false;
    }
    return true;
}

QList<PlotSeries> HistoryLog::plotSeries(qint64 fromMs, qint64 toMs, int maxBuckets) const {
    errorText_.clear();
    if (!connection_) {
        errorText_ = notOpenText(path_);
        return {};
    }
    fromMs = std::clamp(fromMs, -kTimeLimit, kTimeLimit);
    toMs = std::min(toMs, kTimeLimit);
    if (toMs < fromMs)
        return {};
    const qint64 width = plotBucketWidth(fromMs, toMs, maxBuckets);
    const qint64 rollupWidth = rollupWidthFor(width);
    // Whole rollups from `inner` up to `outer`; the readings at either edge are read one by one.
    qint64 inner = toMs + 1;
    qint64 outer = toMs + 1;
    if (rollupWidth != 0) {
        inner = -floorDiv(-fromMs, rollupWidth) * rollupWidth;
        outer = floorDiv(toMs + 1, rollupWidth) * rollupWidth;
        if (inner >= outer)
            inner = outer = toMs + 1;
    }

    // Buckets per slave row; each query below gives its rows in time order.
    std::map<qint64, BucketBuilder> builders;
    const auto builderOf = [&](qint64 slave) -> BucketBuilder& {
        return builders.try_emplace(slave, width).first->second;
    };
    QSqlDatabase& db = connection_->database.db();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto addReadings = [&](qint64 from, qint64 to) {
        if (from > to)
            return true;
        query.prepare(QStringLiteral(
            "SELECT slave_id, time_ms, verdict, celsius FROM reading INDEXED BY reading_by_time"
            " WHERE time_ms BETWEEN ? AND ? ORDER BY time_ms"));
        query.addBindValue(from);
        query.addBindValue(to);
        if (!query.exec())
            return false;
        while (query.next()) {
            BucketBuilder& buckets = builderOf(query.value(0).toLongLong());
            const qint64 time = query.value(1).toLongLong();
            if (query.value(2).toInt() != kChecked || query.value(3).isNull()) {
                buckets.add(time, std::nullopt, std::nullopt);
                continue;
            }
            const double celsius = query.value(3).toDouble();
            buckets.add(time, celsius, celsius);
        }
        return !query.lastError().isValid();
    };
    const auto addRollups = [&] {
        if (inner >= outer)
            return true;
        query.prepare(QStringLiteral(
            "SELECT slave_id, start_ms, min_celsius, max_celsius FROM rollup"
            " WHERE width_ms = ? AND start_ms >= ? AND start_ms < ? ORDER BY start_ms"));
        query.addBindValue(rollupWidth);
        query.addBindValue(inner);
        query.addBindValue(outer);
        if (!query.exec())
            return false;
        while (query.next()) {
            builderOf(query.value(0).toLongLong())
                .add(query.value(1).toLongLong(), optionalDouble(query.value(2)),
                     optionalDouble(query.value(3)));
        }
        return !query.lastError().isValid();
    };
    bool read = addReadings(fromMs, inner - 1) && addRollups() && addReadings(outer, toMs) &&
                query.exec(QStringLiteral("SELECT id, rom_id FROM slave ORDER BY rom_id"));
    QList<PlotSeries> series;
    while (read && query.next()) {
        const auto found = builders.find(query.value(0).toLongLong());
        if (found != builders.end())
            series.append(PlotSeries{query.value(1).toString(), found->second.finish()});
    }
    if (!read || query.lastError().isValid()) {
        errorText_ = unreadableText(path_);
        return {};
    }
    return series;
}

} // namespace quentaris
