/*
 * Shows the open-file dialog built from LibDialogoArchivo's settings and records the outcome in
 * nombreArchivo_ and cancelado_. The "|"-separated filter is converted to Qt name filters first.
 */
#include "shared_library/lib_dialogo_archivo.h"

#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"
#include "shared_library/global_instance.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// "Desc|*.A;*.B|Other|*.C" as Qt's name filters: "Desc (*.A *.B)", "Other (*.C)".
QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps over description and pattern pairs, so a trailing description without patterns is
    // dropped: "A|*.x|B" gives only "A (*.x)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

}  // namespace

void LibDialogoArchivo::MostrarAbrir() {
    // The results are reset first, so an earlier choice never survives a cancel.
    nombreArchivo_.clear();
    cancelado_ = false;
    QFileDialog dialog(nullptr, titulo_);
    dialog.setObjectName(QStringLiteral("LibDialogoArchivo"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Clearing CaseSensitive makes the patterns match any letter case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList filters = nameFilters(filtro_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // IndiceFiltro counts from 1. With two filters, an index of 0 or 5 falls back to the first
        // one.
        dialog.selectNameFilter(filters.value(indiceFiltro_ - 1, filters.first()));
    }
    if (vb::ShowModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        nombreArchivo_ = dialog.selectedFiles().first();
        return;
    }
    // Cancelado is set before the throw, so a handler of kErrCancelado can read it.
    cancelado_ = true;
    if (errorAlCancelar_)
        throw vb::VbError(kErrCancelado, QStringLiteral("Cancel was selected."), QStringLiteral("LibDialogoArchivo"));
}

LibDialogoArchivo& libDialogoArchivo() { return shared_library::GlobalInstance<LibDialogoArchivo>(); }
