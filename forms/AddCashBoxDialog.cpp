/*
 * Collects what is needed to add a cash box and sends it as one "SaveKKM" command. The constructor
 * prepares the controls and connects them, but the OFD list is requested only when the window is
 * first shown. Changes of the OFD, the ID or the token lead to updateSaveButton, which also takes
 * a save in flight into account. saveCashBox gathers the values into a TKKMObject, turns it into
 * the request body and accepts the dialog from the command's callback.
 */
#include "AddCashBoxDialog.h"
#include "ui_AddCashBoxDialog.h"

#include "FormTranslation.h"
#include "CashBoxSettingsEditor.h"

#include "Dialogs.h"
#include "ChoiceList.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "WaitOverlay.h"
#include "CashBoxRecords.h"
#include "TranslatableText.h"

#include <QCheckBox>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

#include <stdexcept>

namespace {
const TranslatableText OfdHelpTitle{"AddCashBoxDialog", QT_TRANSLATE_NOOP("AddCashBoxDialog", "Cервер ОФД")};
const TranslatableText OfdHelpText{
    "AddCashBoxDialog",
    QT_TRANSLATE_NOOP("AddCashBoxDialog",
                      "Выберите оператора фискальных данных (ОФД), с которым будет работать касса")};
const TranslatableText IdHelpTitle{"AddCashBoxDialog",
                                   QT_TRANSLATE_NOOP("AddCashBoxDialog", "Системный идентификатор (ID)")};
const TranslatableText IdHelpText{
    "AddCashBoxDialog",
    QT_TRANSLATE_NOOP(
        "AddCashBoxDialog",
        "Введите уникальный системный идентификатор кассы. Этот идентификатор используется для связи с ОФД ")};
const TranslatableText PrepareFailed{
    "AddCashBoxDialog", QT_TRANSLATE_NOOP("AddCashBoxDialog", "Произошла ошибка при подготовке данных ККМ: %s")};

// A signed 32-bit decimal number, or 0 when the text is not one.
int32_t int32OrZero(const QString& text)
{
    bool ok = false;
    // toInt also fails on an empty text and on overflow: "2147483647" is kept, "2147483648" gives
    // 0.
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

AddCashBoxDialog::AddCashBoxDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AddCashBoxDialog>())
{
    m_ui->setupUi(this);
    // The window is not visible yet, so this sets only the size, with an estimated frame;
    // showEvent repeats it.
    fitToScreen(availableScreenArea());
    m_waitOverlay = new WaitOverlay(this);
    setupChoiceList(m_ui->cbOfdList,
                    TranslatableText{"SelectOfdDialog", QT_TRANSLATE_NOOP("SelectOfdDialog", "Выбрать ОФД")});
    // The pattern admits digits only but sets no limit on their number; the range is handled by
    // int32OrZero when saving.
    m_ui->edKKMId->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    attachClearButton(m_ui->edKKMId, "btnKKMIdClear");
    // Here the token is required and its help button is the third of the form.
    m_ui->CashBoxSettings->setTokenRequired(true);
    m_ui->CashBoxSettings->tokenHelpButton()->setObjectName("Button3");
    // No OFD has been confirmed as allowing the VPN yet; updateSoftwareVpnBox enables the box once
    // one is chosen.
    m_ui->CashBoxSettings->softwareVpnBox()->setEnabled(false);

    connect(m_ui->cbOfdList, &QComboBox::currentIndexChanged, this, &AddCashBoxDialog::updateSoftwareVpnBox);
    connect(m_ui->cbOfdList, &QComboBox::currentIndexChanged, this, &AddCashBoxDialog::updateSaveButton);
    connect(m_ui->edKKMId, &QLineEdit::textChanged, this, &AddCashBoxDialog::updateSaveButton);
    connect(m_ui->CashBoxSettings, &CashBoxSettingsEditor::tokenChanged, this, &AddCashBoxDialog::updateSaveButton);
    connect(m_ui->btnSaveKKM, &QPushButton::clicked, this, &AddCashBoxDialog::saveCashBox);
    connect(m_ui->Button1, &QToolButton::clicked, this, [this] { showHelpDialog(this, OfdHelpTitle, OfdHelpText); });
    connect(m_ui->Button2, &QToolButton::clicked, this, [this] { showHelpDialog(this, IdHelpTitle, IdHelpText); });
    setMainButton(this, m_ui->btnSaveKKM);
    // While the window's save is on its way, the button stays disabled whatever is typed meanwhile.
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        // The signal names the holder whose state changed; changes of other holders do not concern
        // this button.
        if (holder == this)
            updateSaveButton();
    });
    applyFormFont(this);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
AddCashBoxDialog::~AddCashBoxDialog() = default;

QRect AddCashBoxDialog::availableScreenArea() const
{
    // The parent's screen is preferred because the dialog belongs to that window. With no screen
    // at all, a fixed area stands in, so the height calculation still has a number to work with.
    const QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    return s ? s->availableGeometry() : QRect(0, 0, 480, 660);
}

void AddCashBoxDialog::fitToScreen(const QRect& available)
{
    // The window frame is known only once the window is shown; until then allow a title bar's height.
    int frame = frameGeometry().height() - geometry().height();
    if (frame <= 0)
        frame = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * 4;
    // With a frame of 38, an available height of 600 gives 562, while 1080 gives the designed 660.
    // The floor of 200 wins on a tiny screen, even if the window then does not fit.
    const int height = std::max(200, std::min(DesignHeight, available.height() - frame));
    setFixedSize(DesignWidth, height);
    if (isVisible()) {
        // Keep the whole window, title bar included, on the screen.
        QRect r = frameGeometry();
        // The order matters: the bottom is pulled up first, then the top is pushed down, so a
        // window taller than the area keeps its title bar visible. On an area from 0 to 599, a
        // frame from 100 to 699 moves to 0 to 599.
        r.moveBottom(std::min(r.bottom(), available.bottom()));
        r.moveTop(std::max(r.top(), available.top()));
        move(r.topLeft());
    }
}

void AddCashBoxDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The real frame may be known from here on, so size and position are worked out again, on each
    // show.
    fitToScreen(availableScreenArea());
    // A dialog can be shown more than once; the flag keeps a later show from requesting the list
    // again and moving the focus.
    if (!m_loaded) {
        m_loaded = true;
        // Focus goes to the first field before the loading veil covers the form: the veil hands it back when
        // the list has arrived, so that the keys act at once.
        m_ui->cbOfdList->setFocus(Qt::OtherFocusReason);
        refreshOfdList(this, m_ui->cbOfdList);
    }
}

void AddCashBoxDialog::updateSoftwareVpnBox()
{
    const int i = m_ui->cbOfdList->currentIndex();
    // The index is -1 while nothing is chosen, which counts as an OFD without the VPN.
    const bool vpn = i >= 0 && m_ui->cbOfdList->itemData(i, TagStringRole).toString() == VpnOfdUid;
    QCheckBox* box = m_ui->CashBoxSettings->softwareVpnBox();
    // Cleared before it may be disabled: applyTo reads the check mark even from a disabled box, so
    // a leftover mark would be saved for the wrong OFD.
    box->setChecked(false);
    box->setEnabled(vpn);
}

void AddCashBoxDialog::updateSaveButton()
{
    // ID and token are tested only for being non-empty, not for their range.
    m_ui->btnSaveKKM->setEnabled(m_ui->cbOfdList->currentIndex() >= 0 && !m_ui->edKKMId->text().isEmpty() &&
                                 !m_ui->CashBoxSettings->tokenEmpty() && !stateChangeInFlight(this));
}

void AddCashBoxDialog::saveCashBox()
{
    // Declared outside the try block so that the request below is built only after the whole body
    // has been prepared.
    std::string body;
    try {
        TKKMObject k;
        const int i = m_ui->cbOfdList->currentIndex();
        // The disabled button normally prevents this case; the exception takes the same path to
        // the error dialog as a failed conversion.
        if (i < 0)
            throw std::runtime_error(tr("не выбран ОФД").toStdString());
        k.ofd_uid = m_ui->cbOfdList->itemData(i, TagStringRole).toString().toStdString();
        k.ofd_id = static_cast<uint32_t>(int32OrZero(m_ui->edKKMId->text()));
        m_ui->CashBoxSettings->applyTo(k);
        // applyTo leaves the advertising text out, so it is added here; an empty one leaves
        // custom_data as the new record has it.
        const QString memo = m_ui->CashBoxSettings->advertisingText();
        if (!memo.isEmpty())
            k.custom_data = FreeObject::withString({}, "AdvertisingText", memo.toStdString());
        // Through the universal-time text and back: the body carries the date-times in local mode.
        body = TKKMObject::fromJson(k.asJson(false, true)).asJson(true, false);
    } catch (const std::exception& e) {
        showDialog(this, ErrorTitle, PrepareFailed, {QString::fromUtf8(e.what())}, DialogKind::Ok);
        return;
    }
    ServiceRequest req;
    req.command = "SaveKKM";
    req.body = std::move(body);
    runServiceCommand(this, this, std::move(req), RoadVariant::SeparateForm,
                      [this](const rapidjson::Value&) { accept(); });
}
