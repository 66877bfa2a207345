#pragma once
#include "TicketRecords.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QToolButton;

// The look of one position of the ticket draft: its texts, the edit and delete buttons, and its tag string, the
// position's record as compact JSON (the form the ticket sends). The draft keeps the positions, and the list
// (TicketPositionList) puts items only where they can be seen, so that a ticket of a thousand positions stays quick.
class TicketPositionItem : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ItemHeight = 150;

    explicit TicketPositionItem(QWidget* parent = nullptr);

    const QString& tagString() const { return m_tagString; }
    // The record read back from the tag string; nullopt when the text is not one.
    std::optional<TSimpleItem> record() const;

    // Which position the item shows: its row in the ticket and the position's identity.
    int row() const { return m_row; }
    quint64 shownId() const { return m_shownId; }
    void setShown(int row, quint64 id, QString tagString)
    {
        m_row = row;
        m_shownId = id;
        m_tagString = std::move(tagString);
    }

    // Writes the texts from `record`; `measureName` is the short name of its unit, `taxTitle` the title of
    // a position without VAT.
    void showRecord(const TSimpleItem& record, const QString& measureName, const QString& noTaxTitle);
    void setSeparatorVisible(bool visible);

    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The fixed captions and the buttons' tips, in the language of the interface.
    void retranslate();

    QString m_tagString;
    int m_row = -1;
    quint64 m_shownId = 0;
    QFrame* m_separator = nullptr;
    QLabel* m_positionName = nullptr;
    QLabel* m_measureName = nullptr;
    QLabel* m_discountTitle = nullptr;
    QLabel* m_markupTitle = nullptr;
    QLabel* m_discountValue = nullptr;
    QLabel* m_markupValue = nullptr;
    QLabel* m_totalTitle = nullptr;
    QLabel* m_totalValue = nullptr;
    QLabel* m_taxTitle = nullptr;
    QLabel* m_taxValue = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};
