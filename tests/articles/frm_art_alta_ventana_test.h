#pragma once
// Test fixture of the article window: the article database fixture, a local
// picture server that has no pictures, and helpers that drive the window shown
// through vb::ShowModal.
#include "articles/frm_art_alta.h"
#include "articles/frm_art_alta_db_test.h"
#include "articles/servidor_http_prueba.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace articlestest {

class ArticleWindowTest : public ArticleDatabaseTest {
protected:
    void SetUp() override {
        ArticleDatabaseTest::SetUp();
        server_.Responder({404, "text/plain", {}, false});
        FrmArtAlta::Formulario::PonerServidorImagenes(server_.Direccion());
    }

    static QLineEdit* Find(FrmArtAlta::Formulario& f, const char* array, const char* field) {
        for (QLineEdit* box : f.findChildren<QLineEdit*>(QLatin1String(array)))
            if (box->property(kDataFieldProperty).toString().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return box;
        ADD_FAILURE() << field;
        return nullptr;
    }
    static QLineEdit* Box(FrmArtAlta::Formulario& f, const char* field) { return Find(f, "txtFields", field); }
    static QLineEdit* DescriptionBox(FrmArtAlta::Formulario& f, const char* field) { return Find(f, "TxtDesc", field); }
    static QString Focused(FrmArtAlta::Formulario&) {
        QWidget* w = QApplication::focusWidget();
        return w ? w->property(kDataFieldProperty).toString() : QString();
    }
    // Focuses the box, replaces its text and confirms it with Enter.
    static void Type(FrmArtAlta::Formulario& f, const char* field, const QString& text) {
        QLineEdit* box = Box(f, field);
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Shows the window modally; `actions` run while it is shown.
    void Drive(FrmArtAlta::Formulario& f, const std::function<void()>& actions) {
        operator_.modal([&](QDialog& dialog) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            actions();
            return dialog.result();
        });
        vb::ShowModal(f);
    }

    ServidorHttpPrueba server_;
};

}  // namespace articlestest
