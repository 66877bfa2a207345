/*
 * Edits the service address (scheme, host, port) and the access PIN, and tries them out with a
 * "GetOperatorList" request. Address edits go into the settings at once through the save slots,
 * while loadFromSettings() works the other way with m_loading holding those slots off. The PIN is
 * not written to the settings here; it reaches the Session, with the first operator, once a check
 * has been answered with a readable list. Loading and saving need a Session that can be found from
 * this page.
 */
#include "ConnectionPage.h"
#include "ui_ConnectionPage.h"

#include "FormTranslation.h"
#include "Settings.h"
#include "ErrorCatalogue.h"
#include "Dialogs.h"
#include "Session.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "TranslatableText.h"

#include <QIcon>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <stdexcept>

namespace {
// QT_TRANSLATE_NOOP marks the text for lupdate and yields just the literal, so the context is
// given again as a value of its own.
const TranslatableText HelpSettingsTitle{"ConnectionPage",
                                         QT_TRANSLATE_NOOP("ConnectionPage", "Параметры подключения")};
const TranslatableText HelpSettingsText{
    "ConnectionPage",
    QT_TRANSLATE_NOOP("ConnectionPage", "Укажите IP - адрес и шлюз сервера, к которому будет подключена система")};
const TranslatableText HelpPinTitle{"ConnectionPage", QT_TRANSLATE_NOOP("ConnectionPage", "ПИН-код")};
const TranslatableText HelpPinText{
    "ConnectionPage",
    QT_TRANSLATE_NOOP("ConnectionPage", "Введите ПИН-код для подтверждения выполнения текущей операции.")};
// Appended straight after HelpPinText, hence the leading space.
const TranslatableText HelpPinDefault{"ConnectionPage", QT_TRANSLATE_NOOP("ConnectionPage", " По умолчанию %s")};
const TranslatableText ConnectedTitle{"ConnectionPage", QT_TRANSLATE_NOOP("ConnectionPage", "Соединение установлено")};
const TranslatableText ConnectedText{"ConnectionPage",
                                     QT_TRANSLATE_NOOP("ConnectionPage", "Соединение с сервером успешно установлено")};
} // namespace

ConnectionPage::ConnectionPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::ConnectionPage>())
{
    m_ui->setupUi(this);
    // The pattern also matches empty text, so the field can be cleared before a new number is
    // typed.
    m_ui->edZimvaroPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), this));
    // Each change of the index is saved at once by saveScheme(), so a stray turn of the wheel
    // would alter the stored scheme.
    blockMouseWheel(m_ui->cbHTTPScheme);
    m_hostClear = attachClearButton(m_ui->edZimvaroHost, "btnZimvaroHostClear");
    m_portClear = attachClearButton(m_ui->edZimvaroPort, "btnZimvaroPortClear");
    m_pinShow = attachEditButton(m_ui->edAccessPin, "btnConnectionPinCodeShow", {}, ShowPinToolTip);
    m_pinShow->setIcon(QIcon(":/icons/eye.svg"));
    m_pinShow->setCheckable(true);
    connect(m_pinShow, &QToolButton::toggled, this, [this](bool on) {
        m_ui->edAccessPin->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });

    connect(m_ui->cbHTTPScheme, &QComboBox::currentIndexChanged, this, &ConnectionPage::updateConnectButton);
    connect(m_ui->cbHTTPScheme, &QComboBox::currentIndexChanged, this, &ConnectionPage::saveScheme);
    connect(m_ui->edZimvaroHost, &QLineEdit::textChanged, this, &ConnectionPage::updateConnectButton);
    connect(m_ui->edZimvaroHost, &QLineEdit::textChanged, this, &ConnectionPage::saveHost);
    connect(m_ui->edZimvaroPort, &QLineEdit::textChanged, this, &ConnectionPage::updateConnectButton);
    connect(m_ui->edZimvaroPort, &QLineEdit::textChanged, this, &ConnectionPage::savePort);
    // The PIN field has no save slot: its text is read only when a check starts.
    connect(m_ui->edAccessPin, &QLineEdit::textChanged, this, &ConnectionPage::updateConnectButton);
    connect(m_ui->btnCheckConnectionToZimvaro, &QPushButton::clicked, this, &ConnectionPage::checkConnection);
    connect(m_ui->btnHelpConnectionSettings, &QToolButton::clicked, this, &ConnectionPage::showConnectionSettingsHelp);
    connect(m_ui->btnHelpAccessPin, &QToolButton::clicked, this, &ConnectionPage::showPinHelp);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

ConnectionPage::~ConnectionPage() = default;

void ConnectionPage::loadFromSettings()
{
    // Filling the fields must not write the settings back (a file without "port" keeps its port 0).
    m_loading = true;
    const Settings& settings = Session::of(this)->settings();
    m_ui->edZimvaroHost->setText(QString::fromStdString(settings.host()));
    m_ui->edZimvaroPort->setText(QString::number(settings.port()));
    // findText() gives -1 for a scheme that is not in the list. The box then has no selection,
    // which saveScheme() and typedServiceAddress() treat as no choice.
    m_ui->cbHTTPScheme->setCurrentIndex(m_ui->cbHTTPScheme->findText(QString::fromStdString(settings.httpScheme())));
    m_loading = false;
    // Needed even though the field signals call it too: setText() with unchanged text emits
    // nothing.
    updateConnectButton();
}

void ConnectionPage::updateConnectButton()
{
    bool ok = false;
    // Empty text fails the conversion, and a loaded port 0 fails the lower bound, so in both cases
    // the button stays disabled until a port is typed.
    const int port = m_ui->edZimvaroPort->text().toInt(&ok);
    m_ui->btnCheckConnectionToZimvaro->setEnabled(!m_ui->edZimvaroHost->text().isEmpty() && ok && port >= 1 &&
                                                  !m_ui->edAccessPin->text().isEmpty());
}

void ConnectionPage::saveScheme()
{
    if (m_loading || m_ui->cbHTTPScheme->currentIndex() < 0)
        return;
    Settings& settings = Session::of(this)->settings();
    settings.setHttpScheme(m_ui->cbHTTPScheme->currentText().toStdString());
    settings.save();
}

void ConnectionPage::saveHost()
{
    if (m_loading)
        return;
    Settings& settings = Session::of(this)->settings();
    settings.setHost(trimmedText(m_ui->edZimvaroHost->text()).toStdString());
    settings.save();
}

// Runs on every keystroke: typing 8080 into an empty field saves 8, 80, 808 and 8080 in turn.
void ConnectionPage::savePort()
{
    if (m_loading)
        return;
    bool ok = false;
    const int port = trimmedText(m_ui->edZimvaroPort->text()).toInt(&ok);
    Settings& settings = Session::of(this)->settings();
    // A cleared field stores 8080 although it still looks empty; a typed 0 converts and is stored
    // as 0.
    settings.setPort(ok ? port : 8080);
    settings.save();
}

void ConnectionPage::checkConnection()
{
    // Captured by value below, so the session gets the PIN that was sent even if the field is
    // edited before the answer arrives.
    const std::string pin = trimmedText(m_ui->edAccessPin->text()).toStdString();
    ServiceRequest req;
    req.command = "GetOperatorList";
    req.params = {{"pin", pin}};
    QWidget* form = window();
    runServiceRequest(form, this, std::move(req), [this, form, pin](const HttpResponse& r) {
        // A refused PIN comes back as 200 with a non-zero code: that is an error, not a connection,
        // and it changes neither the operator, nor the PIN, nor the navigation.
        classifyResponse(form, r, RoadVariant::MainWindow, [this, form, pin](const rapidjson::Value& data) {
            // An answer that is no list of operators names nobody: reported as unreadable, and the operator,
            // the PIN and the navigation stay as they were.
            if (!data.IsArray() || (data.Size() > 0 && !data[0].IsObject()))
                throw std::runtime_error("the operator list is not a list of operators");
            // An empty list still counts as a connection: op stays without a value and the session
            // gets a null operator. Of a longer list only the first entry is used.
            std::optional<TKKMOperator> op;
            if (data.Size() > 0)
                zj::readValue(data[0], op.emplace());
            // Set before the signal, so that slots called directly by connectionEstablished()
            // already find the new operator and PIN.
            Session::of(this)->setConnection(op ? &*op : nullptr, pin);
            emit connectionEstablished();
            showDialog(form, ConnectedTitle, ConnectedText, {}, DialogKind::Ok);
        });
    });
}

void ConnectionPage::showConnectionSettingsHelp()
{
    showHelpDialog(window(), HelpSettingsTitle, HelpSettingsText);
}

void ConnectionPage::showPinHelp()
{
    // The factory PIN is part of the installation's configuration, never of the program.
    const QString pin = QString::fromStdString(Session::of(this)->settings().serviceDefaultPin());
    // Without a configured PIN the general text stands alone.
    QString text = HelpPinText;
    if (!pin.isEmpty())
        text += formatText(HelpPinDefault, {pin});
    showHelpDialog(window(), HelpPinTitle, text);
}

std::optional<std::string> ConnectionPage::typedServiceAddress() const
{
    if (m_ui->cbHTTPScheme->currentIndex() < 0)
        return std::nullopt;
    return (m_ui->cbHTTPScheme->currentText() + m_ui->edZimvaroHost->text() + ":" + m_ui->edZimvaroPort->text() +
            "/")
        .toStdString();
}
