/*
 * Provides the dialogs, font handling and small widget helpers that forms share. The dialog calls
 * narrow down step by step: `ShowHelpDialog` picks a kind, `ShowDialog` turns the kind into
 * captions and styles, and `ShowDialogLayout` fills the dialog object found under the owner,
 * creating it if there is none. The edit helpers build on each other too, with several buttons
 * sharing one layout inside the edit. `InitZimvaroUi` needs an existing application object to
 * apply the style book.
 */
#include "lib_MainForms.h"

#include "lib_DialogLayout.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TKKMOperator CurrentOperator;

// `Q_INIT_RESOURCE` declares a function of the global namespace, so it must be expanded outside
// any namespace; hence this small wrapper.
static void InitResources() { Q_INIT_RESOURCE(ui); }

void InitZimvaroUi()
{
    // Has to come before the open below, as the style book is itself one of the resources.
    InitResources();
    QFile style(":/style.qss");
    if (qApp && style.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

// Works in one pass, so a "%s" inside an argument is not replaced again. "%s" and "%d" both take
// the next argument as text: "%s: %d%%" with "A" and "5" gives "A: 5%". A placeholder without an
// argument stays as written, and surplus arguments are ignored.
QString FormatText(const QString& pattern, const QStringList& args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const QChar k = pattern[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if ((k == 's' || k == 'd') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

TDialogLayout* FindDialogLayout(QWidget* AOwner)
{
    // Direct children only, so the dialog of a form nested inside this one is not taken by
    // mistake.
    return AOwner ? AOwner->findChild<TDialogLayout*>("DialogLayout", Qt::FindDirectChildrenOnly) : nullptr;
}

void ShowDialogLayout(QWidget* AOwner, const QString& ATitle, const QString& AText, QStringList Buttons,
                      QStringList Styles, std::function<void(int)> ACallback, bool Vertical)
{
    // Without an owner nothing is shown and the callback is not called.
    if (!AOwner)
        return;
    if (Buttons.isEmpty())
        Buttons << "OK";
    if (Styles.isEmpty())
        Styles << "ButtonstyleSecondary";
    TDialogLayout* d = FindDialogLayout(AOwner);
    if (!d) {
        d = new TDialogLayout(AOwner);
        // The dialog's controls are created after the form got its font, so they need their own
        // pass.
        ApplyFormFont(d);
    }
    d->SetContent(ATitle, AText, Buttons, Styles, std::move(ACallback), Vertical);
    d->Show();
}

void ShowDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args,
                TDialogKind Kind, std::function<void(int)> ACallback)
{
    const QString text = Args.isEmpty() ? AText : FormatText(AText, Args);
    const QString sec = "ButtonstyleSecondary", del = "ButtonstyleDestructive";
    QStringList buttons, styles;
    // The confirming button is not at the same index in each kind: it is 0 for `dkOKCancel`, but 1
    // for delete, clear and close, where the cancel button comes first. Callbacks must test for
    // the index of their kind.
    switch (Kind) {
    case TDialogKind::dkOK: buttons = {"ОК"}; styles = {sec}; break;
    case TDialogKind::dkOKCancel: buttons = {"ОК", "Отмена"}; styles = {sec, sec}; break;
    case TDialogKind::dkDelete: buttons = {"Отмена", "Удалить"}; styles = {sec, del}; break;
    case TDialogKind::dkClear: buttons = {"Отмена", "Очистить"}; styles = {sec, del}; break;
    case TDialogKind::dkClose: buttons = {"Отмена", "Закрыть"}; styles = {sec, del}; break;
    }
    ShowDialogLayout(AOwner, ATitle, text, buttons, styles, std::move(ACallback), false);
}

void ShowHelpDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args)
{
    ShowDialog(AOwner, ATitle, AText, Args, TDialogKind::dkOK, {});
}

void ApplyFormFont(QWidget* form)
{
    if (!form)
        return;
    QList<QWidget*> all = form->findChildren<QWidget*>();
    // `findChildren` returns descendants at every depth but not the form itself.
    all.prepend(form);
    for (QWidget* w : all) {
        QFont f = w->font();
        f.setFamily("Consolas");
        w->setFont(f);
        // A widget polished already (a scroll area polishes its content early) takes the style book again,
        // or the explicit font would hide the book's sizes and looks.
        if (w->testAttribute(Qt::WA_WState_Polished)) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }
}

int CalcTextHeight(const QLabel* label, int width)
{
    // An empty label still counts as one line high; a null one counts as 0.
    if (!label || label->text().isEmpty())
        return label ? QFontMetrics(label->font()).height() : 0;
    const QFontMetrics fm(label->font());
    const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // The box is far taller than a text needs, so only the width decides the wrapping. A width of
    // zero or less is raised to 1.
    return fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags, label->text()).height();
}

// The search starts at the parent, so `control` itself is never returned. Names are compared
// exactly: a subclass does not match, and a class without `Q_OBJECT` reports the name of its base.
QWidget* FindParentOfClass(QWidget* control, const char* className)
{
    for (QWidget* p = control ? control->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qstrcmp(p->metaObject()->className(), className) == 0)
            return p;
    return nullptr;
}

QString GetOperatorRoleName(TKKMOperatorRole role)
{
    switch (role) {
    case TKKMOperatorRole::lrAdministrator: return "Администратор";
    case TKKMOperatorRole::lrSeniorCashier: return "Старший кассир";
    case TKKMOperatorRole::lrCashier: return "Кассир";
    default: return {};
    }
}

namespace {

class TWheelBlocker : public QObject
{
public:
    using QObject::QObject;
    // Returning true ends delivery, so the widget's own wheel handling does not run.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Wheel; }
};

} // namespace

void BlockMouseWheel(QWidget* w)
{
    // One filter object serves every widget of the process.
    static TWheelBlocker* blocker = new TWheelBlocker(qApp);
    if (w) {
        w->setFocusPolicy(Qt::StrongFocus); // no focus by wheel either
        w->installEventFilter(blocker);
    }
}

QToolButton* AttachEditButton(QLineEdit* edit, const QString& objectName, const QString& text,
                              const QString& toolTip)
{
    auto* b = new QToolButton(edit);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(toolTip);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("styleLookup", "EditButtonStyle");
    b->setFocusPolicy(Qt::NoFocus);
    // The cast relies on any layout already in the edit being a `QHBoxLayout`, as made here by an
    // earlier call. Do not pass an edit with another kind of layout.
    auto* lay = edit->layout() ? static_cast<QHBoxLayout*>(edit->layout()) : new QHBoxLayout(edit);
    lay->setContentsMargins(0, 0, 4, 0);
    // One stretch, added with the first button, pushes that button and later ones to the right
    // edge.
    if (lay->count() == 0)
        lay->addStretch();
    lay->addWidget(b);
    QMargins m = edit->textMargins();
    // Keeps the text from running under the buttons. Each call adds to the margin, so two buttons
    // reserve 56 pixels, also while they are hidden.
    m.setRight(m.right() + 28);
    edit->setTextMargins(m);
    b->setVisible(!edit->text().isEmpty());
    // `textChanged` fires for changes made by the program as well as by typing, so the button
    // follows both.
    QObject::connect(edit, &QLineEdit::textChanged, b, [b](const QString& t) { b->setVisible(!t.isEmpty()); });
    return b;
}

QToolButton* AttachClearButton(QLineEdit* edit, const QString& objectName)
{
    QToolButton* b = AttachEditButton(edit, objectName, "✕", "Очистить");
    // Clearing emits `textChanged`, which in turn hides the button.
    QObject::connect(b, &QToolButton::clicked, edit, &QLineEdit::clear);
    return b;
}

QString TrimmedText(const QString& s)
{
    // `b` and `e` bound the kept part, `e` exclusive. For a tab, a blank, "12 3" and a control
    // character they end at 2 and 6, giving "12 3"; blanks inside stay. If nothing is worth
    // keeping they meet and the result is empty.
    int b = 0, e = static_cast<int>(s.size());
    while (b < e && (s[b].isSpace() || s[b].category() == QChar::Other_Control))
        ++b;
    while (e > b && (s[e - 1].isSpace() || s[e - 1].category() == QChar::Other_Control))
        --e;
    return s.mid(b, e - b);
}
