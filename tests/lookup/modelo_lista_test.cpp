// The list's prefix search: by halves on a column in letter order, row by row on
// any other, with the same answer; and the order the halves rely on.
#include "lookup/lookup_db_test.h"
#include "lookup/modelo_lista.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/tsql/tsql.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <sqlite3.h>

namespace {

using lookuptest::LookupDatabaseTest;
using lookuptest::Vista;

// The search as the window always did it: the rows in turn.
int PorFilas(const QStringList& textos, const QString& buscado) {
    // Reference search: skips leading blanks only and compares the prefix case-insensitively with
    // accents kept; returns -1 when no row matches and 0 for the empty text, since every row
    // starts with it.
    for (int i = 0; i < textos.size(); ++i) {
        QStringView t(textos.at(i));
        while (t.startsWith(QLatin1Char(' '))) t = t.mid(1);
        if (t.startsWith(buscado, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

// The key of a whole text, letter by letter, worked out the long way.
QList<char32_t> ClavesLentas(const QString& texto) {
    QList<char32_t> claves;
    // The text is trimmed, then each code point is case-folded; one below 0x250 with a canonical
    // decomposition is replaced by its first character, then uppercased. Example: "Áb" folds to
    // "áb", "á" becomes "a", and the key is "AB".
    for (char32_t c : texto.trimmed().toUcs4()) {
        char32_t f = QChar::toCaseFolded(c);
        if (f < 0x250 && QChar::decompositionTag(f) == QChar::Canonical) f = QChar::decomposition(f).at(0).unicode();
        claves.append(QChar::toUpper(f));
    }
    return claves;
}

// Reduces CompararClaves' result to -1, 0 or 1, so any magnitude compares equal to the expected
// sign.
int Signo(int n) { return (n > 0) - (n < 0); }

// The texts include duplicates and pairs differing only by case, padding or accent, so ties and
// equal keys are exercised, as well as characters outside the Basic Multilingual Plane that take
// two UTF-16 units.
const QStringList kTextos = {
    "abc",   "ABC",     "abc   ", "  abc", "abd",    "ab",      "áb",    "Áb",    "ab c",   "abç",   "Ñandú",
    "nandu", "ÑANDU",   "zeta",   "Zèta",  "_x",     "a_x",     "1a",    "10",    "9",      "",      " ",
    "O'Hig", "oh",      "straße", "STRASSE", "ǅ",   "ǆa",     "Ωmega", "ωmega", "Ωmega",  "𐐀x",   "𐐨y",
    "\u212Aelvin", "kelvin", "\u212B", "å", "İstanbul", "ıi",   "ǿ",     "Ǿz",      "ab\tc", "€uro",  "Ärger",  "arger", "Arger"};

TEST(ListOrder, TheFastComparisonAgreesWithTheLetterByLetterKeys) {
    for (const QString& a : kTextos) {
        for (const QString& b : kTextos) {
            const QList<char32_t> ka = ClavesLentas(a), kb = ClavesLentas(b);
            // Equal key lists expect 0; otherwise the order is plain code-point order of the keys.
            const int esperado = ka == kb ? 0 : std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end()) ? -1 : 1;
            EXPECT_EQ(Signo(ModeloLista::CompararClaves(a, b)), esperado) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

TEST(ListSearch, ByHalvesFindsTheSameRowAsRowByRow) {
    QStringList textos = kTextos;
    // Adds 200 rows such as i = 10 → "Prov 3 010", many of them sharing a prefix, so a search by
    // halves has long runs of equal prefixes to cross.
    for (int i = 0; i < 200; ++i) textos << QStringLiteral("Prov %1 %2").arg(i % 7).arg(i, 3, 10, QLatin1Char('0'));
    // A stable sort with the same comparison the model uses keeps the column in key order, which
    // EnOrden must then confirm.
    std::stable_sort(textos.begin(), textos.end(),
                     [](const QString& a, const QString& b) { return ModeloLista::CompararClaves(a, b) < 0; });
    ModeloLista modelo;
    modelo.AgregarColumna(QStringLiteral("Nombre"));
    modelo.ComenzarCarga();
    for (const QString& t : textos) modelo.Agregar({{t}});
    modelo.TerminarCarga();
    ASSERT_TRUE(modelo.EnOrden(0));

    QStringList buscados = {"", "a", "A", "á", "ab", "abc", "ab c", "abç", "ñ", "n", "Ñandú", "z", "zè", "_", "1",
                            "10", "o'", "stra", "ǆ", "Ǆ", "ω", "Ω", "𐐨", "𐐀", "k", "İ", "i", "ı", "ǿ", "€",
                            "ä", "Ä", "prov 3", "PROV 3 0", "prov 9", "x", "~"};
    // Every row's trimmed text and its first two letters are searched too, alongside prefixes such
    // as "x" and "~" that match nothing.
    for (const QString& t : textos) buscados << t.trimmed() << t.trimmed().left(2);
    for (const QString& b : buscados)
        EXPECT_EQ(modelo.PrimeraQueEmpieza(0, b), PorFilas(textos, b)) << b.toStdString();
}

TEST(ListSearch, AColumnOutOfOrderIsSearchedRowByRow) {
    ModeloLista modelo;
    modelo.AgregarColumna(QStringLiteral("Nombre"));
    modelo.ComenzarCarga();
    for (const char* t : {"b", "a", "ab"}) modelo.Agregar({{QString::fromLatin1(t)}});
    modelo.TerminarCarga();
    EXPECT_FALSE(modelo.EnOrden(0));
    // "b", "a", "ab" is out of order, so the model searches row by row and finds "a" at row 1.
    EXPECT_EQ(modelo.PrimeraQueEmpieza(0, QStringLiteral("a")), 1);

    // A sorted column that a changed cell puts out of order.
    ModeloLista ordenado;
    ordenado.AgregarColumna(QStringLiteral("Nombre"));
    ordenado.ComenzarCarga();
    for (const char* t : {"a", "b", "c"}) ordenado.Agregar({{QString::fromLatin1(t)}});
    ordenado.TerminarCarga();
    EXPECT_TRUE(ordenado.EnOrden(0));
    // Changing row 0 to "z" breaks the order after loading; EnOrden must notice, so the search for
    // "z" still finds row 0.
    ordenado.setCelda(0, 0, QStringLiteral("z"));
    EXPECT_FALSE(ordenado.EnOrden(0));
    EXPECT_EQ(ordenado.PrimeraQueEmpieza(0, QStringLiteral("z")), 0);
}

// ---- Over the database ---------------------------------------------------------------

class PagedListTest : public LookupDatabaseTest {
protected:
    // 1500 suppliers are more than the first batch of rows, so the window is still reading after
    // load.
    static constexpr int kFilas = 1500;
    void SetUp() override {
        LookupDatabaseTest::SetUp();
        AgregarProveedores(kFilas);
    }
    static QString Sentencia() {
        return QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES ORDER BY RAZON_SOCIAL");
    }
    static void Completar(Lib_FrmCons3& frm) {
        while (frm.LeyendoFilas()) QCoreApplication::processEvents();
    }
};

TEST_F(PagedListTest, TheFirstRowsComeAtOnceAndTheRestWhileTheWindowIsShown) {
    const QStringList todas = [&] {
        QStringList t;
        for (const QVariantList& fila : Rows(Sentencia())) t << fila.value(0).toString().trimmed();
        return t;
    }();
    ASSERT_GE(todas.size(), kFilas);
    auto frm = Ventana(Sentencia());
    Vista v{*frm};
    EXPECT_TRUE(frm->LeyendoFilas());
    EXPECT_LT(v.filas(), todas.size());
    ASSERT_GT(v.filas(), 0);
    // The first row is selected as soon as the first batch arrives.
    EXPECT_EQ(frm->FilaSeleccionada(), 1);
    EXPECT_EQ(v.modelo()->index(0, 0).data().toString(), todas.first());
    Completar(*frm);
    EXPECT_EQ(v.columna(0), todas);
    // Closed once read: nothing remains open on the connection.
    EXPECT_FALSE(frm->LeyendoFilas());
}

TEST_F(PagedListTest, ASearchBeyondTheRowsReadSelectsItsRowWhenItArrives) {
    auto frm = Ventana(Sentencia());
    Vista v{*frm};
    ASSERT_TRUE(frm->LeyendoFilas());
    // "zócalos 01" matches supplier 1000 (1000 % 8 = 0, so "Zócalos"), which is not read yet; the
    // selection lands on it once it arrives.
    v.combo(0)->setEditText(QStringLiteral("zócalos 01"));
    Completar(*frm);
    EXPECT_EQ(v.seleccionada(), QStringLiteral("Zócalos 01000"));
    // The accent counts: "zo" is not "zó".
    v.combo(0)->setEditText(QStringLiteral("zo"));
    EXPECT_EQ(v.seleccionada(), QStringLiteral("Zócalos 01000"));
    v.combo(0)->setEditText(QStringLiteral("ZA"));
    EXPECT_EQ(v.seleccionada(), QStringLiteral("zapata 00002"));
}

TEST_F(PagedListTest, WhatNeedsTheWholeListReadsTheRestFirst) {
    {
        auto frm = Ventana(Sentencia());
        ASSERT_TRUE(frm->LeyendoFilas());
        // Busqueda reads the remaining rows before searching: supplier 1492 (1492 % 8 = 4) is
        // "Yeso 01492".
        const long fila = frm->Busqueda(0, "yeso 01492");
        EXPECT_FALSE(frm->LeyendoFilas());
        EXPECT_EQ(frm->TextoCelda(fila, 1), QStringLiteral("Yeso 01492"));
    }
    {
        auto frm = Ventana(Sentencia());
        // Ticking all rows needs the whole list, so the last row must be read and ticked.
        frm->findChild<QPushButton*>(QStringLiteral("CmdTodos"))->click();
        EXPECT_FALSE(frm->LeyendoFilas());
        EXPECT_TRUE(frm->Marcada(frm->Filas()));
    }
    {
        // A new query while rows are being read starts again from its own.
        auto frm = Ventana(Sentencia());
        ASSERT_TRUE(frm->LeyendoFilas());
        frm->SQL = QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES WHERE Codigo = '900003'");
        // Form_Load on a new statement drops the unfinished read; supplier 3 (3 % 8 = 3) is "Ácido
        // 00003".
        frm->Form_Load();
        EXPECT_FALSE(frm->LeyendoFilas());
        EXPECT_EQ(Vista{*frm}.columna(0), QStringList{"Ácido 00003"});
    }
}

// The lists the driver builds from the default definitions walk an index of their
// order column instead of sorting: their first rows come before the last are read.
class ListPlanTest : public LookupDatabaseTest {
protected:
    // Declared types, read from the database file for the translator.
    class Esquema : public ado::tsql::SchemaInfo {
    public:
        explicit Esquema(sqlite3* db) : db_(db) {}
        // columnType calls columns first, because columns refills tipos_ as it reads; that is why
        // tipos_ is mutable. An unknown column or table gives an empty type.
        QString columnType(const QString& table, const QString& column) const override {
            const QStringList nombres = columns(table);
            const qsizetype i = nombres.indexOf(column, Qt::CaseInsensitive);
            return i < 0 ? QString() : tipos_.value(i);
        }
        QStringList columns(const QString& table) const override {
            QStringList nombres;
            tipos_.clear();
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
            if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    nombres << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                    tipos_ << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toLower();
                }
            }
            sqlite3_finalize(st);
            return nombres;
        }

    private:
        sqlite3* db_;
        mutable QStringList tipos_;
    };

    QString Plan(const QString& sentencia) {
        sqlite3* db = nullptr;
        // A separate read-only handle on the fixture's database file; the program's functions are
        // registered on it so the translated statement can be prepared.
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(db_.file).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ado::sqlite::RegisterFunctions(db);
        // The T-SQL is translated with the declared types from Esquema, and only the first
        // statement of the batch is explained.
        const QByteArray sql =
            "EXPLAIN QUERY PLAN " + ado::tsql::TranslateBatch(sentencia, Esquema(db)).front().sql.toUtf8();
        QString plan;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
        sqlite3_finalize(st);
        sqlite3_close(db);
        return plan;
    }
};

TEST_F(ListPlanTest, TheDefaultListsWalkTheIndexOfTheirOrderColumn) {
    const std::pair<const char*, const char*> definiciones[] = {
        {"PROVEEDORES", "VT_PROVEEDORES"}, {"CLIENTES", "VT_CLIENTES"}, {"ARTICULOS", "V_MA_ARTICULOS"}};
    for (const auto& [nombre, tabla] : definiciones) {
        QString campoBusqueda;
        // The field list is written with bars: the order column first, then the code.
        const QString campos = QString::fromLatin1(
            qstrcmp(nombre, "ARTICULOS") == 0 ? "|DESCRIPCION|IDARTICULO|" : "|RAZON_SOCIAL|CODIGO|");
        const auto sentencia = Lib_ClsCons3::SentenciaDefinicion(
            ModGlobal::RegistroConsulta::Nuevo(QString::fromLatin1(nombre), QString::fromLatin1(tabla), campos, QString()),
            1000, QString(), campoBusqueda);
        ASSERT_TRUE(sentencia);
        const QString plan = Plan(*sentencia);
        // In SQLite's plan, "USING INDEX" shows the index is walked, and a "TEMP B-TREE" would
        // mean a separate sort step before the first row.
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
}

}  // namespace
