/*
 * Implements cStringBuilder over one QString whose first Length characters are the contents and
 * whose rest, up to Capacity, is blank filler. Every write first calls Asegurar, which grows the
 * store by whole steps, so the replace calls that follow only overwrite characters inside it. Byte
 * counts pass through ABytes, which doubles a character count and raises error 6 past 32 bits
 * before any field changes.
 */
#include "articles/c_string_builder.h"

#include "platform/vb/vb_error.h"

#include <QStringView>
#include <limits>

namespace {

constexpr int32_t kPasoInicial = 8192;
constexpr long kSubindiceFueraDeRango = 9;
constexpr long kLlamadaNoValida = 5;

[[noreturn]] void FueraDeRango() {
    throw vb::VbError(kSubindiceFueraDeRango, QStringLiteral("Subscript out of range"), QStringLiteral("cStringBuilder"));
}

// Characters to bytes, raising error 6 beyond 32 bits.
int32_t ABytes(int64_t caracteres) {
    const int64_t bytes = caracteres * 2;
    if (bytes > std::numeric_limits<int32_t>::max()) vb::RaiseOverflow();
    return static_cast<int32_t>(bytes);
}

}  // namespace

cStringBuilder::cStringBuilder() : pasoBytes_(ABytes(kPasoInicial)) {}

void cStringBuilder::ChunkSize(int32_t caracteres) {
    // A step too large for 32 bits raises error 6 in ABytes; a count of 0 or less doubles to 0 or
    // less and is refused here.
    const int32_t bytes = ABytes(caracteres);
    if (bytes <= 0)
        throw vb::VbError(kLlamadaNoValida, QStringLiteral("Invalid procedure call or argument"),
                          QStringLiteral("cStringBuilder"));
    pasoBytes_ = bytes;
}

// Cuts off the filler, so only the first Length characters come back.
QString cStringBuilder::toString() const { return store_.left(Length()); }

void cStringBuilder::TheString(const QString& texto) {
    if (texto.isEmpty()) {
        Clear();
        return;
    }
    Asegurar(texto.size());
    store_.replace(0, texto.size(), texto);
    usadoBytes_ = ABytes(texto.size());
}

void cStringBuilder::Clear() {
    store_.clear();
    usadoBytes_ = 0;
    capacidadBytes_ = 0;
}

void cStringBuilder::Append(const QString& texto) {
    if (texto.isEmpty()) return;
    const int64_t nuevo = int64_t(Length()) + texto.size();
    Asegurar(nuevo);
    store_.replace(Length(), texto.size(), texto);
    usadoBytes_ = ABytes(nuevo);
}

void cStringBuilder::AppendNL(const QString& texto) {
    Append(texto);
    Append(QStringLiteral("\r\n"));
}

void cStringBuilder::Insert(int32_t indice, const QString& texto) {
    if (indice < 0 || indice > Length()) FueraDeRango();
    if (texto.isEmpty()) return;
    const int64_t nuevo = int64_t(Length()) + texto.size();
    Asegurar(nuevo);
    // Move the tail right, then write the text into the gap.
    const QString cola = store_.mid(indice, Length() - indice);
    // The tail is copied out before the text is written, because the text overwrites the start of
    // the old tail. Asegurar has already made room, so both replaces stay inside the store.
    store_.replace(indice + texto.size(), cola.size(), cola);
    store_.replace(indice, texto.size(), texto);
    usadoBytes_ = ABytes(nuevo);
}

void cStringBuilder::Remove(int32_t indice, int32_t cantidad) {
    // The end of the range is summed in 64 bits so that a large cantidad cannot wrap round and
    // pass the test.
    if (indice < 0 || cantidad < 0 || indice > Length() || int64_t(indice) + cantidad > Length()) FueraDeRango();
    const int32_t desde = indice + cantidad;
    const QString cola = store_.mid(desde, Length() - desde);
    // Shifts left only: the last cantidad characters keep their old text and become filler beyond
    // the new Length.
    store_.replace(indice, cola.size(), cola);
    usadoBytes_ -= cantidad * 2;
}

int32_t cStringBuilder::Find(const QString& texto, int32_t inicio, Comparacion comparacion) const {
    const QStringView contenido = QStringView(store_).left(Length());
    // inicio is 1-based, so 3 starts the search at index 2; a start past the end finds nothing.
    const qsizetype desde = inicio <= 0 ? 0 : qsizetype(inicio) - 1;
    if (desde > contenido.size()) return 0;
    const Qt::CaseSensitivity cs = comparacion == Comparacion::Exacta ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype en = contenido.indexOf(texto, desde, cs);
    return en < 0 ? 0 : static_cast<int32_t>(en + 1);
}

void cStringBuilder::HeapMinimize() {
    while (capacidadBytes_ - usadoBytes_ > pasoBytes_) capacidadBytes_ -= pasoBytes_;
    store_.truncate(Capacity());
}

void cStringBuilder::Asegurar(int64_t necesarios) {
    if (necesarios <= Capacity()) return;
    const int64_t paso = ChunkSize();
    // Rounds up to whole steps. From a capacity of 0, needing 10,000 characters with a step of
    // 8192 gives (10000 + 8191) / 8192 = 2 steps, that is 16,384 characters.
    const int64_t pasos = (necesarios - Capacity() + paso - 1) / paso;
    const int32_t nuevaBytes = ABytes(int64_t(Capacity()) + pasos * paso);
    // The new room is filled with blanks so that the store's size always equals Capacity.
    store_.append(QString(nuevaBytes / 2 - Capacity(), QLatin1Char(' ')));
    capacidadBytes_ = nuevaBytes;
}
