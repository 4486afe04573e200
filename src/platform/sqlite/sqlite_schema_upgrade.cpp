#include "platform/sqlite/sqlite_schema_upgrade.h"

#include "platform/sqlite/sqlite_files.h"

#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace ado::sqlite {
namespace {

// Dropped from both ends of a text: control characters, blanks and apostrophes
// (a spreadsheet's leading one, an import's trailing carriage return).
std::string AroundText() {
    std::string codes;
    for (int c = 1; c <= 32; ++c) codes += std::to_string(c) + ", ";
    return "char(" + codes + "39)";
}

// Characters left out of the key, or read as a letter, wherever they stand:
// the no-break spaces, the en and em dashes, the minus sign and the degree sign
// are no letters nor digits (each becomes a blank, which is left out last); "º"
// and "ª" read as "o" and "a". A fold replaces the bytes of a whole character
// by a whole character: where the bytes around it are no UTF-8 (a lone lead
// byte before, a continuation byte after), removing it outright would join
// them into another character ("º", "ª") that a later fold would read as a
// letter the text does not hold. The blank keeps them apart; once the blanks
// are left out, any byte that is no ASCII leaves the text keyless.
constexpr struct {
    int code;
    const char* as;
} kFolded[] = {{160, " "}, {8239, " "}, {8211, " "}, {8212, " "}, {8722, " "}, {176, " "}, {186, "o"}, {170, "a"}};

// The signs that separate a cheque's series and number as it is written, and
// the zeros, which a stored text does not place (SQLite's parser takes some
// thirty nested calls, so not every sign of ASCII has its own).
constexpr char kLeftOut[] = " -./_\\,:#0";

// The key of the own cheque text `x` (an SQL expression) in built-in functions
// alone (the engine's own lower() is not SQLite's, so case is left to the
// NOCASE collation).
std::string KeyOf(const std::string& x) {
    std::string k = "trim(" + x + ", " + AroundText() + ")";
    for (const auto& f : kFolded) k = "replace(" + k + ", char(" + std::to_string(f.code) + "), '" + f.as + "')";
    for (const char* c = kLeftOut; *c; ++c) k = "replace(" + k + ", '" + std::string(1, *c) + "', '')";
    // GLOB and instr() read a text up to its first NUL, replace() the whole of
    // it: a NUL anywhere, like any byte that is no letter or digit of ASCII
    // after the folds, leaves the text keyless.
    return "(CASE WHEN instr(CAST(" + x + " AS BLOB), x'00') > 0 OR " + k + " GLOB '*[^A-Za-z1-9]*' THEN '" +
           kKeylessCheque + "' ELSE " + k + " END) COLLATE NOCASE";
}

// The lines of MV_ASIENTOS that are own cheques, as V_ChequesFirmados has them.
constexpr const char* kOwnCheque =
    "COALESCE(ChPropio, 0) <> 0 AND COALESCE(NroComprobanteBancario, '') <> ''";

struct Addition {
    const char* type;
    const char* name;
    std::string sql;
    const char* table;    // made where this table holds these columns
    const char* columns;  // as an SQL list of names
};

// The voucher number as the program compares it (a number, whatever the width
// and leading zeros or blanks it was written with), in SQLite's built-in abs(),
// which the program's ABS() becomes.
constexpr const char* kNumber = "abs(NUMERO)";

std::vector<Addition> Additions() {
    return {{"index", "IX_MV_ASIENTOS_ChequePropio",
             "CREATE INDEX IX_MV_ASIENTOS_ChequePropio ON MV_ASIENTOS (Cuenta, " + KeyOf("NroComprobanteBancario") +
                 ") WHERE " + kOwnCheque,
             "MV_ASIENTOS", "'ID', 'Cuenta', 'ChPropio', 'NroComprobanteBancario'"},
            // The numbers of a voucher type's branch and letter that entry lines
            // and control rows hold, in a range of a receipt book; the number as
            // written comes last, so that the index alone answers the read (without
            // it SQLite prefers an index that the number as written covers, and
            // reads the type's whole branch).
            {"index", "IX_MV_ASIENTOS_NumeroComprobante",
             std::string("CREATE INDEX IX_MV_ASIENTOS_NumeroComprobante ON MV_ASIENTOS (TC, SUCURSAL, LETRA, ") + kNumber +
                 ", NUMERO)",
             "MV_ASIENTOS", "'TC', 'SUCURSAL', 'LETRA', 'NUMERO'"},
            {"index", "IX_V_MV_CTROL_CPTE_Numero",
             std::string("CREATE INDEX IX_V_MV_CTROL_CPTE_Numero ON V_MV_CTROL_CPTE (TC, SUCURSAL, LETRA, ") + kNumber +
                 ", NUMERO)",
             "V_MV_CTROL_CPTE", "'TC', 'SUCURSAL', 'LETRA', 'NUMERO'"},
            // The entry lines of a cheque by its bank and number (and account):
            // the third-party cheques' portfolio looks a cheque up by them.
            {"index", "IX_MV_ASIENTOS_Cheque",
             "CREATE INDEX IX_MV_ASIENTOS_Cheque ON MV_ASIENTOS (IdBanco, NroComprobanteBancario, Cuenta)",
             "MV_ASIENTOS", "'IdBanco', 'NroComprobanteBancario', 'Cuenta'"}};
}

// What earlier versions kept of the own cheques: a table of keys and the
// triggers of MV_ASIENTOS that wrote it; a view of the database that read the
// index (now the connection's own, which no other program can drop).
constexpr struct {
    const char* type;
    const char* name;
} kEarlier[] = {{"trigger", "TR_MV_ASIENTOS_ChequesPropios_Alta"},
                {"trigger", "TR_MV_ASIENTOS_ChequesPropios_Cambio"},
                {"trigger", "TR_MV_ASIENTOS_ChequesPropios_Baja"},
                {"table", "MV_CHEQUESPROPIOS"},
                {"view", kOwnChequesView}};

// The answer of a query of one number, its parameters bound as texts (0 when it fails).
int Count(sqlite3* db, const char* sql, const std::vector<std::string>& texts = {}) {
    sqlite3_stmt* st = nullptr;
    int count = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        for (size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), texts[i].c_str(), int(texts[i].size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    return count;
}

bool Exists(sqlite3* db, const char* type, const char* name) {
    return Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE", {type, name}) > 0;
}

// True when the schema holds the addition as this version makes it.
bool Holds(sqlite3* db, const Addition& a) {
    return Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE AND sql = ?",
                 {a.type, a.name, a.sql}) > 0;
}

// True when `table` holds every column of the SQL list `columns`.
bool HoldsColumns(sqlite3* db, const char* table, const char* columns) {
    const std::string list = columns;
    const int wanted = 1 + int(std::count(list.begin(), list.end(), ','));
    const std::string sql = std::string("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name IN (") + columns +
                            ") COLLATE NOCASE";
    return Count(db, sql.c_str(), {table}) == wanted;
}

// A schema of another shape (a test's own) is left alone.
bool HoldsTheLedger(sqlite3* db) {
    return HoldsColumns(db, "MV_ASIENTOS", "'ID', 'Cuenta', 'ChPropio', 'NroComprobanteBancario'");
}

// The additions whose tables the database holds.
std::vector<Addition> AdditionsOf(sqlite3* db) {
    std::vector<Addition> made;
    for (Addition& a : Additions())
        if (HoldsColumns(db, a.table, a.columns)) made.push_back(std::move(a));
    return made;
}

}  // namespace

int StoredSchemaVersion(sqlite3* db) { return Count(db, "PRAGMA user_version"); }

namespace {

// The version in a database's header (its first 100 bytes).
std::optional<int> HeaderVersion(const QByteArray& start) {
    if (start.size() < 64) return std::nullopt;
    return int(qFromBigEndian<quint32>(start.constData() + 60));
}

// The version that the journal open as fd leaves in the database when SQLite
// plays it back: the first page's image in it, 0 for a database that was empty
// before the write, else the version at the file's start; nullopt for a journal
// SQLite would not play back. A journal is a chain of segments, each a header
// (the magic, its count of records, the checksum's start, the database's size
// in pages before the write, the sector size, the page size) padded to a sector,
// then records of a page number, the page's image and its checksum; SQLite
// stops at a header without the magic or a record whose checksum fails.
std::optional<int> VersionAfterPlayback(int fd, const QByteArray& fileStart) {
    static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    const auto readAt = [&](qint64 at, qint64 size) {
        QByteArray bytes(size, '\0');
        return ::pread(fd, bytes.data(), size_t(size), off_t(at)) == size ? bytes : QByteArray();
    };
    const auto word = [](const QByteArray& bytes, qint64 at) { return qFromBigEndian<quint32>(bytes.constData() + at); };
    const auto sized = [](quint32 n) { return n >= 512 && n <= 65536 && (n & (n - 1)) == 0; };
    const auto isHeader = [&](const QByteArray& head) {
        return !head.isEmpty() && std::memcmp(head.constData(), kMagic, sizeof kMagic) == 0;
    };
    QByteArray head = readAt(0, 28);
    if (!isHeader(head)) return std::nullopt;
    if (word(head, 16) == 0) return 0;
    const quint32 sector = word(head, 20);
    for (qint64 header = 0; isHeader(head) && sized(sector) && sized(word(head, 24)); head = readAt(header, 28)) {
        const quint32 nonce = word(head, 12);
        const qint64 pageSize = word(head, 24), recordSize = pageSize + 8;
        qint64 at = header + sector;
        quint32 records = word(head, 8);
        if (records == 0xffffffff) records = quint32((st.st_size - at) / recordSize);
        for (quint32 i = 0; i < records; ++i, at += recordSize) {
            const QByteArray record = readAt(at, recordSize);
            if (record.isEmpty()) return HeaderVersion(fileStart);
            quint32 sum = nonce;
            for (qint64 b = pageSize - 200; b > 0; b -= 200) sum += quint8(record[4 + b]);
            if (sum != word(record, recordSize - 4)) return HeaderVersion(fileStart);
            if (word(record, 0) == 1) return HeaderVersion(record.mid(4, 100));
        }
        header = (at + sector - 1) / sector * sector;
    }
    return HeaderVersion(fileStart);
}

}  // namespace

int CommittedSchemaVersion(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return StoredSchemaVersion(db);
    if (const int fd = ::open((std::string(file) + "-journal").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const std::optional<int> version = VersionAfterPlayback(fd, DatabaseStart(db));
        ::close(fd);
        if (version && *version > kSchemaVersion) return *version;
    }
    return StoredSchemaVersion(db);
}

bool SchemaNeedsUpgrade(sqlite3* db) {
    if (!HoldsTheLedger(db)) return false;
    const int version = StoredSchemaVersion(db);
    if (version > kSchemaVersion) return false;
    if (version < kSchemaVersion) return true;
    for (const auto& e : kEarlier)
        if (Exists(db, e.type, e.name)) return true;
    for (const Addition& a : AdditionsOf(db))
        if (!Holds(db, a)) return true;
    return false;
}

int UpgradeSchema(sqlite3* db) {
    if (!SchemaNeedsUpgrade(db)) return SQLITE_OK;
    std::string sql;
    for (const auto& e : kEarlier)
        if (Exists(db, e.type, e.name)) sql += std::string("DROP ") + e.type + " main." + e.name + ";\n";
    for (const Addition& a : AdditionsOf(db)) {
        if (Holds(db, a)) continue;
        if (Exists(db, a.type, a.name)) sql += std::string("DROP ") + a.type + " main." + a.name + ";\n";
        sql += a.sql + ";\n";
    }
    if (StoredSchemaVersion(db) < kSchemaVersion) sql += "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";\n";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

int MakeOwnChequesView(sqlite3* db) {
    if (!HoldsTheLedger(db)) return SQLITE_OK;
    // The view's key is the index's expression, so that SQLite reads it from the index.
    const std::string sql = std::string("CREATE TEMP VIEW IF NOT EXISTS ") + kOwnChequesView +
                            " AS SELECT Cuenta AS CUENTA, NroComprobanteBancario, " + KeyOf("NroComprobanteBancario") +
                            " AS Clave FROM main.MV_ASIENTOS WHERE " + kOwnCheque;
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace ado::sqlite
