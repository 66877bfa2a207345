#include "OperatorPage.h"
#include "ui_OperatorPage.h"

#include "AddOperatorDialog.h"
#include "BindingCheckList.h"
#include "CommandRoad.h"
#include "Session.h"
#include "Dialogs.h"
#include "EntryPageViews.h"
#include "FormSetup.h"
#include "OperatorEditor.h"
#include "TwoLineItemDelegate.h"
#include "WaitOverlay.h"
#include "OperatorRecords.h"
#include "JsonMapping.h"
#include "TranslatableText.h"
#include "FormTranslation.h"

#include <QCoreApplication>

#include <QAction>
#include <QToolButton>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>

namespace {

const TranslatableText PageTitle{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Операторы ККМ")};
const TranslatableText AddText{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Добавить")};
const TranslatableText SavedTitle{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Сохранено")};
const TranslatableText SavedText{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Настройки успешно сохранены")};
const TranslatableText DeleteTitle{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Удалить оператора ККМ")};
const TranslatableText DeleteText{
    "OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Вы действительно хотите удалить данного оператора ККМ?")};
const TranslatableText RoleHelpTitle{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Роль оператора")};
const TranslatableText RoleHelpText{
    "OperatorPage",
    QT_TRANSLATE_NOOP("OperatorPage",
                      "Кассир может работать  с чеками, внесением и изъятием средств. Старший кассир дополнительно "
                      "формирует отчеты. У Администратора имеется полный доступ")};
const TranslatableText CodeHelpTitle{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Код оператора")};
const TranslatableText CodeHelpText{
    "OperatorPage",
    QT_TRANSLATE_NOOP("OperatorPage", "Введите уникальный код, который используется для идентификации оператора")};
const TranslatableText PinHelpTitle{"OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "ПИН-код")};
// The add-operator window's wording: the PIN's own help, not the code's.
const TranslatableText PinHelpText{
    "OperatorPage", QT_TRANSLATE_NOOP("OperatorPage", "Введите ПИН-код для подтверждения выполнения текущей операции")};
// Height of everything on the settings sub-page apart from the cash-box list.
constexpr int SettingsHeightBesidesList = 389;

const char* EmptyIconSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><circle cx='32' cy='22' r='11' fill='#e3ebf8' "
    "stroke='#2f6fd6' stroke-width='2.5'/><path d='M12 54c2-11 10-17 20-17s18 6 20 17z' fill='#e3ebf8' "
    "stroke='#2f6fd6' stroke-width='2.5' stroke-linejoin='round'/></svg>";

QString operatorDetail(const TKKMOperator& op)
{
    return formatText(QCoreApplication::translate("OperatorPage", "Код:%d·%s"),
                      {QString::number(op.id), operatorRoleName(op.role)});
}

// The record an entry keeps; false when its tag string is not one (the entries are ours, so only by a fault).
bool parseOperator(const QString& json, TKKMOperator& op)
{
    return !json.isEmpty() && zj::fromJson(json.toStdString(), op);
}

// The delete answer takes the overlay away at once: the fade that hiding has just started is run to its end.
void removeWaitOverlayAtOnce(QWidget* form)
{
    if (auto* wait = form ? form->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly) : nullptr)
        wait->finishDismissing();
}

} // namespace

OperatorPage::OperatorPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::OperatorPage>())
{
    m_ui->setupUi(this);
    EntryPageViews::setEmptyPicture(m_ui->lbEmptyIcon, EmptyIconSvg);
    m_views = new EntryPageViews({m_ui->tsOperators, m_ui->sbOperators, m_ui->layOperatorTabHeader,
                                  m_ui->lbOperatorTabHeader, m_ui->cbOperatorAddPageHeader, m_ui->btnOperatorSettings,
                                  m_ui->BreadcrumbOperator, m_ui->btnOperatorList, m_ui->btnOperatorInfo,
                                  m_ui->OperatorSettingsLayout},
                                 PageTitle, this);
    connect(m_views, &EntryPageViews::navHeaderWanted, this, &OperatorPage::headerVisibleChanged);
    connect(m_views, &EntryPageViews::viewChanged, this, &OperatorPage::fitSubPage);
    // Leaving a sub-page hides the PIN again.
    connect(m_ui->tsOperators, &QStackedWidget::currentChanged, m_ui->OperatorSettings, &OperatorEditor::maskPin);

    // One action behind both "Добавить" buttons.
    auto* add = new QAction(AddText, this);
    add->setObjectName("actAddNewOperator");
    connect(add, &QAction::triggered, this, &OperatorPage::addOperator);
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
    attachClearButton(m_ui->sbOperatorList, "btnOperatorListSearchClear");

    OperatorEditor* editor = m_ui->OperatorSettings;
    editor->setHelpTexts({{RoleHelpTitle, RoleHelpText}, {CodeHelpTitle, CodeHelpText}, {PinHelpTitle, PinHelpText}});
    editor->setCodeReadOnly(true); // it holds the code that saving sends back

    connect(list, &QListView::clicked, this, &OperatorPage::openOperator);
    clickOnKeys(list);
    connect(m_ui->btnOperatorSettings, &QPushButton::clicked, this, &OperatorPage::openSettings);
    connect(m_ui->btnSaveOperator, &QPushButton::clicked, this, &OperatorPage::saveOperator);
    connect(m_ui->btnDeleteOperator, &QPushButton::clicked, this, &OperatorPage::deleteOperator);
    connect(m_ui->sbOperatorList, &QLineEdit::textChanged, this, &OperatorPage::searchOperators);
    m_ui->tiOperatorInfo->findChild<QGridLayout*>("layInfoCard")->setColumnMinimumWidth(0, 190);
    m_ui->tiOperatorInfo->findChild<QGridLayout*>("layInfoCard")->setColumnStretch(1, 1);
    setSubPage(tiOperatorsEmpty);
    FormTranslation::attach(
        this, [this] { m_ui->retranslateUi(this); }, [this] { retranslate(); });
}

OperatorPage::~OperatorPage() = default;

void OperatorPage::retranslate()
{
    m_views->retranslate();
    if (auto* add = findChild<QAction*>("actAddNewOperator"))
        add->setText(AddText);
    TKKMOperator op;
    if (m_views->view() >= EntryPageViews::Details && parseOperator(selectedTagString(), op))
        m_ui->lbOperatorRole->setText(operatorRoleName(op.role));
}

void OperatorPage::hideEvent(QHideEvent* event)
{
    // Leaving the page hides the PIN again.
    m_ui->OperatorSettings->maskPin();
    QWidget::hideEvent(event);
}

void OperatorPage::setSubPage(SubPage p) { m_views->switchTo(static_cast<EntryPageViews::View>(p)); }

void OperatorPage::reapplyView() { m_views->applyChrome(); }

bool OperatorPage::wantsNavHeader() const { return m_views->wantsNavHeader(); }

void OperatorPage::fitSubPage(int p)
{
    // Only the shown sub-page counts for the size, so a short one is not as tall as the tallest.
    QStackedWidget* tabs = m_ui->tsOperators;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == p ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // The list scrolls by itself; the other sub-pages scroll as a whole.
    m_ui->sbOperators->setVerticalScrollBarPolicy(p == tiOperatorList ? Qt::ScrollBarAlwaysOff
                                                                       : Qt::ScrollBarAsNeeded);
    if (p == tiOperatorSettings) {
        // The whole form, with all the cash boxes, scrolls in the page.
        tabs->setFixedHeight(m_settingsHeight);
    } else {
        tabs->setMinimumHeight(0);
        tabs->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

bool OperatorPage::back() { return m_views->back(); }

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
        zj::readValue(e, *op);
        // The tag string (the record's compact JSON) is written when someone asks for it: filling a long list
        // then costs no JSON writing.
        ListEntry entry;
        entry.text = QString::fromStdString(op->name);
        entry.detail = operatorDetail(*op);
        entry.makeTagString = [op = std::shared_ptr<const TKKMOperator>(std::move(op))] {
            return QString::fromStdString(zj::toJson(*op, {false, true}));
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
    showNotFound();
    setSubPage(m_entries->entryCount() > 0 ? tiOperatorList : tiOperatorsEmpty);
}

void OperatorPage::searchOperators()
{
    searchList(m_ui->lbxOperatorList, m_ui->sbOperatorList->text());
    showNotFound();
}

void OperatorPage::showNotFound() { m_ui->NotFoundLayout->setVisible(m_entries->rowCount() == 0); }

QString OperatorPage::selectedTagString() const
{
    return m_ui->lbxOperatorList->currentIndex().data(TagStringRole).toString();
}

void OperatorPage::openOperator(const QModelIndex& index)
{
    TKKMOperator op;
    if (!parseOperator(index.data(TagStringRole).toString(), op))
        return;
    m_ui->lbOperatorCode->setText(QString::number(op.id));
    m_ui->lbOperatorTabHeader->setText(QString::fromStdString(op.name));
    m_ui->btnOperatorInfo->setText(QString::fromStdString(op.name));
    setSubPage(tiOperatorInfo);
    m_ui->lbOperatorRole->setText(operatorRoleName(op.role));
}

void OperatorPage::openSettings()
{
    auto edited = std::make_unique<TKKMOperator>();
    if (!parseOperator(selectedTagString(), *edited))
        return;
    m_edited = std::move(edited);
    const TKKMOperator& op = *m_edited;
    m_ui->OperatorSettings->showOperator(op);

    ServiceRequest req;
    req.command = "GetKKMList";
    // The entries are made (and checked) on the worker; the UI thread only adds them.
    runServiceCommand<BindingCheckList::Entries>(
        window(), this, std::move(req), RoadVariant::MainWindow,
        [bound = op.bindings](const rapidjson::Value& data) {
            if (!data.IsNull() && !data.IsArray())
                throw std::runtime_error("response_data is not an array");
            return BindingCheckList::makeEntries(data, bound);
        },
        [this](BindingCheckList::Entries& entries) {
            m_ui->OperatorSettings->setCashBoxes(entries);
            m_settingsHeight = m_ui->OperatorSettings->cashBoxList()->height() + SettingsHeightBesidesList;
            setSubPage(tiOperatorSettings);
        });
}

void OperatorPage::saveOperator()
{
    // What the page edits comes from the page; what it does not show (e-mail, owner, custom data) is carried
    // over from the opened operator unchanged, so that a save never wipes it at the service. A role the combo
    // cannot show (outside 0..3) stays as it was, unless the user picks one.
    TKKMOperator op;
    if (m_edited) {
        op.role = m_edited->role;
        op.email = m_edited->email;
        op.owner_id = m_edited->owner_id;
        op.custom_data = m_edited->custom_data;
    }
    op.id = m_ui->OperatorSettings->code();
    m_ui->OperatorSettings->applyTo(op);

    ServiceRequest req;
    req.command = "SaveOperator";
    req.body = zj::toJson(op);
    runServiceCommand(window(), this, std::move(req), RoadVariant::MainWindow, [this](const rapidjson::Value& data) {
        TKKMOperator saved;
        zj::readValue(data, saved);
        QPointer<OperatorPage> self(this);
        showDialog(window(), SavedTitle, SavedText, {}, DialogKind::Ok, [self](int) {
            if (self)
                self->refreshOperatorList();
        });
    });
}

void OperatorPage::deleteOperator()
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
        zj::parseDocument(d, std::string_view(text.constData(), static_cast<size_t>(text.size())));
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
            removeWaitOverlayAtOnce(formGuard.data());
            classifyResponse(formGuard.data(), r, RoadVariant::MainWindow, [self](const rapidjson::Value&) {
                if (self)
                    self->refreshOperatorList();
            });
        });
    });
}

void OperatorPage::addOperator()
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
