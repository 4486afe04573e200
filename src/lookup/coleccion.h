#pragma once
// An ordered, 1-based collection of values, shared by reference as the lookups
// hand it around (the caller's, the driver's and the window's variables may hold
// the same collection). A null pointer stands for no collection.
#include <QList>
#include <QVariant>
#include <memory>

class Coleccion {
public:
    void Add(const QVariant& valor) { items_.append(valor); }
    // Removes the item at `indice` (1-based); out of range does nothing.
    void Remove(int indice) {
        if (indice >= 1 && indice <= items_.size()) items_.removeAt(indice - 1);
    }
    int Count() const { return static_cast<int>(items_.size()); }
    // The item at `indice` (1-based); an invalid QVariant out of range.
    QVariant Item(int indice) const {
        return indice >= 1 && indice <= items_.size() ? items_.at(indice - 1) : QVariant();
    }
    const QList<QVariant>& items() const { return items_; }

private:
    QList<QVariant> items_;
};

using ColeccionRef = std::shared_ptr<Coleccion>;

inline ColeccionRef NuevaColeccion() { return std::make_shared<Coleccion>(); }
