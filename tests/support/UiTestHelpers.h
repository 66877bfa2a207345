#pragma once
#include "DialogOverlay.h"
#include "Dialogs.h"
#include "EntryListModel.h"
#include "FormSetup.h"
#include "WaitOverlay.h"

#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <functional>

// The control `name` of type T under `root`; nullptr with a warning naming it when there is none (or no root),
// so that a renamed control shows in the test's output.
template <class T>
T* findControl(QObject* root, const char* name)
{
    T* w = root ? root->findChild<T*>(name) : nullptr;
    if (!w)
        qWarning("no control %s", name);
    return w;
}

// The visible dialog's title, or an empty text when none is shown.
QString dialogTitle(QWidget* form);
QString dialogText(QWidget* form);
// Presses the visible dialog's button `index`; false when there is no dialog or no such button.
bool tryPressDialogButton(QWidget* form, int index);

inline void pressDialogButton(QWidget* form, int index)
{
    QVERIFY2(tryPressDialogButton(form, index), qPrintable(QString("no dialog button %1").arg(index)));
}

inline void clickVeil(QWidget* overlay, const char* veilName)
{
    QWidget* veil = overlay->findChild<QWidget*>(veilName);
    QVERIFY(veil);
    QTest::mouseClick(veil, Qt::LeftButton, {}, QPoint(3, 3));
}

inline QStringList itemTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(Qt::AccessibleTextRole).toString();
    return out;
}

// The entries of a list over an EntryListModel (cash boxes, operators, check lists) by their place in the list,
// whether its search shows them or not.
inline const EntryListModel* listModel(const QAbstractItemView* list)
{
    auto* m = list ? qobject_cast<const EntryListModel*>(list->model()) : nullptr;
    if (!m)
        qWarning("no list over an entry model");
    return m;
}
inline int entryCount(const QAbstractItemView* list)
{
    const EntryListModel* m = listModel(list);
    return m ? m->entryCount() : 0;
}
inline QVariant entryData(const QAbstractItemView* list, int i, int role)
{
    const EntryListModel* m = listModel(list);
    return m ? m->entryData(i, role) : QVariant();
}
inline QString entryText(const QAbstractItemView* list, int i) { return entryData(list, i, Qt::DisplayRole).toString(); }
inline bool entryChecked(const QAbstractItemView* list, int i)
{
    return entryData(list, i, Qt::CheckStateRole).toInt() == Qt::Checked;
}
inline bool entryHidden(const QAbstractItemView* list, int i)
{
    const EntryListModel* m = listModel(list);
    return !m || !m->isShown(i);
}
// The place of the entry named `text` (-1: none).
inline int entryRow(const QAbstractItemView* list, const QString& text)
{
    for (int i = 0; i < entryCount(list); ++i)
        if (entryText(list, i) == text)
            return i;
    return -1;
}
// The entry's index among the view's rows (invalid while the search hides it).
inline QModelIndex entryIndex(const QAbstractItemView* list, int i)
{
    const EntryListModel* m = listModel(list);
    const int row = m ? m->rowOfEntry(i) : -1;
    return row < 0 ? QModelIndex() : m->index(row);
}
inline QRect entryRect(const QAbstractItemView* list, int i) { return list->visualRect(entryIndex(list, i)); }

// Whether the form's wait overlay is gone (or it has none).
bool overlayGone(QWidget* form);

// Hands the event loop what the last step posted: layout requests, and with them the ranges of the scroll areas.
// A person's key presses always come after that; a test that waited for a condition may otherwise act while the
// answer that met it still has its layout pending (a scroll area then believes it has nothing to scroll).
inline void settlePostedEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Clicks the main window's navigation item shown as `text`, in the column or in its footer; false when there is
// no such item.
bool tryClickNavItem(QWidget* win, const QString& text);

inline void clickNavItem(QWidget* win, const QString& text)
{
    QVERIFY2(tryClickNavItem(win, text), qPrintable("no navigation item " + text));
}

// Runs the event loop, waiting at most `pollMs` for events at a time, until `cond` holds; false after `ms`.
bool waitFor(const std::function<bool()>& cond, int ms = 30000, int pollMs = 5);

// The model of a list or a combo box (nullptr for anything else).
QAbstractItemModel* itemModelOf(QWidget* w);
