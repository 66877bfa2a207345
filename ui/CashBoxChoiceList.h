#pragma once
// The choice of a cash box on the ticket, money-placement and reports pages: a combo box in the choice-list look
// over the cash boxes that the service lists.
#include "EntryListModel.h"

#include <QObject>

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>

class QComboBox;
struct TKKMObject;

// Each entry: the cash box's name and detail line, its ID as the numeric tag, the shift and the last document of
// the shift beside it (ShiftNumberRole, ShiftDocumentNumberRole), the opening of its open shift and the start of its
// offline work (ShiftOpenedRole, OfflineSinceRole), and the advertising text of its custom data as the tag string
// when it has custom data.
class CashBoxChoiceList : public QObject
{
    Q_OBJECT
public:
    // Gives `combo` the choice-list look with `prompt` and a model of its own; lives as long as the combo.
    CashBoxChoiceList(QComboBox* combo, const QString& prompt);

    // Loads the cash boxes ("GetKKMList") and selects the cash box `kkmID` (none for 0 or one not listed), or
    // the one the user picked while the list was loading. An answer that holds no list leaves the entries as they
    // are; `after` runs once the entries are in.
    void refresh(uint32_t kkmID, std::function<void()> after = {});
    // Replaces the entries by `entries` and selects entry `current` (-1: none).
    void fill(ListEntries entries, int current);
    // The entries for the cash boxes of `kkms` (an array of cash-box records) and the one of `kkmID` (-1: none;
    // the last one should several match). Made on a command's worker.
    static ListEntries makeEntries(const rapidjson::Value& kkms, uint32_t kkmID, int& current);

private:
    QComboBox* m_combo;
    EntryListModel* m_model;
};

// The name a cash box is listed under: its own name, or its factory number.
QString DisplayName(const TKKMObject& k);
// The detail line of a registered cash box, "ID:<ID> РНМ:<РНМ>" (with `separator` between the two); empty when
// it has no registration data.
QString CashBoxDetail(const TKKMObject& k, const QString& separator = QStringLiteral(" "));
