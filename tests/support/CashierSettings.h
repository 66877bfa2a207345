#pragma once
#include <QString>

// Makes `dirPath` the working folder with settings for the development service on `port` of this machine and
// the cashier's pages offered, for a window to load; no operator is connected yet. False, with a warning, when
// the settings cannot be written.
bool useCashierSettings(const QString& dirPath, int port);
