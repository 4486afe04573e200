#include "payment_order/utilvex.h"

Utilvex::Utilvex(QWidget* parent) : QToolBar(parent) { setMovable(false); }
