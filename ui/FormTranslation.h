#pragma once
// Sets a form's texts again when the language changes (QEvent::LanguageChange): first the designer's texts
// (`retranslateUi`), then the form's texts set in code (its `retranslate()`). A text that code had put over a
// designer's one (a value shown, a title, something typed) is kept: `retranslateUi` would set the design text
// back and lose it.
#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

#include "TranslatableText.h"

#include <functional>

class QWidget;

class FormTranslation : public QObject
{
    Q_OBJECT
public:
    // Watches `form` (and owns itself through it). Call it at the end of the form's constructor.
    static FormTranslation* attach(QWidget* form, std::function<void()> retranslateUi,
                                   std::function<void()> retranslateCode = {});

    // Shows `text` on a label, button or edit and keeps it in the current language until code writes over it.
    static void setTranslatedText(QWidget* widget, TranslatableText text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormTranslation(QWidget* form, std::function<void()> retranslateUi, std::function<void()> retranslateCode);
    // What `retranslateUi` has just set: the texts that count as the designer's.
    void rememberDesignTexts();
    void retranslate();
    bool insideNestedForm(const QObject* o) const;

    QWidget* m_form;
    std::function<void()> m_retranslateUi;
    std::function<void()> m_retranslateCode;
    struct DesignText
    {
        QPointer<QObject> widget;
        QString text;
    };
    QList<DesignText> m_designTexts;
    QString m_designTitle;
};
