/*
 * Hands the caller a new engine, which stays empty if its file is rejected.
 */
#include "SvgIconPlugin.h"
#include "SvgIconEngine.h"

QIconEngine* SvgIconPlugin::create(const QString& fileName)
{
    auto* engine = new SvgIconEngine;
    if (!fileName.isEmpty())
        engine->addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
    return engine;
}
