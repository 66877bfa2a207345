#include "FormSetup.h"


#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

static void initResources() { Q_INIT_RESOURCE(ui); }

void initZimvaroUi()
{
    initResources();
    // The text colour and the font family of every control come from the application's palette and font
    // rather than from a rule matching every widget: that rule made each widget's polish cost a style-sheet
    // match at start-up.
    if (qApp) {
        QPalette pal = QApplication::palette();
        const QColor text(0x1f, 0x29, 0x33);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Active, role, text), pal.setColor(QPalette::Inactive, role, text);
        QApplication::setPalette(pal);
        QFont f = QApplication::font();
        f.setFamilies(formFontFamilies());
        QApplication::setFont(f);
    }
    QFile style(":/style.qss");
    if (qApp && style.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

QStringList formFontFamilies()
{
    // A list of families would not do: the font system then searches substitutes for each family named.
    // The font database asked here is the one the first text needs anyway.
    static const QStringList families = [] {
        for (const QString& family : {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")})
            if (QFontDatabase::hasFamily(family))
                return QStringList{family};
        return QStringList{QStringLiteral("Consolas")};
    }();
    return families;
}

void applyFormFont(QWidget* form)
{
    if (!form)
        return;
    const QStringList families = formFontFamilies();
    QList<QWidget*> all = form->findChildren<QWidget*>();
    all.prepend(form);
    for (QWidget* w : all) {
        QFont f = w->font();
        // Usually the family is inherited from the application font already, also where the style book set the
        // size or weight: then nothing changes, and setting it again would only re-polish the widget.
        if (f.families() == families)
            continue;
        f.setFamilies(families);
        w->setFont(f);
        // A widget polished already (a scroll area polishes its content early) takes the style book again,
        // or the explicit font would hide the book's sizes and looks.
        if (w->testAttribute(Qt::WA_WState_Polished)) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }
}

int calcTextHeight(const QLabel* label, int width)
{
    if (!label || label->text().isEmpty())
        return label ? QFontMetrics(label->font()).height() : 0;
    const QFontMetrics fm(label->font());
    const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags, label->text()).height();
}

QWidget* findParentOfClass(QWidget* control, const char* className)
{
    for (QWidget* p = control ? control->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qstrcmp(p->metaObject()->className(), className) == 0)
            return p;
    return nullptr;
}

namespace {

class WheelBlocker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Wheel; }
};

class KeyClicker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter && k->key() != Qt::Key_Space)
            return false;
        // A list widget emits `itemClicked` for the view's `clicked`.
        auto* list = qobject_cast<QAbstractItemView*>(o);
        const QModelIndex current = list ? list->currentIndex() : QModelIndex();
        if (!current.isValid() || !(current.flags() & Qt::ItemIsEnabled))
            return false;
        emit list->clicked(current);
        return true;
    }
};

} // namespace

void blockMouseWheel(QWidget* w)
{
    // One filter object serves every widget of the process.
    static WheelBlocker* blocker = new WheelBlocker(qApp);
    if (w) {
        w->setFocusPolicy(Qt::StrongFocus); // no focus by wheel either
        w->installEventFilter(blocker);
    }
}

void clickOnKeys(QAbstractItemView* list)
{
    static KeyClicker* clicker = new KeyClicker(qApp);
    if (list)
        list->installEventFilter(clicker);
}

namespace {

// Sets the tool tips of setTranslatedToolTip again on QEvent::LanguageChange, which every widget receives.
class PropertyTranslator : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::LanguageChange)
            for (const QByteArray& key : watched->dynamicPropertyNames())
                if (key.startsWith(Prefix)) {
                    // "context\nsource"
                    const QByteArray value = watched->property(key.constData()).toByteArray();
                    const qsizetype cut = value.indexOf('\n');
                    watched->setProperty(
                        key.mid(qsizetype(qstrlen(Prefix))).constData(),
                        QCoreApplication::translate(value.left(cut).constData(), value.mid(cut + 1).constData()));
                }
        return QObject::eventFilter(watched, e);
    }
    static constexpr const char* Prefix = "zimvaroTranslated_";
};

} // namespace

void setTranslatedProperty(QWidget* w, const char* name, TranslatableText text)
{
    static PropertyTranslator* translator = new PropertyTranslator(qApp);
    w->setProperty(name, text.text());
    w->setProperty((QByteArray(PropertyTranslator::Prefix) + name).constData(),
                   QByteArray(text.context) + '\n' + QByteArray(text.source));
    w->installEventFilter(translator);
}

QToolButton* attachEditButton(QLineEdit* edit, const QString& objectName, const QString& text, TranslatableText toolTip)
{
    auto* b = new QToolButton(edit);
    b->setObjectName(objectName);
    b->setText(text);
    setTranslatedToolTip(b, toolTip);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("styleLookup", "EditButtonStyle");
    b->setFocusPolicy(Qt::NoFocus);
    auto* lay = edit->layout() ? static_cast<QHBoxLayout*>(edit->layout()) : new QHBoxLayout(edit);
    lay->setContentsMargins(0, 0, 4, 0);
    if (lay->count() == 0)
        lay->addStretch();
    lay->addWidget(b);
    QMargins m = edit->textMargins();
    m.setRight(m.right() + 28);
    edit->setTextMargins(m);
    b->setVisible(!edit->text().isEmpty());
    QObject::connect(edit, &QLineEdit::textChanged, b, [b](const QString& t) { b->setVisible(!t.isEmpty()); });
    return b;
}

QToolButton* attachClearButton(QLineEdit* edit, const QString& objectName)
{
    QToolButton* b = attachEditButton(edit, objectName, "✕", {"FormSetup", QT_TRANSLATE_NOOP("FormSetup", "Очистить")});
    QObject::connect(b, &QToolButton::clicked, edit, &QLineEdit::clear);
    return b;
}

QString trimmedText(const QString& s)
{
    int b = 0, e = static_cast<int>(s.size());
    while (b < e && (s[b].isSpace() || s[b].category() == QChar::Other_Control))
        ++b;
    while (e > b && (s[e - 1].isSpace() || s[e - 1].category() == QChar::Other_Control))
        --e;
    return s.mid(b, e - b);
}

void copyToClipboard(const QString& text)
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(text);
}

void attachCopyButton(QAbstractButton* button, const QLabel* source)
{
    button->setText({});
    button->setIcon(QIcon(":/icons/copy.svg"));
    setTranslatedToolTip(button, {"FormSetup", QT_TRANSLATE_NOOP("FormSetup", "Копировать")});
    QObject::connect(button, &QAbstractButton::clicked, source, [source] { copyToClipboard(source->text()); });
}

void setMainButton(QDialog* form, QPushButton* mainButton)
{
    if (!form || !mainButton)
        return;
    // A dialog otherwise makes whichever push button has focus (or the first one of its tab order) the
    // default: Enter would press "Подробнее" or a button of an in-window dialog instead of the form's action.
    const auto buttons = form->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        b->setAutoDefault(false);
    mainButton->setDefault(true);
}
