#include "InterfaceLanguage.h"

#include "ErrorCatalogue.h"
#include "MeasureUnits.h"

#include <QApplication>
#include <QTranslator>
#include <QWidget>

namespace {

// The installed translator is a child of the application object, found by this name: the language is the
// application's state, like its translator list, and needs no variable of our own.
const char* const TranslatorName = "zimvaroKazakhTranslator";

// Qt posts QEvent::LanguageChange to the windows when a translator comes or goes; it is sent here at once instead,
// so that the whole program has switched when the switch returns (and a test or the next line of code sees it).
void sendLanguageChange()
{
    QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

QTranslator* installedTranslator()
{
    return qApp ? qApp->findChild<QTranslator*>(TranslatorName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

bool InterfaceLanguage::apply(std::string_view code)
{
    if (!qApp)
        return false;
    QTranslator* installed = installedTranslator();
    if (code != Kazakh) {
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
            sendLanguageChange();
        }
        return true;
    }
    if (installed)
        return true;
    auto* translator = new QTranslator(qApp);
    translator->setObjectName(TranslatorName);
    // The project's own file carries Qt's few texts that users meet as well (Qt has no Kazakh of its own).
    if (!translator->load(QStringLiteral(":/i18n/zimvaroconfig_kk.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    sendLanguageChange();
    return true;
}

std::string InterfaceLanguage::current() { return isKazakh() ? Kazakh : Russian; }

bool InterfaceLanguage::isKazakh() { return installedTranslator() != nullptr; }

const char* InterfaceLanguage::measureUnitNameKey() { return isKazakh() ? "name_kz" : "name_ru"; }

QString InterfaceLanguage::measureUnitName(std::string_view measureUnitCode)
{
    std::string name = measureNameByCode(measureUnitCode, measureUnitNameKey());
    if (name.empty())
        name = measureNameByCode(measureUnitCode, "name_ru");
    return QString::fromStdString(name);
}

QString InterfaceLanguage::errorText(int code)
{
    const ErrorCatalogueLanguage language =
        isKazakh() ? ErrorCatalogueLanguage::Kazakh : ErrorCatalogueLanguage::Russian;
    return QString::fromStdString(errorTextByCode(code, language));
}

// Qt's own texts that users of this program meet, in the contexts Qt looks them up in: Qt ships no Kazakh
// translation of its own, so the program's translation carries them (lupdate keeps them through this table).
[[maybe_unused]] static const char* const QtTexts[] = {
    // The context menu of an edit.
    QT_TRANSLATE_NOOP("QLineEdit", "&Undo"),
    QT_TRANSLATE_NOOP("QLineEdit", "&Redo"),
    QT_TRANSLATE_NOOP("QLineEdit", "Cu&t"),
    QT_TRANSLATE_NOOP("QLineEdit", "&Copy"),
    QT_TRANSLATE_NOOP("QLineEdit", "&Paste"),
    QT_TRANSLATE_NOOP("QLineEdit", "Delete"),
    QT_TRANSLATE_NOOP("QLineEdit", "Select All"),
    // The context menu of a multi-line edit and of a selectable label.
    QT_TRANSLATE_NOOP("QWidgetTextControl", "&Undo"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "&Redo"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "Cu&t"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "&Copy"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "Copy &Link Location"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "&Paste"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "Delete"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "Select All"),
    // The spin boxes' context menu adds these to the edit's.
    QT_TRANSLATE_NOOP("QAbstractSpinBox", "&Select All"),
    QT_TRANSLATE_NOOP("QAbstractSpinBox", "&Step up"),
    QT_TRANSLATE_NOOP("QAbstractSpinBox", "Step &down"),
    // Standard buttons (QDialogButtonBox, QMessageBox).
    QT_TRANSLATE_NOOP("QPlatformTheme", "OK"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Save"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Open"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Close"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Apply"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Reset"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Help"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Don't Save"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Discard"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "&Yes"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Yes to &All"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "&No"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "N&o to All"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Save All"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Abort"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Retry"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Ignore"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Restore Defaults"),
};
