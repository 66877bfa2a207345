#include "FormTranslation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QVariant>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// The one text of a widget that `retranslateUi` sets and code may set over it.
bool readText(QObject* o, QString* text)
{
    if (auto* l = qobject_cast<QLabel*>(o))
        return *text = l->text(), true;
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return *text = b->text(), true;
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return *text = e->text(), true;
    return false;
}

void writeText(QObject* o, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(o); e && e->text() != text)
        e->setText(text); // setText would move the cursor and drop the undo history of an unchanged text
}

const char* const ContextProperty = "zimvaroTextContext";
const char* const SourceProperty = "zimvaroTextSource";
const char* const ShownProperty = "zimvaroTextShown";

// A text set by setTranslatedText and still shown: again in the current language.
void retranslateSetText(QObject* o)
{
    const QVariant source = o->property(SourceProperty);
    QString text;
    if (!source.isValid() || !readText(o, &text) || text != o->property(ShownProperty).toString())
        return;
    const QByteArray context = o->property(ContextProperty).toByteArray();
    const QByteArray sourceText = source.toByteArray();
    const QString translated = QCoreApplication::translate(context.constData(), sourceText.constData());
    writeText(o, translated);
    o->setProperty(ShownProperty, translated);
}

} // namespace

void FormTranslation::setTranslatedText(QWidget* widget, TranslatableText text)
{
    const QString shown = text;
    writeText(widget, shown);
    widget->setProperty(ContextProperty, QByteArray(text.context));
    widget->setProperty(SourceProperty, QByteArray(text.source));
    widget->setProperty(ShownProperty, shown);
}

FormTranslation* FormTranslation::attach(QWidget* form, std::function<void()> retranslateUi,
                                         std::function<void()> retranslateCode)
{
    return new FormTranslation(form, std::move(retranslateUi), std::move(retranslateCode));
}

FormTranslation::FormTranslation(QWidget* form, std::function<void()> retranslateUi,
                                 std::function<void()> retranslateCode)
    : QObject(form), m_form(form), m_retranslateUi(std::move(retranslateUi)),
      m_retranslateCode(std::move(retranslateCode))
{
    setObjectName(QStringLiteral("FormTranslation"));
    // The designer's texts are learnt by setting them once more; what code had set over them (a copy button's
    // empty text, a value) is put back.
    rememberDesignTexts();
    const QList<DesignText> current = m_designTexts;
    const QString title = m_form->windowTitle();
    if (m_retranslateUi)
        m_retranslateUi();
    rememberDesignTexts();
    for (const DesignText& d : current)
        writeText(d.widget, d.text);
    m_form->setWindowTitle(title);
    form->installEventFilter(this);
}

bool FormTranslation::insideNestedForm(const QObject* o) const
{
    // A page of the window or an editor within a page has a FormTranslation of its own, which sees to its texts.
    for (const QObject* p = o; p && p != m_form; p = p->parent())
        if (p->findChild<FormTranslation*>(QString(), Qt::FindDirectChildrenOnly))
            return true;
    return false;
}

void FormTranslation::rememberDesignTexts()
{
    m_designTexts.clear();
    QList<QObject*> objects = m_form->findChildren<QObject*>();
    objects.prepend(m_form);
    QString text;
    for (QObject* o : objects)
        if (!insideNestedForm(o) && readText(o, &text))
            m_designTexts.append({o, text});
    m_designTitle = m_form->windowTitle();
}

bool FormTranslation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void FormTranslation::retranslate()
{
    // Texts that code put over the designer's: kept through retranslateUi.
    QList<DesignText> kept;
    QString text;
    for (const DesignText& d : std::as_const(m_designTexts))
        if (d.widget && readText(d.widget, &text) && text != d.text)
            kept.append({d.widget, text});
    const QString title = m_form->windowTitle();
    const bool titleKept = title != m_designTitle;

    if (m_retranslateUi)
        m_retranslateUi();
    rememberDesignTexts();
    for (const DesignText& d : std::as_const(kept))
        if (d.widget)
            writeText(d.widget, d.text);
    if (titleKept)
        m_form->setWindowTitle(title);
    for (QObject* o : m_form->findChildren<QObject*>())
        retranslateSetText(o);
    if (m_retranslateCode)
        m_retranslateCode();
}
