// ODBC engine: not built yet. Every open fails with a provider error.
#include "platform/ado/engine.h"

namespace ado {
namespace {

// An Engine that can never open: open fills the given Errors with one provider error and hands it
// to RaiseFirst, isOpen always answers false, close and the setters do nothing, and each data call
// only passes its Errors on to RaiseFirst.
class UnavailableEngine : public Engine {
public:
    QString providerName() const override { return QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"); }
    // Errors is cleared before the append, so the entry handed to RaiseFirst is the only one, with
    // E_FAIL as its number, SQL state IM001 and this engine's provider name as its source.
    void open(const ConnectionSettings&, Errors& errors) override {
        Error e;
        e.Number = vb::E_FAIL;
        e.Description = QStringLiteral("[MvPagos] The ODBC provider is not available in this build.");
        e.Source = providerName();
        e.SQLState = QStringLiteral("IM001");
        errors.Clear();
        errors.Append(e);
        RaiseFirst(errors);
    }
    void close() override {}
    bool isOpen() const override { return false; }
    void setCommandTimeout(int) override {}
    void setIsolationLevel(int, Errors&) override {}
    void setDefaultDatabase(const QString&, Errors&) override {}
    ExecOutcome execute(const QString&, Errors& errors) override { RaiseFirst(errors); }
    ResultSet openSchema(int, const QVariantList&, Errors& errors) override { RaiseFirst(errors); }
    QVector<QVariant> insertRow(const QString&, const QVector<ColumnInfo>&, const QVector<QVariant>&,
                                const QVector<bool>&, Errors& errors) override {
        RaiseFirst(errors);
    }
    void updateRow(const QString&, const QVector<ColumnInfo>&, const QVector<QVariant>&, const QVector<QVariant>&,
                   const QVector<bool>&, Errors& errors) override {
        RaiseFirst(errors);
    }
};

}  // namespace

// The caller owns the engine through the unique_ptr; each call makes a new one.
std::unique_ptr<Engine> MakeOdbcEngine() { return std::make_unique<UnavailableEngine>(); }

}  // namespace ado
