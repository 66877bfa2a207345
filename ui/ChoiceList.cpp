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
#include <QPainter>

void SetupChoiceList(QComboBox* combo, const QString& prompt)
{
    combo->setPlaceholderText(prompt);
    combo->setCurrentIndex(-1);
    combo->setItemDelegate(new TwoLineItemDelegate(combo));
    combo->setMaxVisibleItems(6);
    BlockMouseWheel(combo);
}

void RefreshOFDList(QWidget* form, QComboBox* list, std::function<void()> after)
{
    ServiceRequest req;
    req.command = "GetOFDList";
    req.params = {{"pin", Settings_PinCode()}};
    QPointer<QComboBox> guard(list);
    RunServiceCommand(form, list, std::move(req), RoadVariant::SeparateForm,
                      [guard, after](const rapidjson::Value& data) {
                          if (!guard || !data.IsArray())
                              return;
                          guard->clear();
                          for (const auto& e : data.GetArray()) {
                              TOfdRecord ofd;
                              zj::ReadValue(e, ofd);
                              guard->addItem(QString::fromStdString(ofd.name));
                              guard->setItemData(guard->count() - 1, QString::fromStdString(ofd.uid),
                                                 TagStringRole);
                          }
                          guard->setCurrentIndex(-1);
                          if (after)
                              after();
                      });
}
