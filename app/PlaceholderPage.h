#pragma once
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// A page of the main window whose content is not built yet: it carries its name and title only.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString& objectName, const QString& title, QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(objectName);
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(32, 28, 32, 24);
        auto* header = new QLabel(title, this);
        header->setProperty("styleLookup", "PageTitleStyle");
        lay->addWidget(header);
        lay->addStretch();
    }
};
