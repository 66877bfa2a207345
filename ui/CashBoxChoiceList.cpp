/*
 * Fills a combo box with the service's cash boxes and keeps a sensible choice across the reload.
 * refresh() sends the command; makeEntries() turns the answer into list entries on the worker
 * thread, touching no widget, and fill() puts them into the combo on the UI thread. The ID stored
 * under TagRole ties these together: it finds the entry to select before the load, detects a
 * choice made during it and locates that choice in the new list.
 */
#include "CashBoxChoiceList.h"

#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Dialogs.h"
#include "CashBoxRecords.h"

#include <QComboBox>
#include <QPointer>

#include <algorithm>

QString cashBoxDisplayName(const TKKMObject& k)
{
    return QString::fromStdString(k.local_name.empty() ? k.vendor_id : k.local_name);
}

QString cashBoxDetail(const TKKMObject& k, const QString& separator)
{
    return k.reg_info.isAssigned() ? formatText("ID:%d" + separator + "РНМ:%s",
                                                {QString::number(k.ofd_id),
                                                 QString::fromStdString(k.reg_info.kkm.fns_kkm_id)})
                                   : QString();
}

CashBoxChoiceList::CashBoxChoiceList(QComboBox* combo, const QString& prompt)
    : QObject(combo), m_combo(combo), m_model(new EntryListModel(this))
{
    combo->setModel(m_model);
    setupChoiceList(combo, prompt);
}

CashBoxChoiceList::CashBoxChoiceList(QComboBox* combo, TranslatableText prompt)
    : QObject(combo), m_combo(combo), m_model(new EntryListModel(this))
{
    combo->setModel(m_model);
    setupChoiceList(combo, prompt);
}

ListEntries CashBoxChoiceList::makeEntries(const rapidjson::Value& kkms, uint32_t kkmID, int& current)
{
    ListEntries entries;
    // Stays -1 when the answer is no array, when `kkmID` is 0 or when no record matches.
    current = -1;
    if (!kkms.IsArray())
        return entries;
    entries.reserve(kkms.Size());
    for (const auto& e : kkms.GetArray()) {
        const TKKMObject k = TKKMObject::fromJson(e);
        ListEntry entry;
        entry.text = cashBoxDisplayName(k);
        entry.detail = cashBoxDetail(k);
        // Widened to qulonglong because lookups by TagRole pass that type.
        entry.tag = static_cast<qulonglong>(k.ofd_id);
        // A moment is stored only while it applies: 0.0 stands for no open shift or no offline
        // work, whatever date the record still holds.
        entry.more = {{ShiftNumberRole, static_cast<uint>(k.fr_shift_number)},
                      {ShiftDocumentNumberRole, static_cast<uint>(k.shift_document_number)},
                      {ShiftOpenedRole, k.shift_state == TShiftState::ssOpened ? k.shift_open_date.value : 0.0},
                      {OfflineSinceRole, k.is_offline ? k.offline_start_date.value : 0.0}};
        if (k.custom_data.isAssigned())
            entry.tagString = QString::fromStdString(k.custom_data.stringMember("AdvertisingText"));
        // The size is read before the entry is added, so it is the entry's own index: with two
        // entries in the list, a match on the third record gives 2.
        if (kkmID != 0 && k.ofd_id == kkmID)
            current = static_cast<int>(entries.size());
        entries.push_back(std::move(entry));
    }
    return entries;
}

void CashBoxChoiceList::fill(ListEntries entries, int current)
{
    // Painting is held back so that the new entries never show without their selection.
    m_combo->setUpdatesEnabled(false);
    m_model->replaceEntries(std::move(entries));
    // Comes after the replacement, since `current` is an index into the new entries.
    m_combo->setCurrentIndex(current);
    m_combo->setUpdatesEnabled(true);
}

void CashBoxChoiceList::refresh(uint32_t kkmID, std::function<void()> after)
{
    ServiceRequest req;
    req.command = "GetKKMList";
    // The entries are made on the worker; the UI thread puts them into the combo in one go. An answer that
    // holds no list leaves the combo as it was.
    struct Loaded
    {
        bool isList = false;
        ListEntries entries;
        int current = -1;
    };
    // The answer may come after the combo and this object are gone; the callback then finds a null
    // pointer and does nothing.
    QPointer<CashBoxChoiceList> guard(this);
    // The choice starts where the answer will put it. The overlay of the load can be dismissed: a cash box the
    // user picks meanwhile is what the answer selects, when it is still listed.
    m_combo->setCurrentIndex(kkmID != 0 ? m_combo->findData(qulonglong(kkmID), TagRole) : -1);
    // Read after the preselection above, so any later difference is the user's doing. After
    // refresh(100213), finding 100214 in the combo means the user picked it during the load.
    const QVariant pickedBefore = m_combo->currentData(TagRole);
    runServiceCommand<Loaded>(
        m_combo->window(), m_combo, std::move(req), RoadVariant::MainWindow,
        [kkmID](const rapidjson::Value& data) {
            Loaded out;
            out.isList = data.IsArray();
            out.entries = makeEntries(data, kkmID, out.current);
            return out;
        },
        [guard, after, pickedBefore](Loaded& loaded) {
            // Without a list `after` is not run either.
            if (!guard || !loaded.isList)
                return;
            const QVariant picked = guard->m_combo->currentData(TagRole);
            if (picked.isValid() && picked != pickedBefore) {
                // The pick is searched by ID because its index may differ in the new list. If it
                // is no longer listed, the entry for `kkmID` stays selected.
                const auto at = std::find_if(loaded.entries.begin(), loaded.entries.end(),
                                             [&](const ListEntry& e) { return e.tag == picked; });
                if (at != loaded.entries.end())
                    loaded.current = static_cast<int>(at - loaded.entries.begin());
            }
            guard->fill(std::move(loaded.entries), loaded.current);
            // Called last, so it sees the new entries and the final choice.
            if (after)
                after();
        });
}
