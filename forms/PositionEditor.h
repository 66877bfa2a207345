#pragma once
#include "Currency.h"
#include "TicketRecords.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

namespace Ui { class PositionEditor; }

// Modal window in which one ticket position is entered (add mode) or changed (edit mode). It sends nothing to
// the service: on OK the caller takes the finished record from position(). One window serves every position
// of a ticket page: startNew and startEdit make it ready again, with nothing of the position before left in it.
class PositionEditor : public QDialog
{
    Q_OBJECT
public:
    // Add mode: empty fields, the section preselected from the stored ticket fields.
    explicit PositionEditor(QWidget* parent = nullptr);
    // Edit mode: the fields filled from `item` through the same change handling as typing.
    explicit PositionEditor(const TSimpleItem& item, QWidget* parent = nullptr);
    ~PositionEditor() override;

    // Add mode again: every field as a new window has it, the section preselected from the stored ticket fields
    // of the session of the window it opens over (so the parent is set first), no message, no result.
    void startNew();
    // Edit mode for `item`, from the same empty state.
    void startEdit(const TSimpleItem& item);

    // Position total, unit price × quantity, as last computed from the fields (or loaded in edit mode).
    Currency commodity_sum() const { return m_commoditySum; }
    // The position record built from the fields; set once the window closed with OK.
    const std::optional<TSimpleItem>& position() const { return m_result; }
    // Short Russian name of the chosen measure unit, as a ticket list shows it.
    QString measureShortName() const;

    // The record the fields describe, or an error text for the user when a number does not read or is out of
    // range. Exposed so that the caller and tests see exactly what OK would give.
    std::optional<TSimpleItem> buildItem(QString* error = nullptr) const;

    // Money of a typed text ("." only); nullopt when it does not read as a number or is out of range.
    static std::optional<Currency> readMoney(const QString& text);
    // price × quantity rounded to four decimals, ties to even; nullopt when it leaves the money range.
    static std::optional<Currency> multiplyMoney(Currency price, double quantity);
    // VAT contained in `sum` at `percent`: sum × p / (100 + p) rounded to four decimals, ties to even (0 for a
    // percent outside 0..100).
    static Currency vatOf(Currency sum, Currency percent);
    // "%.2f ₸" with the system's decimal separator.
    static QString formatMoney(Currency v);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    // The button goes on exactly when name, price, section, measure unit and a quantity other than 0 are there.
    void checkPositionInput();
    // Price × quantity into the position's sum, and the lines that show it.
    void updatePositionSum();
    void updateModifierLines();
    void updateVatLine();
    // OK: the record built, or the window stays open with a message when a number does not read.
    void confirmPosition();
    void showBarcodeHelp();
    void showExciseStampHelp();
    void showPhysicalLabelHelp();
    void showProductIdHelp();

private:
    // The total, its description and the VAT line for the current sum, without computing it again.
    void showPositionSum();
    // Title and button text of the mode.
    void showMode();
    // The texts set in code, in the language of the interface.
    void retranslate();
    // The percent of the chosen VAT item; nullopt for "Без НДС" or no choice.
    std::optional<Currency> chosenVatPercent() const;

    std::unique_ptr<Ui::PositionEditor> m_ui;
    Currency m_commoditySum;
    std::optional<TSimpleItem> m_result;
    bool m_editing = false;
};
