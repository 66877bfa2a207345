#pragma once
#include <QIconEnginePlugin>

// Makes QIcon(":/icons/eye.svg") use SvgIconEngine: Qt picks icon engine plugins by the file's suffix.
class SvgIconPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "qsvgicon.json")
public:
    QIconEngine* create(const QString& fileName = QString()) override;
};
