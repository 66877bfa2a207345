/*
 * Ties settings, an operator and a PIN to windows through a dynamic property. attachTo writes the
 * session's pointer on a window, of and pinOf climb an object's parents until they meet it, and
 * the destructor removes it. The PIN is kept in the settings, the operator in the session itself.
 */
#include "Session.h"

#include <QCoreApplication>

#include <QDir>
#include <QVariant>

#include <utility>

namespace {
const char* const SessionProperty = "zimvaroSession";
}

Session::Session(QObject* parent)
    : Session(std::make_unique<Settings>(QDir::current().filePath(Settings::FileName).toStdString()), parent)
{
}

Session::Session(std::unique_ptr<Settings> settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
{
    // A null argument falls back to the default constructor's file, so settings() and pin() can
    // dereference m_settings without a check.
    if (!m_settings)
        m_settings = std::make_unique<Settings>(QDir::current().filePath(Settings::FileName).toStdString());
}

Session::~Session()
{
    // A window may outlive its session by a moment (the session is the window's first child and goes first):
    // from now on its pages find none instead of a freed one.
    for (const QPointer<QObject>& o : std::as_const(m_attached))
        if (o)
            o->setProperty(SessionProperty, QVariant());
}

void Session::setConnection(const TKKMOperator* op, const std::string& pin)
{
    // With no operator named, the earlier one stays while the PIN is still replaced.
    if (op)
        m_operator = *op;
    m_settings->setPinCode(pin);
}

void Session::attachTo(QObject* window)
{
    if (!window)
        return;
    window->setProperty(SessionProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    m_attached.append(window);
}

Session* Session::of(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        const QVariant v = o->property(SessionProperty);
        // The nearest valid property ends the climb, so a nested window's own session wins over
        // its ancestor's.
        if (v.isValid())
            return qobject_cast<Session*>(v.value<QObject*>());
    }
    return nullptr;
}

std::string Session::pinOf(const QObject* object)
{
    const Session* s = of(object);
    return s ? s->pin() : std::string();
}

QString operatorRoleName(TKKMOperatorRole role)
{
    switch (role) {
    case TKKMOperatorRole::lrAdministrator:
        return QCoreApplication::translate("Session", "Администратор");
    case TKKMOperatorRole::lrSeniorCashier:
        return QCoreApplication::translate("Session", "Старший кассир");
    case TKKMOperatorRole::lrCashier:
        return QCoreApplication::translate("Session", "Кассир");
    default: return {};
    }
}
