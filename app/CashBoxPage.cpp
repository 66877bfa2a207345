#include "CashBoxPage.h"
#include "ui_CashBoxPage.h"

#include "AddCashBoxDialog.h"
#include "CashBoxSettingsEditor.h"
#include "SelectOfdDialog.h"
#include "Dialogs.h"
#include "CashBoxChoiceList.h"
#include "CashBoxNotice.h"
#include "EntryListModel.h"
#include "EntryPageViews.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "CashBoxRecords.h"
#include "TranslatableText.h"
#include "FormTranslation.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QToolButton>

#include <stdexcept>

namespace {

const TranslatableText NoData{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Нет данных")};
const QString Tenge = QStringLiteral(" ₸");
const TranslatableText SavedTitle{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Сохранено")};
const TranslatableText SavedText{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Настройки кассы успешно сохранены")};
const TranslatableText DeleteTitle{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Удалить кассу")};
const TranslatableText DeleteText{
    "CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Вы действительно хотите удалить данную кассу из списка касс?")};
const TranslatableText AddNew{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Создать новую кассу")};
const TranslatableText AddButtonText{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Добавить")};
const TranslatableText ShiftClosedText{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Закрыта")};
const TranslatableText ShiftOpenedText{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Открыта")};
const TranslatableText AddExisting{"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Добавить существующую кассу")};
const char* EmptyIconSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><rect x='8' y='24' width='48' height='32' rx='4' "
    "fill='#e3ebf8' stroke='#2f6fd6' stroke-width='2.5'/><rect x='16' y='8' width='32' height='16' rx='2' "
    "fill='#ffffff' stroke='#2f6fd6' stroke-width='2.5'/><path d='M18 34h6M29 34h6M40 34h6M18 42h6M29 42h6M40 42h6' "
    "stroke='#2f6fd6' stroke-width='2.5' stroke-linecap='round'/></svg>";

QString shiftOpenText(DateTime d)
{
    const DateTimeParts p = decodeDateTime(d);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

} // namespace

QString formatDetailsMoney(double v)
{
    const auto c = Currency::fromDouble(v);
    return QString::fromStdString(formatMoney(c.value_or(Currency{})));
}

CashBoxPage::CashBoxPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CashBoxPage>())
{
    m_ui->setupUi(this);
    EntryPageViews::setEmptyPicture(m_ui->lbEmptyIcon, EmptyIconSvg);
    m_views = new EntryPageViews({m_ui->tcCashBox, m_ui->sbCashBox, m_ui->layCashBoxTabHeader, m_ui->lbCashBoxTabHeader,
                                  m_ui->cbCashBoxAddPageHeader, m_ui->btnCashBoxSettings, m_ui->BreadcrumbCashBox,
                                  m_ui->btnCashBoxList, m_ui->btnCashBoxInfo, m_ui->CashBoxSettingsLayout},
                                 {"CashBoxPage", QT_TRANSLATE_NOOP("CashBoxPage", "Кассы")}, this);
    connect(m_views, &EntryPageViews::navHeaderWanted, this, &CashBoxPage::headerVisibleChanged);
    connect(m_views, &EntryPageViews::viewChanged, this, &CashBoxPage::fitView);

    // Both "Добавить" buttons offer the two ways of adding.
    for (QToolButton* b : {m_ui->cbCashBoxAdd, m_ui->cbCashBoxAddPageHeader}) {
        auto* menu = new QMenu(b);
        menu->addAction(AddNew, this, &CashBoxPage::createNewCashBox);
        menu->addAction(AddExisting, this, &CashBoxPage::addExistingCashBox);
        b->setMenu(menu);
        b->setText(AddButtonText);
    }
    m_entries = new EntryListModel(this);
    m_ui->lbxCashBoxList->setModel(m_entries);
    m_ui->lbxCashBoxList->setItemDelegate(new TwoLineItemDelegate(m_ui->lbxCashBoxList));
    m_ui->lbxCashBoxList->setUniformItemSizes(true); // every entry has room for two lines
    m_ui->lbxCashBoxList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    attachClearButton(m_ui->sbCashBoxList, "btnCashBoxListSearchClear");

    // The hidden printer group stands between the options and the VAT group.
    m_ui->CashBoxSettings->insertAfterOptions(m_ui->PrinterGroup);
    blockMouseWheel(m_ui->edPrinterId);
    m_ui->lbCashBoxTabHeader->installEventFilter(this);
    m_ui->sbCashBox->viewport()->installEventFilter(this);
    for (QWidget* view : {m_ui->tiCashBoxInfo, m_ui->tiCashBoxSettings})
        view->installEventFilter(this);

    connect(m_ui->lbxCashBoxList, &QListView::clicked, this, &CashBoxPage::openCashBox);
    clickOnKeys(m_ui->lbxCashBoxList);
    connect(m_ui->sbCashBoxList, &QLineEdit::textChanged, this, &CashBoxPage::searchCashBoxes);
    connect(m_ui->btnCashBoxSettings, &QPushButton::clicked, this, &CashBoxPage::openSettings);
    connect(m_ui->btnSaveCashBoxSettings, &QPushButton::clicked, this, &CashBoxPage::saveCashBoxSettings);
    connect(m_ui->btnDeleteCashBox, &QPushButton::clicked, this, &CashBoxPage::deleteCashBox);
    const std::pair<QAbstractButton*, QLabel*> copies[] = {{m_ui->Button2, m_ui->lbKKMVendorId},
                                                           {m_ui->Button3, m_ui->lbKKMManufactureYear},
                                                           {m_ui->Button4, m_ui->lbFnsKkmId},
                                                           {m_ui->Button5, m_ui->lbKKMId}};
    for (auto [button, label] : copies)
        attachCopyButton(button, label);
    // Long values wrap instead of widening the page past the window.
    for (QLabel* l : m_ui->tiCashBoxInfo->findChildren<QLabel*>())
        l->setWordWrap(true);
    for (QGridLayout* g : {m_ui->layShift, m_ui->layNonNullable, m_ui->layStartShift, m_ui->layKKMData, m_ui->layPos,
                           m_ui->layOrg}) {
        g->setColumnMinimumWidth(0, 190);
        g->setColumnStretch(1, 1);
    }
    // A control reached with Tab from outside the scroll box (the header's buttons) and out of sight is scrolled
    // into view, as the scroll box does itself for Tab within it (a warning line can push the first copy button
    // below the window's edge).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* content = m_ui->sbCashBox->widget();
        if (now && content && content->isAncestorOf(now) && now->visibleRegion().isEmpty())
            m_ui->sbCashBox->ensureWidgetVisible(now);
    });
    setView(tiCashBoxEmpty);
    FormTranslation::attach(
        this, [this] { m_ui->retranslateUi(this); }, [this] { retranslate(); });
}

CashBoxPage::~CashBoxPage() = default;

void CashBoxPage::retranslate()
{
    m_views->retranslate();
    for (QToolButton* b : {m_ui->cbCashBoxAdd, m_ui->cbCashBoxAddPageHeader}) {
        b->setText(AddButtonText);
        const QList<QAction*> actions = b->menu()->actions();
        if (actions.size() == 2)
            actions[0]->setText(AddNew), actions[1]->setText(AddExisting);
    }
    // The details' texts that depend on the shown cash box and the language.
    const std::string json = selectedRecordJson();
    if (m_views->view() >= EntryPageViews::Details && !json.empty()) {
        const TKKMObject k = TKKMObject::fromJson(json);
        if (k.shift_state == TShiftState::ssOpened)
            m_ui->lbKKMShiftState->setText(ShiftOpenedText + "\r" + shiftOpenText(k.shift_open_date));
        showCashBoxWarnings(m_ui->lbKKMShiftWarning, cashBoxWarnings(nowLocal(), k, cashBoxLimitsOf(this)));
    }
}

void CashBoxPage::setView(View v) { m_views->switchTo(static_cast<EntryPageViews::View>(v)); }

bool CashBoxPage::wantsNavHeader() const { return m_views->wantsNavHeader(); }

void CashBoxPage::setTypedServiceAddress(std::function<std::optional<std::string>()> source)
{
    m_typedServiceAddress = std::move(source);
}

bool CashBoxPage::eventFilter(QObject* watched, QEvent* e)
{
    // The title wraps at the label's width, which changes with the buttons beside it.
    if (watched == m_ui->lbCashBoxTabHeader && e->type() == QEvent::Resize)
        m_views->updateHeaderHeight();
    // The view's height follows the visible width (wrapped labels) and what the view shows.
    else if ((watched == m_ui->sbCashBox->viewport() && e->type() == QEvent::Resize) ||
             (watched == m_ui->tcCashBox->currentWidget() && e->type() == QEvent::LayoutRequest))
        fitStackToView();
    return QWidget::eventFilter(watched, e);
}

void CashBoxPage::setTitle(const QString& text)
{
    m_ui->lbCashBoxTabHeader->setText(text);
    m_views->updateHeaderHeight();
}

void CashBoxPage::fitStackToView()
{
    // A stacked widget wants the height of its tallest view (even through height-for-width), so the stack is
    // given the height of the view on show: the short views would otherwise scroll into blank space.
    QStackedWidget* stack = m_ui->tcCashBox;
    if (stack->currentIndex() <= tiCashBoxList) {
        // The list scrolls by itself: these views fill the visible area and no more.
        stack->setMinimumHeight(0);
        stack->setMaximumHeight(m_ui->sbCashBox->viewport()->height());
        return;
    }
    QLayout* l = stack->currentWidget()->layout();
    const int w = stack->width();
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    stack->setFixedHeight(std::max(h, l->totalMinimumSize().height()));
}

void CashBoxPage::reapplyView() { m_views->applyChrome(); }

void CashBoxPage::fitView(int v)
{
    // The list scrolls by itself; the long views scroll as a whole.
    m_ui->sbCashBox->setVerticalScrollBarPolicy(v >= tiCashBoxInfo ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    fitStackToView();
    // Coming back from the settings the title names the cash box again, as the breadcrumb does.
    if (v == tiCashBoxInfo)
        m_ui->lbCashBoxTabHeader->setText(m_ui->btnCashBoxInfo->text());
}

bool CashBoxPage::back() { return m_views->back(); }

void CashBoxPage::refreshKkmList()
{
    ServiceRequest req;
    req.command = "GetKKMList";
    // Records are read and the entries made on the worker; the UI thread only hands them to the list's model.
    // An entry keeps its record and writes the tag string (the record as compact JSON) only when asked, so that
    // a long list spends neither time nor memory on thousands of texts. A cash box near its limits says so after
    // its detail line.
    const CashBoxLimits limits = cashBoxLimitsOf(this);
    runServiceCommand<ListEntries>(
        window(), this, std::move(req), RoadVariant::MainWindow,
        [limits](const rapidjson::Value& data) {
            if (!data.IsArray())
                throw std::runtime_error("response_data is not an array");
            ListEntries entries;
            entries.reserve(data.Size());
            const DateTime now = nowLocal();
            for (const auto& e : data.GetArray()) {
                auto k = std::make_shared<const TKKMObject>(TKKMObject::fromJson(e));
                ListEntry entry;
                entry.text = cashBoxDisplayName(*k);
                entry.detail = cashBoxDetail(*k);
                entry.makeTagString = [k] { return QString::fromStdString(k->asJson(false, false)); };
                if (const auto warnings = cashBoxWarnings(now, *k, limits); !warnings.empty())
                    entry.more = {{WarningRole, cashBoxWarningsText(warnings)},
                                  {WarningPastLimitRole, anyPastLimit(warnings)}};
                entries.push_back(std::move(entry));
            }
            return entries;
        },
        [this](ListEntries& entries) {
            // One reset of the model; the current search stays applied.
            m_entries->setEntries(std::move(entries));
            showNotFound();
            setView(m_entries->entryCount() > 0 ? tiCashBoxList : tiCashBoxEmpty);
        });
}

void CashBoxPage::searchCashBoxes()
{
    searchList(m_ui->lbxCashBoxList, m_ui->sbCashBoxList->text());
    showNotFound();
}

void CashBoxPage::showNotFound()
{
    m_ui->NotFoundLayout->setVisible(m_entries->rowCount() == 0);
}

std::string CashBoxPage::selectedRecordJson() const
{
    return m_ui->lbxCashBoxList->currentIndex().data(TagStringRole).toString().toStdString();
}

void CashBoxPage::openCashBox(const QModelIndex& index)
{
    m_ui->lbKKMShiftNumber->setText(" №: " + NoData);
    FormTranslation::setTranslatedText(m_ui->lbKKMCashSum, NoData);
    FormTranslation::setTranslatedText(m_ui->lbKKMRevenue, NoData);
    FormTranslation::setTranslatedText(m_ui->lbKKMOfdName, NoData);
    const QString tag = index.data(TagStringRole).toString();
    if (tag.isEmpty())
        return;
    const TKKMObject k = TKKMObject::fromJson(tag.toStdString());
    if (k.shift_state == TShiftState::ssClosed)
        FormTranslation::setTranslatedText(m_ui->lbKKMShiftState, ShiftClosedText);
    else if (k.shift_state == TShiftState::ssOpened)
        m_ui->lbKKMShiftState->setText(ShiftOpenedText + "\r" + shiftOpenText(k.shift_open_date));
    showCashBoxWarnings(m_ui->lbKKMShiftWarning, cashBoxWarnings(nowLocal(), k, cashBoxLimitsOf(this)));
    setTitle(cashBoxDisplayName(k));
    m_ui->lbKKMShiftNumber->setText(QString::number(k.fr_shift_number));
    m_ui->lbKKMCashSum->setText(QString::fromStdString(formatMoney(k.cash_sum)) + Tenge);
    m_ui->lbKKMRevenue->setText(QString::fromStdString(formatMoney(k.revenue)) + Tenge);
    QLabel* sums[] = {m_ui->lbNonNullableSums0, m_ui->lbNonNullableSums1, m_ui->lbNonNullableSums2,
                      m_ui->lbNonNullableSums3};
    QLabel* starts[] = {m_ui->lbStartShiftNonNullable0, m_ui->lbStartShiftNonNullable1,
                        m_ui->lbStartShiftNonNullable2, m_ui->lbStartShiftNonNullable3};
    for (int i = 0; i < 4; ++i) {
        sums[i]->setText(formatDetailsMoney(k.non_nullable_sums[i]));
        starts[i]->setText(formatDetailsMoney(k.start_shift_non_nullable_sums[i]));
    }
    if (!k.reg_info.isAssigned()) {
        // Without registration data the cash box cannot be opened: the page stays on the list.
        for (QLabel* l : {m_ui->lbKKMPosTitle, m_ui->lbKKMPosAddress, m_ui->lbKKMOrgTitle, m_ui->lbKKMOrgAddress,
                          m_ui->lbKKMOrgID})
            l->clear();
        FormTranslation::setTranslatedText(m_ui->lbFnsKkmId, NoData);
        return;
    }
    m_ui->lbKKMVendorId->setText(QString::fromStdString(k.vendor_id));
    if (!k.vendor_id.empty())
        m_ui->lbKKMManufactureYear->setText(QString::number(decodeDateTime(k.manufactureDate()).year));

    ServiceRequest req;
    req.command = "GetOFDList";
    req.params = {{"uid", k.ofd_uid}};
    runServiceCommand(window(), this, std::move(req), RoadVariant::MainWindow, [this](const rapidjson::Value& data) {
        // An answer that is no list cannot name the OFD: reported as unreadable, the label stays as it is.
        if (!data.IsArray())
            throw std::runtime_error("the OFD list is not a list");
        if (data.Empty())
            return;
        const zj::Value* name = zj::findMember(data[0], "Name");
        if (name && name->IsString())
            m_ui->lbKKMOfdName->setText(QString::fromUtf8(name->GetString(), name->GetStringLength()));
    });

    m_ui->lbKKMId->setText(QString::number(k.ofd_id));
    m_ui->lbFnsKkmId->setText(QString::fromStdString(k.reg_info.kkm.fns_kkm_id));
    m_ui->lbKKMPosTitle->setText(QString::fromStdString(k.reg_info.pos.title));
    m_ui->lbKKMPosAddress->setText(QString::fromStdString(k.reg_info.pos.address));
    m_ui->lbKKMOrgTitle->setText(QString::fromStdString(k.reg_info.org.title));
    m_ui->lbKKMOrgID->setText(QString::fromStdString(k.reg_info.org.inn));
    m_ui->lbKKMOrgAddress->setText(QString::fromStdString(k.reg_info.org.address));
    m_ui->btnCashBoxInfo->setText(index.data(Qt::DisplayRole).toString());
    setView(tiCashBoxInfo);
}

void CashBoxPage::openSettings()
{
    const std::string json = selectedRecordJson();
    if (json.empty())
        return;
    m_ui->CashBoxSettings->fillFrom(TKKMObject::fromJson(json));
    setView(tiCashBoxSettings);
}

void CashBoxPage::saveCashBoxSettings()
{
    TKKMObject k = TKKMObject::fromJson(selectedRecordJson());
    if (!k.isAssigned())
        return;
    m_ui->CashBoxSettings->applyTo(k);
    // The settings always send the text, an empty memo as an empty string; other members are dropped.
    k.custom_data =
        FreeObject::withString({}, "AdvertisingText", m_ui->CashBoxSettings->advertisingText().toStdString());

    ServiceRequest req;
    req.command = "SaveKKM";
    req.body = TKKMObject::fromJson(k.asJson(false, false)).asJson(true, false);
    runServiceCommand(window(), this, std::move(req), RoadVariant::MainWindow, [this](const rapidjson::Value&) {
        QPointer<CashBoxPage> self(this);
        showDialog(window(), SavedTitle, SavedText, {}, DialogKind::Ok, [self](int) {
            if (self)
                self->refreshKkmList();
        });
    });
}

void CashBoxPage::deleteCashBox()
{
    const std::string json = selectedRecordJson();
    if (json.empty())
        return;
    QPointer<CashBoxPage> self(this);
    showDialog(window(), DeleteTitle, DeleteText, {}, DialogKind::Delete, [self, json](int button) {
        if (!self || button != 1)
            return;
        // The address as the user typed it, taken on the UI thread when the deletion is confirmed.
        std::optional<std::string> base;
        if (self->m_typedServiceAddress)
            base = self->m_typedServiceAddress();
        ServiceRequest req;
        req.command = "DeleteKKM"; // names the command for the road; the address comes from makeUrl
        req.body = TKKMObject::fromJson(json).asJson(true, false);
        req.makeUrl = [base]() -> std::string {
            if (!base)
                throw std::runtime_error("Не удалось сформировать адрес сервера: не выбран протокол подключения");
            return *base + "DeleteKKM";
        };
        runServiceCommand(self->window(), self, std::move(req), RoadVariant::MainWindow,
                          [self](const rapidjson::Value&) {
                              if (self)
                                  self->refreshKkmList();
                          });
    });
}

void CashBoxPage::createNewCashBox()
{
    auto* f = new SelectOfdDialog(window());
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->open();
}

void CashBoxPage::addExistingCashBox()
{
    auto* f = new AddCashBoxDialog(window());
    f->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CashBoxPage> self(this);
    connect(f, &QDialog::accepted, this, [self] {
        if (self)
            self->refreshKkmList();
    });
    f->open();
}
