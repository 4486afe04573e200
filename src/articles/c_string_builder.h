#pragma once
// cStringBuilder: a growable text buffer. Text is appended, inserted or removed in
// place inside a preallocated store and read back as one text. The store grows in
// whole steps of ChunkSize characters and is padded with blanks; the characters
// beyond Length are filler. Counts are kept in bytes (two per UTF-16 unit) as
// 32-bit values, as the buffer's callers expect, so a store past 2,147,483,647
// bytes raises error 6. Errors are raised (vb::VbError) and leave the buffer as it was.
#include <QString>
#include <cstdint>

class cStringBuilder {
public:
    enum class Comparacion { Exacta, SinMayusculas };

    cStringBuilder();

    int32_t Length() const { return usadoBytes_ / 2; }
    int32_t Capacity() const { return capacidadBytes_ / 2; }
    int32_t ChunkSize() const { return pasoBytes_ / 2; }
    // A step whose bytes do not fit in 32 bits raises error 6; a step of 0 or less
    // would stop growth and raises error 5.
    void ChunkSize(int32_t caracteres);

    QString toString() const;
    // Replaces the contents; an empty text empties the store and the capacity.
    void TheString(const QString& texto);
    void Clear();

    void Append(const QString& texto);
    void AppendByVal(QString texto) { Append(texto); }
    // Append(texto), then a carriage return and line feed.
    void AppendNL(const QString& texto);
    // 0-based index; an index outside 0..Length raises error 9.
    void Insert(int32_t indice, const QString& texto);
    void InsertByVal(int32_t indice, QString texto) { Insert(indice, texto); }
    // Removes `cantidad` characters from `indice`; a range outside the contents
    // raises error 9. Capacity and filler are left as they are.
    void Remove(int32_t indice, int32_t cantidad);
    // 1-based position of the first occurrence at or after `inicio` (0 or less: from
    // the start) that lies wholly inside the contents; 0 when none.
    int32_t Find(const QString& texto, int32_t inicio = 0, Comparacion comparacion = Comparacion::Exacta) const;
    // Lowers the capacity by whole steps while the spare room exceeds one step.
    void HeapMinimize();

private:
    // Grows the store so that it holds `necesarios` characters.
    void Asegurar(int64_t necesarios);

    QString store_;
    int32_t usadoBytes_ = 0;
    int32_t capacidadBytes_ = 0;
    int32_t pasoBytes_ = 0;
};
