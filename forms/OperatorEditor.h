#pragma once
#include "BindingCheckList.h"
#include "TranslatableText.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui { class OperatorEditor; }
class QLineEdit;
class QToolButton;
struct TKKMOperator;

// What a user may set of one cash-box operator: full name, role, code, PIN (masked, with its reveal button) and
// the cash boxes the operator may use. The settings view of the operators page and the add-operator window both
// show it; the controls keep the objectNames users and tests know them by.
class OperatorEditor : public QWidget
{
    Q_OBJECT
public:
    struct HelpText
    {
        TranslatableText title;
        TranslatableText text;
    };
    // The help of the role, code and PIN buttons: each window words it its own way.
    struct HelpTexts
    {
        HelpText role, code, pin;
    };
    // The objectNames of the controls that the two windows have always named apart (those of the page are the
    // editor's own).
    struct ControlNames
    {
        QString code, pin, pinReveal, search, searchClear;
    };

    explicit OperatorEditor(QWidget* parent = nullptr);
    ~OperatorEditor() override;

    void setHelpTexts(const HelpTexts& help);
    void setControlNames(const ControlNames& names);
    void setPinPlaceholder(const QString& text);
    // The page shows the operator's code read-only and digits only; in the add window it is a free edit that
    // nothing reads.
    void setCodeReadOnly(bool readOnly);

    // Shows the operator's name, role (none when the combo has no entry for it), code and PIN, the PIN masked.
    void showOperator(const TKKMOperator& op);
    // Writes the name, the PIN, the chosen role (a combo without a choice leaves the record's role) and the
    // checked cash boxes into `op`.
    void applyTo(TKKMOperator& op) const;
    // The code field's text read as a decimal number; 0 when it does not read as one.
    uint32_t code() const;
    // Name and PIN typed (blanks count) and a role chosen, the empty first role included.
    bool isComplete() const;

    // Puts `entries` (taken) into the cash-box list; the search typed meanwhile stays applied.
    void setCashBoxes(BindingCheckList::Entries& entries);
    // Turns the PIN's reveal toggle off: the PIN shows as dots.
    void maskPin();
    QLineEdit* nameEdit() const;
    BindingCheckList* cashBoxList() const;

signals:
    // The name, the PIN or the role was changed.
    void requiredInputChanged();

private:
    void retranslate();
    void showHelp(const HelpText& help);
    void filterCashBoxes();

    std::unique_ptr<Ui::OperatorEditor> m_ui;
    HelpTexts m_help;
    QToolButton* m_pinReveal = nullptr;
    QToolButton* m_searchClear = nullptr;
};
