#pragma once
// A user text kept as its Russian source and translated where it is used, so that a text shown after a language
// switch is in the new language. Declare it with QT_TRANSLATE_NOOP so that lupdate finds it:
//     inline const TranslatableText ErrorTitle{"CommandRoad", QT_TRANSLATE_NOOP("CommandRoad", "Ошибка")};
#include <QCoreApplication>
#include <QString>

struct TranslatableText
{
    const char* context;
    const char* source;

    QString text() const { return QCoreApplication::translate(context, source); }
    operator QString() const { return text(); }
    template <typename... Args>
    QString arg(Args&&... args) const
    {
        return text().arg(std::forward<Args>(args)...);
    }
};
