/*
 * Gives plain combo boxes the choice-list look and fills them with OFD records from the service.
 * Loading goes through the command road: the answer is parsed on a worker, and the list is rebuilt
 * on the UI thread. Each entry shows the record's name and carries its uid under TagStringRole.
 */
#include "ChoiceList.h"

#include "FormSetup.h"
#include "CommandRoad.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPainter>

void setupChoiceList(QComboBox* combo, TranslatableText prompt)
{
    setupChoiceList(combo, prompt.text());
    setTranslatedProperty(combo, "placeholderText", prompt);
}

void setupChoiceList(QComboBox* combo, const QString& prompt)
{
    combo->setPlaceholderText(prompt);
    // Qt shows the placeholder only while no entry is current.
    combo->setCurrentIndex(-1);
    // A combo does not take ownership of its delegate, so the combo is made its parent.
    combo->setItemDelegate(new TwoLineItemDelegate(combo));
    // A drop-down list below the combo, six entries high, with a scroll bar, instead of the style's menu-like
    // popup, which sizes itself by measuring every entry (a stall of a tenth of a second with 10,000 cash boxes).
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    combo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    combo->setMaxVisibleItems(6);
    blockMouseWheel(combo);
}

void refreshOfdList(QWidget* form, QComboBox* list, std::function<void()> after)
{
    ServiceRequest req;
    req.command = "GetOFDList";
    QPointer<QComboBox> guard(list);
    runServiceCommand(form, list, std::move(req), RoadVariant::SeparateForm,
                      [guard, after](const rapidjson::Value& data) {
                          // An answer that is not an array keeps the old entries, and `after` is
                          // not run.
                          if (!guard || !data.IsArray())
                              return;
                          guard->clear();
                          for (const auto& e : data.GetArray()) {
                              TOfdRecord ofd;
                              zj::readValue(e, ofd);
                              guard->addItem(QString::fromStdString(ofd.name));
                              guard->setItemData(guard->count() - 1, QString::fromStdString(ofd.uid),
                                                 TagStringRole);
                          }
                          // Qt may select the first entry added to an empty combo; clear that
                          // before `after` looks at the list.
                          guard->setCurrentIndex(-1);
                          if (after)
                              after();
                      });
}
