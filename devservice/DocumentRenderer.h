#pragma once
#include "DevService.h"

#include <string>

// Draws a fiscal document as a receipt-like PNG `width` pixels wide. Needs a QGuiApplication (fonts).
std::string renderDocumentPng(const DevDocument& doc, int width);
