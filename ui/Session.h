#pragma once
// What the running program knows between commands: its settings, the connected operator and the PIN that
// connected it. The main window owns the one session; its pages and the windows they open (all of them below
// it in the Qt parent chain) find it through `Session::of`.
#include "OperatorRecords.h"
#include "Settings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class Session : public QObject
{
    Q_OBJECT
public:
    // Settings for "ZimvaroConfig.conf" in the current working directory, not read yet.
    explicit Session(QObject* parent = nullptr);
    explicit Session(std::unique_ptr<Settings> settings, QObject* parent = nullptr);
    ~Session() override;

    Settings& settings() { return *m_settings; }
    const Settings& settings() const { return *m_settings; }

    // The operator of the last successful connection check; id 0 means not connected.
    const TKKMOperator& connectedOperator() const { return m_operator; }
    bool isConnected() const { return m_operator.id != 0; }
    // The PIN of the last successful connection check, sent with the commands that carry one.
    std::string pin() const { return m_settings->pinCode(); }
    // A successful connection check: the operator named first by the service (kept as it was when the answer
    // named nobody) and the PIN that was accepted.
    void setConnection(const TKKMOperator* op, const std::string& pin);
    // As connected as `op`, without asking the service (tools and tests that start connected).
    void setConnectedOperator(const TKKMOperator& op) { m_operator = op; }

    // Makes this the session of `window` and of everything below it, until the session goes.
    void attachTo(QObject* window);
    // The session of `object`: the one attached to it or to its nearest ancestor; nullptr when there is none
    // (a form made on its own, outside any window of the program).
    static Session* of(const QObject* object);
    // The PIN of `object`'s session, empty outside any (for the records that carry their own "pin").
    static std::string pinOf(const QObject* object);

private:
    std::unique_ptr<Settings> m_settings;
    TKKMOperator m_operator;
    QList<QPointer<QObject>> m_attached;
};

QString operatorRoleName(TKKMOperatorRole role);
