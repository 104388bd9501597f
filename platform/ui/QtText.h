#pragma once
// The one conversion the widget code makes everywhere: a model text (UTF-8)
// as a Qt string.

#include <QString>

#include <string>

inline QString Q(const std::string& S) { return QString::fromStdString(S); }
