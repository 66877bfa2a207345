/*
 * Shows one operator record in a form and writes the edited values back into a record the caller
 * supplies. showOperator fills name, role, code and PIN; setCashBoxes fills the cash-box list
 * separately; applyTo copies everything except the code back, and code() reads that on its own.
 * The editor keeps no copy of the record, so the controls hold the only state between those calls.
 * Edits to name, PIN or role surface as requiredInputChanged, after which an owner can ask
 * isComplete.
 */
#include "OperatorEditor.h"
#include "ui_OperatorEditor.h"

#include "Dialogs.h"
#include "FormSetup.h"
#include "OperatorRecords.h"
#include "FormTranslation.h"
#include "Session.h"

#include <QIcon>
#include <QRegularExpressionValidator>
#include <QToolButton>

OperatorEditor::OperatorEditor(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::OperatorEditor>())
{
    m_ui->setupUi(this);
    // The combo's index is the role's ordinal.
    m_ui->cbOperatorRole->addItems({QString(), operatorRoleName(TKKMOperatorRole::lrAdministrator),
                                    operatorRoleName(TKKMOperatorRole::lrSeniorCashier),
                                    operatorRoleName(TKKMOperatorRole::lrCashier)});
    // Set before the signals are connected below, so construction emits no requiredInputChanged.
    m_ui->cbOperatorRole->setCurrentIndex(0);
    blockMouseWheel(m_ui->cbOperatorRole);

    attachClearButton(m_ui->edOperatorName, "btnOperatorNameClear");
    m_searchClear = attachClearButton(m_ui->edSearchCashBoxForOperator, "btnSearchCashBoxForOperatorClear");
    m_pinReveal = attachEditButton(m_ui->edOperatorPinCode, "btnOperatorPinCodeShow", {}, ShowPinToolTip);
    m_pinReveal->setIcon(QIcon(":/icons/eye.svg"));
    m_pinReveal->setCheckable(true);
    // The echo mode follows the button only when its state changes, which is why maskPin also sets
    // the mode itself.
    connect(m_pinReveal, &QToolButton::toggled, this,
            [this](bool on) { m_ui->edOperatorPinCode->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    // The lambdas read m_help at the moment of the click, so setHelpTexts may come after
    // construction or be called again.
    connect(m_ui->Button6, &QToolButton::clicked, this, [this] { showHelp(m_help.role); });
    connect(m_ui->Button8, &QToolButton::clicked, this, [this] { showHelp(m_help.code); });
    connect(m_ui->Button9, &QToolButton::clicked, this, [this] { showHelp(m_help.pin); });
    // These signals also fire when code changes a field, so showOperator can emit
    // requiredInputChanged several times while the record is only partly loaded.
    connect(m_ui->edOperatorName, &QLineEdit::textChanged, this, &OperatorEditor::requiredInputChanged);
    connect(m_ui->edOperatorPinCode, &QLineEdit::textChanged, this, &OperatorEditor::requiredInputChanged);
    connect(m_ui->cbOperatorRole, &QComboBox::currentIndexChanged, this, &OperatorEditor::requiredInputChanged);
    connect(m_ui->edSearchCashBoxForOperator, &QLineEdit::textChanged, this, &OperatorEditor::filterCashBoxes);
    // The role names are added in code, so retranslateUi does not reach them and the second
    // callback renews them.
    FormTranslation::attach(
        this, [this] { m_ui->retranslateUi(this); }, [this] { retranslate(); });
}

void OperatorEditor::retranslate()
{
    const TKKMOperatorRole roles[] = {TKKMOperatorRole::lrAdministrator, TKKMOperatorRole::lrSeniorCashier,
                                      TKKMOperatorRole::lrCashier};
    // Item 0 is the empty role and keeps its blank text, hence the shift by one: roles[0] goes to
    // item 1, roles[2] to item 3.
    for (int i = 0; i < 3 && i + 1 < m_ui->cbOperatorRole->count(); ++i)
        m_ui->cbOperatorRole->setItemText(i + 1, operatorRoleName(roles[i]));
}

// Defined here because unique_ptr needs the complete Ui::OperatorEditor type to delete it, and the
// header only declares it.
OperatorEditor::~OperatorEditor() = default;

void OperatorEditor::setHelpTexts(const HelpTexts& help) { m_help = help; }

void OperatorEditor::setControlNames(const ControlNames& names)
{
    // Only the names change; the code reaches the controls through pointers, so it works the same
    // before and after.
    m_ui->edOperatorCode->setObjectName(names.code);
    m_ui->edOperatorPinCode->setObjectName(names.pin);
    m_pinReveal->setObjectName(names.pinReveal);
    m_ui->edSearchCashBoxForOperator->setObjectName(names.search);
    m_searchClear->setObjectName(names.searchClear);
}

void OperatorEditor::setPinPlaceholder(const QString& text) { m_ui->edOperatorPinCode->setPlaceholderText(text); }

void OperatorEditor::setCodeReadOnly(bool readOnly)
{
    m_ui->edOperatorCode->setReadOnly(readOnly);
    // setValidator does not take ownership, so the line edit is made the validator's parent and
    // deletes it. Passing nullptr lifts the digits-only rule.
    m_ui->edOperatorCode->setValidator(
        readOnly ? new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_ui->edOperatorCode) : nullptr);
}

void OperatorEditor::showOperator(const TKKMOperator& op)
{
    m_ui->edOperatorName->setText(QString::fromStdString(op.name));
    const int role = static_cast<int>(op.role);
    // With the four items added in the constructor, ordinals 0 to 3 select an item; an ordinal of
    // 4 or a negative one selects none, and applyTo then leaves the record's role alone.
    m_ui->cbOperatorRole->setCurrentIndex(role >= 0 && role < m_ui->cbOperatorRole->count() ? role : -1);
    m_ui->edOperatorCode->setText(QString::number(op.id));
    // Another operator's PIN never shows in clear because the previous one was revealed.
    maskPin();
    m_ui->edOperatorPinCode->setText(QString::fromStdString(op.access_pin));
}

void OperatorEditor::applyTo(TKKMOperator& op) const
{
    op.name = m_ui->edOperatorName->text().toStdString();
    op.access_pin = m_ui->edOperatorPinCode->text().toStdString();
    if (const int role = m_ui->cbOperatorRole->currentIndex(); role >= 0)
        op.role = static_cast<TKKMOperatorRole>(role);
    // The record's bindings are replaced by the checked ids, not merged with them.
    op.bindings = m_ui->lbxCheckCashBoxForOperator->checkedIds();
}

uint32_t OperatorEditor::code() const
{
    bool ok = false;
    // Empty text, "12a" and 4294967296, which is one past the 32-bit range, all fail to convert
    // and give 0, the same result as a typed 0.
    const uint32_t id = m_ui->edOperatorCode->text().toUInt(&ok);
    return ok ? id : 0;
}

bool OperatorEditor::isComplete() const
{
    return !m_ui->edOperatorName->text().isEmpty() && m_ui->cbOperatorRole->currentIndex() >= 0 &&
           !m_ui->edOperatorPinCode->text().isEmpty();
}

void OperatorEditor::setCashBoxes(BindingCheckList::Entries& entries)
{
    m_ui->lbxCheckCashBoxForOperator->fill(entries);
    // New rows do not change the search text, so no textChanged comes and the filter has to be
    // applied by hand.
    filterCashBoxes();
}

void OperatorEditor::maskPin()
{
    // If the button is already off, this emits no toggled signal; the next line masks the PIN in
    // that case too.
    m_pinReveal->setChecked(false);
    m_ui->edOperatorPinCode->setEchoMode(QLineEdit::Password);
}

QLineEdit* OperatorEditor::nameEdit() const { return m_ui->edOperatorName; }

BindingCheckList* OperatorEditor::cashBoxList() const { return m_ui->lbxCheckCashBoxForOperator; }

void OperatorEditor::showHelp(const HelpText& help) { showHelpDialog(window(), help.title, help.text); }

void OperatorEditor::filterCashBoxes()
{
    m_ui->lbxCheckCashBoxForOperator->filter(m_ui->edSearchCashBoxForOperator->text());
}
