/*
 * Tests the control helpers against real Qt widgets placed in a window. A helper finds a control
 * by its data-field property, without regard to case, and never by its object name. Controls are
 * filled from a map of columns or from a recordset's current row. They are emptied either by the
 * name of their array or all at once, and Enter moves the focus on in tab order. A test that sets
 * the regional settings resets them before it ends, so later tests see the defaults.
 */
#include "shared_library/lib_controles.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/currency.h"
#include "platform/vb/regional.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each field starts with the text "old", so a test can see whether a helper touched it. The object
// name is the array name. The data-field property is set only when dataField is non-null, so a
// null gives a control that carries no column.
QLineEdit* field(QWidget* parent, const char* arrayName, const char* dataField, const QString& text = "old") {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(arrayName);
    if (dataField) e->setProperty(kDataFieldProperty, QString::fromLatin1(dataField));
    parent->layout()->addWidget(e);
    return e;
}

// field() adds each control to this window's layout. txtFields holds only the controls a test
// hands to the helper, which need not be all the window's children.
struct Form {
    QWidget window;
    ControlArray txtFields;
    Form() { new QVBoxLayout(&window); }
};

TEST(LibControles, IndiceControlFindsTheFieldByNameIgnoringCase) {
    Form f;
    for (const char* name : {"CabCuenta", "Fecha", "SUCURSAL"}) f.txtFields << field(&f.window, "txtFields", name);
    const struct {
        const char* name;
        int index;
    } cases[] = {{"cabcuenta", 0}, {"FECHA", 1}, {"fecha", 1}, {"Sucursal", 2}, {"Numero", -1}};
    for (const auto& c : cases) EXPECT_EQ(libControles().IndiceControl(c.name, f.txtFields), c.index) << c.name;
}

TEST(LibControles, CargarValoresFillsTheFieldsNamedLikeColumns) {
    vb::RegionalSettings s;
    s.decimalSeparator = ',';
    s.thousandsSeparator = '.';
    vb::RegionalSettings::Set(s);
    Form f;
    QLineEdit* codigo = field(&f.window, "txtFields", "Codigo");
    QLineEdit* precio = field(&f.window, "txtFields", "Precio");
    QLineEdit* nulo = field(&f.window, "txtFields", "Nulo");
    QLineEdit* ajeno = field(&f.window, "txtFields", "NoEsColumna");
    auto* activo = new QCheckBox(&f.window);
    activo->setProperty(kDataFieldProperty, "Activo");
    f.txtFields << codigo << precio << nulo << ajeno << activo;
    // The keys differ in case from the data fields. A raw currency of 125000 shows as "12,5" under
    // the "," separator. A Null value empties its field, a bool checks the box, and the field with
    // no column keeps "old".
    libControles().CargarValores(f.txtFields, {{"CODIGO", "A1"},
                                               {"precio", QVariant::fromValue(vb::Currency::FromRaw(125000))},
                                               {"Nulo", QVariant()},
                                               {"activo", true}});
    EXPECT_EQ(codigo->text(), "A1");
    EXPECT_EQ(precio->text(), "12,5");
    EXPECT_EQ(nulo->text(), "");
    EXPECT_EQ(ajeno->text(), "old");
    EXPECT_TRUE(activo->isChecked());
    vb::testing::ResetRegionalSettings();
}

TEST(LibControles, CargarControlesCopiesTheCurrentRecord) {
    Form f;
    QLineEdit* codigo = field(&f.window, "txtFields", "Codigo");
    QLineEdit* descripcion = field(&f.window, "txtFields", "DESCRIPCION");
    f.txtFields << codigo << descripcion;
    ado::ColumnInfo cod;
    cod.name = "codigo";
    ado::ColumnInfo desc;
    desc.name = "Descripcion";
    ado::Recordset rs;
    // The recordset holds two rows, and MoveNext makes the second current. So B2 is copied, and
    // its Null description becomes empty text, even though the column names differ in case from
    // the fields.
    rs.attach(nullptr, "select codigo, Descripcion from V_MA_ARTICULOS", {cod, desc},
              {{"A1", "Primero"}, {"B2", QVariant()}});
    rs.MoveNext();
    libControles().CargarControles(f.txtFields, rs);
    EXPECT_EQ(codigo->text(), "B2");
    EXPECT_EQ(descripcion->text(), "");
}

TEST(LibControles, LimpiarControlesEmptiesTheDataControlsOrOneArray) {
    Form f;
    QLineEdit* a = field(&f.window, "txtFields", "Codigo");
    QLineEdit* b = field(&f.window, "TXTFIELDS", "Nombre");
    QLineEdit* other = field(&f.window, "txtOtro", "Dato");
    QLineEdit* plain = field(&f.window, "txtBuscar", nullptr);
    auto* check = new QCheckBox(&f.window);
    check->setProperty(kDataFieldProperty, "Activo");
    check->setChecked(true);
    // With the name "txtfields", only controls whose object name matches in any case are emptied:
    // both txtFields and TXTFIELDS. txtOtro and the check box keep their state.
    libControles().LimpiarControles(&f.window, 0, 0, "txtfields");
    EXPECT_EQ(a->text(), "");
    EXPECT_EQ(b->text(), "");
    EXPECT_EQ(other->text(), "old");
    EXPECT_TRUE(check->isChecked());
    // Without a name, every control that has a data field is emptied and the box unchecked. plain
    // has no data field, so it keeps "old".
    libControles().LimpiarControles(&f.window);
    EXPECT_EQ(other->text(), "");
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(plain->text(), "old");
}

TEST(LibControles, EnterAcceptsAndMovesTheFocusToTheNextControlInTabOrder) {
    // Only 13 (Enter) accepts; 9 (Tab) and 27 (Esc) do not.
    EXPECT_TRUE(libControles().EsTeclaAceptar(13));
    EXPECT_FALSE(libControles().EsTeclaAceptar(9));
    EXPECT_FALSE(libControles().EsTeclaAceptar(27));
    Form f;
    QLineEdit* first = field(&f.window, "txtFields", "A");
    QLineEdit* disabled = field(&f.window, "txtFields", "B");
    QLineEdit* third = field(&f.window, "txtFields", "C");
    // The window must be shown and active for focus to move. The disabled field is skipped, so
    // Enter from first lands on third.
    disabled->setEnabled(false);
    f.window.show();
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);
    libControles().SiguienteControl(13);
    EXPECT_EQ(QApplication::focusWidget(), third);
}

TEST(LibControles, SeparatorAndKeyFilter) {
    // SeparadorDecimal follows the decimal separator now set. The thousands separator is set to
    // the other sign so the two never match.
    for (char sep : {',', '.'}) {
        vb::RegionalSettings s;
        s.decimalSeparator = QLatin1Char(sep);
        s.thousandsSeparator = QLatin1Char(sep == ',' ? '.' : ',');
        vb::RegionalSettings::Set(s);
        EXPECT_EQ(libControles().SeparadorDecimal(), QString(QLatin1Char(sep)));
    }
    vb::testing::ResetRegionalSettings();
    QLineEdit edit;
    // A plain letter passes FiltrarTecla unchanged.
    int key = 'a';
    libControles().FiltrarTecla(&edit, key);
    EXPECT_EQ(key, 'a');
}

}  // namespace
