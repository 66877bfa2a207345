#pragma once
#include "TicketRecords.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QToolButton;

// One position of the ticket draft. Its tag string is the position's record as compact JSON, the form the
// ticket sends; the record is also kept beside it, so that recomputing the totals of a long ticket does not
// parse every position again.
class TicketPositionItem : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ItemHeight = 150;

    explicit TicketPositionItem(QWidget* parent = nullptr);

    const QString& TagString() const { return m_tagString; }
    // Stores the record and its tag string together.
    void SetRecord(const TSimpleItem& record);
    const TSimpleItem& RecordRef() const { return m_record; }
    // The record read back from the tag string; nullopt when the text is not one.
    std::optional<TSimpleItem> Record() const;

    // Writes the texts from `record`; `measureName` is the short name of its unit, `taxTitle` the title of
    // a position without VAT.
    void ShowRecord(const TSimpleItem& record, const QString& measureName, const QString& noTaxTitle);
    void SetSeparatorVisible(bool visible);

    QToolButton* EditButton() const { return m_edit; }
    QToolButton* DeleteButton() const { return m_delete; }

private:
    QString m_tagString;
    TSimpleItem m_record;
    QFrame* m_separator = nullptr;
    QLabel* m_positionName = nullptr;
    QLabel* m_measureName = nullptr;
    QLabel* m_discountValue = nullptr;
    QLabel* m_markupValue = nullptr;
    QLabel* m_totalTitle = nullptr;
    QLabel* m_totalValue = nullptr;
    QLabel* m_taxTitle = nullptr;
    QLabel* m_taxValue = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};
