#include "OperatorPage.h"
#include "ui_OperatorPage.h"

#include "AddOperatorDialog.h"
#include "BindingCheckList.h"
#include "CommandRoad.h"
#include "Session.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "TwoLineItemDelegate.h"
#include "WaitOverlay.h"
#include "OperatorRecords.h"
#include "JsonMapping.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolButton>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>

namespace {

const QString PageTitle = QStringLiteral("Операторы ККМ");
const QString SettingsTitle = QStringLiteral("Настройки");
const QString SavedTitle = QStringLiteral("Сохранено");
const QString SavedText = QStringLiteral("Настройки успешно сохранены");
const QString DeleteTitle = QStringLiteral("Удалить оператора ККМ");
const QString DeleteText = QStringLiteral("Вы действительно хотите удалить данного оператора ККМ?");
const QString RoleHelpTitle = QStringLiteral("Роль оператора");
const QString RoleHelpText =
    QStringLiteral("Кассир может работать  с чеками, внесением и изъятием средств. Старший кассир дополнительно "
                   "формирует отчеты. У Администратора имеется полный доступ");
const QString CodeHelpTitle = QStringLiteral("Код оператора");
const QString CodeHelpText = QStringLiteral("Введите уникальный код, который используется для идентификации оператора");
const QString PinHelpTitle = QStringLiteral("ПИН-код");
const QString PinHelpText = CodeHelpText;
// Height of everything on the settings sub-page apart from the cash-box list.
constexpr int SettingsHeightBesidesList = 389;

const char* EmptyIconSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><circle cx='32' cy='22' r='11' fill='#e3ebf8' "
    "stroke='#2f6fd6' stroke-width='2.5'/><path d='M12 54c2-11 10-17 20-17s18 6 20 17z' fill='#e3ebf8' "
    "stroke='#2f6fd6' stroke-width='2.5' stroke-linejoin='round'/></svg>";

QString OperatorDetail(const TKKMOperator& op)
{
    return formatText("Код:%d·%s", {QString::number(op.id), operatorRoleName(op.role)});
}

// The record an entry keeps; false when its tag string is not one (the entries are ours, so only by a fault).
bool ParseOperator(const QString& json, TKKMOperator& op)
{
    return !json.isEmpty() && zj::FromJSON(json.toStdString(), op);
}

// The delete answer takes the overlay away at once: the fade that hiding has just started is run to its end.
void RemoveWaitOverlayAtOnce(QWidget* form)
{
    if (auto* wait = form ? form->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly) : nullptr)
        wait->finishDismissing();
}

} // namespace

OperatorPage::OperatorPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::OperatorPage>())
{
    m_ui->setupUi(this);
    QSvgRenderer icon{QByteArray(EmptyIconSvg)};
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(72 * dpr, 72 * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    icon.render(&painter, QRectF(0, 0, 72, 72));
    painter.end();
    m_ui->lbEmptyIcon->setPixmap(pm);

    // One action behind both "Добавить" buttons.
    auto* add = new QAction("Добавить", this);
    add->setObjectName("actAddNewOperator");
    connect(add, &QAction::triggered, this, &OperatorPage::actAddNewOperatorExecute);
    m_ui->cbOperatorAddPageHeader->setDefaultAction(add);
    m_ui->btnAddOperator->setDefaultAction(add);

    QListView* list = m_ui->lbxOperatorList;
    m_entries = new EntryListModel(this);
    m_entries->setSearchesDetail(true); // by name, or by code and role in the detail line
    list->setModel(m_entries);
    list->setItemDelegate(new TwoLineItemDelegate(list));
    list->setUniformItemSizes(true); // every entry has its two lines
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_ui->laySbOperators->setStretch(0, 1);
    BindingCheckList::Setup(m_ui->lbxCheckCashBoxForOperator);

    m_ui->cbOperatorRole->addItems({QString(), "Администратор", "Старший кассир", "Кассир"});
    blockMouseWheel(m_ui->cbOperatorRole);
    m_ui->edOperatorCode->setReadOnly(true);
    m_ui->edOperatorCode->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    attachClearButton(m_ui->sbOperatorList, "btnOperatorListSearchClear");
    attachClearButton(m_ui->edSearchCashBoxForOperator, "btnSearchCashBoxForOperatorClear");
    attachClearButton(m_ui->edOperatorName, "btnOperatorNameClear");
    QToolButton* reveal = attachEditButton(m_ui->edOperatorPinCode, "btnOperatorPinCodeShow", {}, "Показать ПИН-код");
    m_pinReveal = reveal;
    reveal->setIcon(QIcon(":/icons/eye.svg"));
    reveal->setCheckable(true);
    connect(reveal, &QToolButton::toggled, this,
            [this](bool on) { m_ui->edOperatorPinCode->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    connect(list, &QListView::clicked, this, &OperatorPage::lbxOperatorListItemClick);
    clickOnKeys(list);
    connect(m_ui->btnOperatorList, &QPushButton::clicked, this, &OperatorPage::btnOperatorListClick);
    connect(m_ui->btnOperatorInfo, &QPushButton::clicked, this, &OperatorPage::btnOperatorInfoClick);
    connect(m_ui->btnOperatorSettings, &QPushButton::clicked, this, &OperatorPage::btnOperatorSettingsClick);
    connect(m_ui->btnSaveOperator, &QPushButton::clicked, this, &OperatorPage::btnSaveOperatorClick);
    connect(m_ui->btnDeleteOperator, &QPushButton::clicked, this, &OperatorPage::btnDeleteOperatorClick);
    connect(m_ui->lbxCheckCashBoxForOperator, &QListView::clicked, this,
            &OperatorPage::lbxCheckCashBoxForOperatorItemClick);
    connect(m_ui->sbOperatorList, &QLineEdit::textChanged, this, &OperatorPage::sbOperatorListChangeTracking);
    connect(m_ui->edSearchCashBoxForOperator, &QLineEdit::textChanged, this,
            &OperatorPage::edSearchCashBoxForOperatorChangeTracking);
    connect(m_ui->Button6, &QToolButton::clicked, this, &OperatorPage::Button6Click);
    connect(m_ui->Button8, &QToolButton::clicked, this, &OperatorPage::Button8Click);
    connect(m_ui->Button9, &QToolButton::clicked, this, &OperatorPage::Button9Click);
    m_ui->tiOperatorInfo->findChild<QGridLayout*>("layInfoCard")->setColumnMinimumWidth(0, 190);
    m_ui->tiOperatorInfo->findChild<QGridLayout*>("layInfoCard")->setColumnStretch(1, 1);
    setSubPage(tiOperatorsEmpty);
}

OperatorPage::~OperatorPage() = default;

void OperatorPage::maskPin()
{
    if (m_pinReveal)
        m_pinReveal->setChecked(false);
    m_ui->edOperatorPinCode->setEchoMode(QLineEdit::Password);
}

void OperatorPage::hideEvent(QHideEvent* event)
{
    // Leaving the page hides the PIN again.
    maskPin();
    QWidget::hideEvent(event);
}

void OperatorPage::setSubPage(SubPage p)
{
    if (p != m_ui->tsOperators->currentIndex())
        maskPin();
    // Only the shown sub-page counts for the size, so a short one is not as tall as the tallest.
    QStackedWidget* tabs = m_ui->tsOperators;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == p ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    tabs->setCurrentIndex(p);
    tsOperatorsChange();
}

void OperatorPage::setNavHeaderVisible(bool on)
{
    m_wantsNavHeader = on;
    emit headerVisibleChanged(on);
}

void OperatorPage::tsOperatorsChange()
{
    const int p = m_ui->tsOperators->currentIndex();
    m_ui->cbOperatorAddPageHeader->setVisible(p == tiOperatorList);
    m_ui->btnOperatorSettings->setVisible(p == tiOperatorInfo);
    m_ui->BreadcrumbOperator->setVisible(p >= tiOperatorInfo);
    // The list scrolls by itself; the other sub-pages scroll as a whole.
    m_ui->sbOperators->setVerticalScrollBarPolicy(p == tiOperatorList ? Qt::ScrollBarAlwaysOff
                                                                       : Qt::ScrollBarAsNeeded);
    switch (p) {
    case tiOperatorsEmpty:
    case tiOperatorList:
        m_ui->tsOperators->setMinimumHeight(0);
        m_ui->tsOperators->setMaximumHeight(QWIDGETSIZE_MAX);
        m_ui->lbOperatorTabHeader->setText(PageTitle);
        setNavHeaderVisible(false);
        break;
    case tiOperatorInfo:
        m_ui->tsOperators->setMinimumHeight(0);
        m_ui->tsOperators->setMaximumHeight(QWIDGETSIZE_MAX);
        m_ui->btnOperatorInfo->setEnabled(false);
        m_ui->OperatorSettingsLayout->setVisible(false);
        setNavHeaderVisible(true);
        break;
    case tiOperatorSettings:
        m_ui->tsOperators->setFixedHeight(m_settingsHeight);
        m_ui->lbOperatorTabHeader->setText(SettingsTitle);
        m_ui->OperatorSettingsLayout->setVisible(true);
        m_ui->btnOperatorInfo->setEnabled(true);
        break;
    }
    // The header is as tall as its title wrapped at the title's width.
    const int w = std::max(100, m_ui->lbOperatorTabHeader->width());
    m_ui->layOperatorTabHeader->setFixedHeight(std::max(40, calcTextHeight(m_ui->lbOperatorTabHeader, w) + 8));
    m_ui->sbOperators->verticalScrollBar()->setValue(0);
}

bool OperatorPage::back()
{
    switch (m_ui->tsOperators->currentIndex()) {
    case tiOperatorInfo: setSubPage(tiOperatorList); return true;
    case tiOperatorSettings: setSubPage(tiOperatorInfo); return true;
    default: return false;
    }
}

void OperatorPage::btnOperatorListClick() { setSubPage(tiOperatorList); }
void OperatorPage::btnOperatorInfoClick() { setSubPage(tiOperatorInfo); }

void OperatorPage::refreshOperatorList()
{
    ServiceRequest req;
    req.command = "GetOperatorList";
    // The records are read and the entries made on the worker; the UI thread only adds them.
    runServiceCommand<OperatorEntries>(
        window(), this, std::move(req), RoadVariant::MainWindow,
        [](const rapidjson::Value& data) {
            if (!data.IsNull() && !data.IsArray())
                throw std::runtime_error("response_data is not an array");
            return makeOperatorEntries(data);
        },
        [this](OperatorEntries& entries) { fillOperatorList(entries); });
}

OperatorPage::OperatorEntries OperatorPage::makeOperatorEntries(const rapidjson::Value& data)
{
    OperatorEntries entries;
    if (!data.IsArray())
        return entries;
    entries.reserve(data.Size());
    for (const auto& e : data.GetArray()) {
        auto op = std::make_shared<TKKMOperator>();
        zj::ReadValue(e, *op);
        // The tag string (the record's compact JSON) is written when someone asks for it: filling a long list
        // then costs no JSON writing.
        ListEntry entry;
        entry.text = QString::fromStdString(op->name);
        entry.detail = OperatorDetail(*op);
        entry.makeTagString = [op = std::shared_ptr<const TKKMOperator>(std::move(op))] {
            return QString::fromStdString(zj::ToJSON(*op, {false, true}));
        };
        entries.push_back(std::move(entry));
    }
    return entries;
}

void OperatorPage::fillOperatorList(const rapidjson::Value& data)
{
    OperatorEntries entries = makeOperatorEntries(data);
    fillOperatorList(entries);
}

void OperatorPage::fillOperatorList(OperatorEntries& entries)
{
    // The current search stays applied.
    m_entries->setEntries(std::move(entries));
    entries.clear();
    lbxOperatorListPainting();
    setSubPage(m_entries->entryCount() > 0 ? tiOperatorList : tiOperatorsEmpty);
}

void OperatorPage::sbOperatorListChangeTracking()
{
    SearchList(m_ui->lbxOperatorList, m_ui->sbOperatorList->text());
    lbxOperatorListPainting();
}

void OperatorPage::lbxOperatorListPainting()
{
    m_ui->NotFoundLayout->setVisible(m_entries->rowCount() == 0);
}

void OperatorPage::edSearchCashBoxForOperatorChangeTracking()
{
    BindingCheckList::Filter(m_ui->lbxCheckCashBoxForOperator, m_ui->edSearchCashBoxForOperator->text());
}

QString OperatorPage::selectedTagString() const
{
    return m_ui->lbxOperatorList->currentIndex().data(TagStringRole).toString();
}

void OperatorPage::lbxOperatorListItemClick(const QModelIndex& index)
{
    TKKMOperator op;
    if (!ParseOperator(index.data(TagStringRole).toString(), op))
        return;
    m_ui->lbOperatorCode->setText(QString::number(op.id));
    m_ui->lbOperatorTabHeader->setText(QString::fromStdString(op.name));
    m_ui->btnOperatorInfo->setText(QString::fromStdString(op.name));
    setSubPage(tiOperatorInfo);
    m_ui->lbOperatorRole->setText(operatorRoleName(op.role));
}

void OperatorPage::btnOperatorSettingsClick()
{
    auto edited = std::make_unique<TKKMOperator>();
    if (!ParseOperator(selectedTagString(), *edited))
        return;
    m_edited = std::move(edited);
    const TKKMOperator& op = *m_edited;
    m_ui->edOperatorName->setText(QString::fromStdString(op.name));
    const int role = static_cast<int>(op.role);
    m_ui->cbOperatorRole->setCurrentIndex(role >= 0 && role < m_ui->cbOperatorRole->count() ? role : -1);
    m_ui->edOperatorCode->setText(QString::number(op.id));
    // Another operator's PIN never shows in clear because the previous one was revealed.
    maskPin();
    m_ui->edOperatorPinCode->setText(QString::fromStdString(op.access_pin));

    ServiceRequest req;
    req.command = "GetKKMList";
    // The entries are made (and checked) on the worker; the UI thread only adds them.
    runServiceCommand<BindingCheckList::Entries>(
        window(), this, std::move(req), RoadVariant::MainWindow,
        [bound = op.bindings](const rapidjson::Value& data) {
            if (!data.IsNull() && !data.IsArray())
                throw std::runtime_error("response_data is not an array");
            return BindingCheckList::MakeEntries(data, bound);
        },
        [this](BindingCheckList::Entries& entries) {
            QListView* checks = m_ui->lbxCheckCashBoxForOperator;
            BindingCheckList::Fill(checks, entries);
            edSearchCashBoxForOperatorChangeTracking();
            m_settingsHeight = checks->height() + SettingsHeightBesidesList;
            setSubPage(tiOperatorSettings);
        });
}

void OperatorPage::lbxCheckCashBoxForOperatorItemClick(const QModelIndex& index)
{
    BindingCheckList::Toggle(m_ui->lbxCheckCashBoxForOperator, index);
    lbxCheckCashBoxForOperatorChangeCheck();
}

void OperatorPage::lbxCheckCashBoxForOperatorChangeCheck()
{
    BindingCheckList::KeepCheckedOnTop(m_ui->lbxCheckCashBoxForOperator);
}

void OperatorPage::btnSaveOperatorClick()
{
    // What the page edits comes from the page; what it does not show (e-mail, owner, custom data) is carried
    // over from the opened operator unchanged, so that a save never wipes it at the service.
    TKKMOperator op;
    if (m_edited) {
        op.email = m_edited->email;
        op.owner_id = m_edited->owner_id;
        op.custom_data = m_edited->custom_data;
    }
    bool ok = false;
    const uint32_t id = m_ui->edOperatorCode->text().toUInt(&ok);
    op.id = ok ? id : 0;
    op.name = m_ui->edOperatorName->text().toStdString();
    op.access_pin = m_ui->edOperatorPinCode->text().toStdString();
    const int role = m_ui->cbOperatorRole->currentIndex();
    // A role the combo cannot show (outside 0..3) stays as it was, unless the user picks one.
    op.role = role >= 0 ? static_cast<TKKMOperatorRole>(role)
                        : (m_edited ? m_edited->role : TKKMOperatorRole::lrUnknown);
    op.bindings = BindingCheckList::CheckedIds(m_ui->lbxCheckCashBoxForOperator);

    ServiceRequest req;
    req.command = "SaveOperator";
    req.body = zj::ToJSON(op);
    runServiceCommand(window(), this, std::move(req), RoadVariant::MainWindow, [this](const rapidjson::Value& data) {
        TKKMOperator saved;
        zj::ReadValue(data, saved);
        QPointer<OperatorPage> self(this);
        showDialog(window(), SavedTitle, SavedText, {}, DialogKind::Ok, [self](int) {
            if (self)
                self->refreshOperatorList();
        });
    });
}

void OperatorPage::btnDeleteOperatorClick()
{
    const QString tag = selectedTagString();
    if (tag.isEmpty())
        return;
    QPointer<OperatorPage> self(this);
    showDialog(window(), DeleteTitle, DeleteText, {}, DialogKind::Delete, [self, tag](int button) {
        if (!self || button != 1)
            return;
        const QByteArray text = tag.toUtf8();
        rapidjson::Document d;
        zj::ParseDocument(d, std::string_view(text.constData(), static_cast<size_t>(text.size())));
        if (d.HasParseError() || !d.IsObject()) {
            showDialog(self->window(), ErrorTitle, UnreadableAnswerText, {}, DialogKind::Ok);
            return;
        }
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        d.Accept(w);
        ServiceRequest req;
        req.command = "DeleteOperator";
        req.body.assign(buf.GetString(), buf.GetSize());
        QWidget* form = self->window();
        QPointer<QWidget> formGuard(form);
        runServiceRequest(form, self, std::move(req), [self, formGuard](const HttpResponse& r) {
            RemoveWaitOverlayAtOnce(formGuard.data());
            classifyResponse(formGuard.data(), r, RoadVariant::MainWindow, [self](const rapidjson::Value&) {
                if (self)
                    self->refreshOperatorList();
            });
        });
    });
}

void OperatorPage::actAddNewOperatorExecute()
{
    auto* f = new AddOperatorDialog(window());
    f->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<OperatorPage> self(this);
    connect(f, &QDialog::accepted, this, [self] {
        if (self)
            self->refreshOperatorList();
    });
    f->open();
}

void OperatorPage::Button6Click() { showHelpDialog(window(), RoleHelpTitle, RoleHelpText); }
void OperatorPage::Button8Click() { showHelpDialog(window(), CodeHelpTitle, CodeHelpText); }
void OperatorPage::Button9Click() { showHelpDialog(window(), PinHelpTitle, PinHelpText); }
