/*
 * Runs the main window: two navigation lists and a stack of pages. buildNavBar() fills the lists
 * from an embedded table, filtered by connection and role, and runs again when the connection page
 * reports success. A click goes to openNavItem(), which has the page made if needed, lets it
 * refresh and then shows it. Page values double as stack indexes, so makePage() swaps an empty
 * holder for the real page at the same index. Meanwhile prepareNextPage() makes the listed pages
 * in advance, one short step per timer shot.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AboutPage.h"
#include "CashBoxPage.h"
#include "ConnectionPage.h"
#include "LangPage.h"
#include "MoneyPlacementPage.h"
#include "OperatorPage.h"
#include "TicketPage.h"
#include "ReportsPage.h"
#include "OperationGuard.h"

#include "Dialogs.h"
#include "Settings.h"
#include "Session.h"
#include "FormSetup.h"
#include "WaitOverlay.h"
#include "JsonMapping.h"
#include "FormTranslation.h"
#include "InterfaceLanguage.h"
#include "TranslatableText.h"

#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <rapidjson/document.h>

#include <algorithm>
#include <optional>

namespace {

// Between two steps of making the pages ahead of use: room for a paint and the user's input.
constexpr int PreparationGapMs = 15;

// The "Name" texts of the embedded navigation item table, for lupdate; shown through translate("MainWindow").
[[maybe_unused]] const char* const NavItemNames[] = {
    QT_TRANSLATE_NOOP("MainWindow", "Подключение"),        QT_TRANSLATE_NOOP("MainWindow", "Кассы"),
    QT_TRANSLATE_NOOP("MainWindow", "Операторы ККМ"),      QT_TRANSLATE_NOOP("MainWindow", "Отчеты по кассе"),
    QT_TRANSLATE_NOOP("MainWindow", "Внесение / Изъятие"), QT_TRANSLATE_NOOP("MainWindow", "Пробить чек"),
    QT_TRANSLATE_NOOP("MainWindow", "Не авторизован"),     QT_TRANSLATE_NOOP("MainWindow", "О приложении"),
    QT_TRANSLATE_NOOP("MainWindow", "Инструкция"),         QT_TRANSLATE_NOOP("MainWindow", "Язык интерфейса"),
};
// Kept as source text and translated by text() at the moment of use, so retranslate() gets the
// wording of the new language from the same constant.
const TranslatableText NotAuthorizedText{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Оператор не авторизован")};
const TranslatableText NotConnectedText{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Отсутствует подключение")};

QPixmap pathIcon(const QString& path, bool filled, const QColor& color, qreal dpr)
{
    // The three-argument arg() fills all places in one pass, so a "%" sequence inside the path
    // data is not taken for a placeholder. The replace() then slips the opacity attribute in front
    // of fill-rule, for the filled look only.
    const QString svg =
        QString("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 22 22'><path d='%1' fill='%2' "
                "fill-rule='evenodd' stroke='%3' stroke-width='1.6' stroke-linecap='round' "
                "stroke-linejoin='round'/></svg>")
            .arg(path.toHtmlEscaped(), filled ? color.name() : QStringLiteral("none"), color.name())
            .replace("fill-rule", filled ? "fill-opacity='0.35' fill-rule" : "fill-rule");
    QSvgRenderer r(svg.toUtf8());
    // With a ratio of 2 this is 44 by 44 pixels; the drawing below still uses the 22 by 22 logical
    // square.
    QPixmap pm(QSize(22, 22) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    r.render(&p, QRectF(0, 0, 22, 22));
    return pm;
}

// The look of one navigation item: icon (outline, filled while selected), text and, for the
// operator item, the role line.
class NavBarItem : public QWidget
{
public:
    NavBarItem(NavItem id, const QString& text, const QString& role, const QString& path, const QString& pathFill,
                bool operatorInfo)
        : m_path(path), m_pathFill(pathFill)
    {
        setObjectName(QString("lbiNavBar%1").arg(static_cast<int>(id)));
        setProperty("styleLookup", operatorInfo ? "NavBarOperatorInfoItemstyle" : "NavBarItemStyle");
        setAttribute(Qt::WA_TranslucentBackground);
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(14, 6, 10, 6);
        lay->setSpacing(12);
        m_icon = new QLabel(this);
        m_icon->setObjectName("Path");
        m_icon->setFixedSize(22, 22);
        lay->addWidget(m_icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_text = new QLabel(text, this);
        m_text->setObjectName("Text");
        texts->addWidget(m_text);
        if (operatorInfo) {
            auto* roleLabel = new QLabel(role, this);
            roleLabel->setObjectName("OperatorRole");
            texts->addWidget(roleLabel);
        }
        lay->addLayout(texts, 1);
        // Draws the outline icon at once: m_shown is still -1 here, so the comparison in
        // setSelected() cannot skip the first setPixmap().
        setSelected(false);
    }
    void setTexts(const QString& text, const QString& role)
    {
        m_text->setText(text);
        // Only the operator item has this label; for the others the lookup gives null and the role
        // is dropped.
        if (auto* roleLabel = findChild<QLabel*>("OperatorRole"))
            roleLabel->setText(role);
    }
    void setSelected(bool on)
    {
        // Each look is drawn once: the selection changes often, the icons never.
        QPixmap& pm = on ? m_on : m_off;
        // The filled icon costs nothing until the item is first selected. Both icons keep the
        // pixel ratio the widget had when they were drawn.
        if (pm.isNull())
            pm = pathIcon(on ? m_pathFill : m_path, on, on ? Qt::white : QColor(0xcf, 0xd8, 0xe3), devicePixelRatioF());
        if (m_shown != int(on)) {
            m_shown = int(on);
            m_icon->setPixmap(pm);
        }
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
    QString m_path, m_pathFill;
    QPixmap m_on, m_off;
    // The look on the label: -1 for none yet, 0 for the outline, 1 for the filled icon.
    int m_shown = -1;
};

// The item's "Name" as the table gives it (the Russian source of its caption).
constexpr int NavNameRole = Qt::UserRole + 2;

} // namespace

MainWindow::MainWindow(QWidget* parent) : MainWindow(nullptr, parent) {}

MainWindow::MainWindow(std::unique_ptr<Session> session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MainWindow>())
{
    // The window takes the session over as a QObject child, so Qt deletes it with the window and
    // m_session stays a plain pointer. Without a session from the caller a new one is made, which
    // is the path of the short constructor.
    m_session = session ? session.release() : new Session;
    m_session->setParent(this);
    m_session->attachTo(this);
    // The flags before the children: setting them gives the window its parent again, which styles every child anew.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_ui->setupUi(this);
    setFixedSize(800, 627);
    // The size has to be fixed before this, because rect() supplies the half to subtract. On an
    // available area of 1920 by 1040 at the origin the centres are (959, 519) and (399, 313), so
    // the window goes to (560, 206).
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Only the connection page, shown at start, is made now; every other page when it is first shown
    // (makePage), an empty widget holding its place in the stack until then.
    // Made inside the stack: a widget moved to another parent takes the style book again, every child of it.
    m_connectionPage = new ConnectionPage(m_ui->tcMain);
    m_ui->tcMain->addWidget(m_connectionPage);
    // One holder per remaining page makes every Page value a valid stack index from the start.
    // This relies on tiAbout being the last value, and a page added to the enumeration after it
    // would get no holder.
    for (int i = tiConnection + 1; i <= tiAbout; ++i)
        m_ui->tcMain->addWidget(new QWidget(m_ui->tcMain));

    m_ui->NavBarFooter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_ui->btnNavBarBack, &QPushButton::clicked, this, &MainWindow::goBack);
    // The role and the connection state are new after a successful check, so the whole navigation
    // is built again rather than adjusted.
    connect(m_connectionPage, &ConnectionPage::connectionEstablished, this, &MainWindow::buildNavBar);
    connect(m_ui->tcMain, &QStackedWidget::currentChanged, this, &MainWindow::updateNavHeader);
    connect(m_ui->lbxNavBar, &QListWidget::currentItemChanged, this, &MainWindow::updateNavIcons);
    connect(m_ui->lbxNavBarFooter, &QListWidget::currentItemChanged, this, &MainWindow::updateNavIcons);
    FormTranslation::attach(
        this, [this] { m_ui->retranslateUi(this); }, [this] { retranslate(); });

    // Loading comes before buildNavBar(), which reads showCashierPages() from the settings, and
    // before initPages(), which has the connection page show its stored address.
    m_session->settings().load();
    // The chosen language before anything is shown: the window and its pages are made in it.
    if (!m_session->settings().language().empty())
        InterfaceLanguage::apply(m_session->settings().language());
    m_waitLayout = new WaitOverlay(this);
    buildNavBar();
    initPages();
    applyFormFont(this);
}

MainWindow::~MainWindow() = default; // the wait overlay goes with its parent

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeConfirmed) {
        // The search covers all descendants, so a guard inside any page made so far can hold the
        // window open. A page not made yet has none to find.
        const QList<OperationGuard*> guards = findChildren<OperationGuard*>();
        if (std::any_of(guards.begin(), guards.end(), [](const OperationGuard* g) { return g->resultOpen(); })) {
            event->ignore();
            QPointer<MainWindow> self(this);
            // The close is refused first and asked about afterwards. Answering with button 1 sets
            // m_closeConfirmed and calls close(), which comes back into this handler and now
            // passes the check; any other button leaves the window open. The QPointer covers an
            // answer that arrives when the window is already gone.
            showDialog(this, UnknownResultTitle, CloseWithOpenResultText, {}, DialogKind::Close, [self](int button) {
                if (!self || button != 1)
                    return;
                self->m_closeConfirmed = true;
                self->close();
            });
            return;
        }
    }
    QWidget::closeEvent(event);
}

void MainWindow::retranslate()
{
    // The navigation's captions in place: rebuilding would lose the item the user is on.
    for (QListWidget* list : {m_ui->lbxNavBar, m_ui->lbxNavBarFooter})
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            auto* w = dynamic_cast<NavBarItem*>(list->itemWidget(item));
            if (!w)
                continue;
            // The lookup key is the source name kept in the item, not the caption on show, which
            // is already a translation and would not be found. The operator item then replaces the
            // result with the operator's name or the "not authorized" text.
            QString text = tr(item->data(NavNameRole).toString().toUtf8().constData()), role;
            if (static_cast<NavItem>(item->data(Qt::UserRole).toInt()) == NavItem::OperatorInfo) {
                const bool connected = m_session->isConnected();
                text =
                    connected ? QString::fromStdString(m_session->connectedOperator().name) : NotAuthorizedText.text();
                role = connected ? operatorRoleName(m_session->connectedOperator().role) : NotConnectedText.text();
            }
            item->setData(Qt::AccessibleTextRole, text);
            w->setTexts(text, role);
        }
}

void MainWindow::initPages()
{
    m_ui->NavBarHeader->hide();
    m_ui->tcMain->setCurrentIndex(tiConnection);
    m_connectionPage->loadFromSettings();
}

// Gives the page for p, making it on the first call and returning the same widget on later ones,
// so callers may ask as often as they like. The member pointer for a page stays null until this
// has run for it, which is why other methods test those pointers.
QWidget* MainWindow::makePage(Page p)
{
    if (m_made[p])
        return m_ui->tcMain->widget(p);
    // Made inside the page stack: a page made elsewhere and moved in takes the style book again, widget by widget.
    QWidget* page = nullptr;
    switch (p) {
    case tiConnection: page = m_connectionPage; break;
    case tiCashBox: page = m_cashBoxPage = new CashBoxPage(m_ui->tcMain); break;
    case tiOperators: page = m_operatorPage = new OperatorPage(m_ui->tcMain); break;
    case tiReports: page = m_reportsPage = new ReportsPage(m_ui->tcMain); break;
    case tiMoneyPlacement: page = m_moneyPlacementPage = new MoneyPlacementPage(m_ui->tcMain); break;
    case tiTicket: page = m_ticketPage = new TicketPage(m_ui->tcMain); break;
    case tiLang: page = new LangPage(m_ui->tcMain); break;
    case tiAbout: page = m_aboutPage = new AboutPage(m_ui->tcMain); break;
    }
    m_made[p] = true;
    // The connection page has sat at its index since the constructor and has no holder. Going on
    // would take the page itself for the holder and delete it.
    if (page == m_connectionPage)
        return page;
    applyFormFont(page);
    // The holder is fetched before the insertion, since afterwards widget(p) is the new page. For
    // p = 3 the page enters at 3 and pushes the holder to 4; removing the holder brings the later
    // pages back to their own indexes. removeWidget() does not delete, so the holder is deleted by
    // hand.
    QWidget* holder = m_ui->tcMain->widget(p);
    m_ui->tcMain->insertWidget(p, page);
    m_ui->tcMain->removeWidget(holder);
    delete holder;
    if (p == tiCashBox) {
        // Connected before reapplyView(), so that a headerVisibleChanged sent during that call
        // already reaches updateNavHeader(). The address is handed over as a function: each call
        // reads what the connection fields show at that time, not what they showed when this page
        // was made.
        connect(m_cashBoxPage, &CashBoxPage::headerVisibleChanged, this, &MainWindow::updateNavHeader);
        m_cashBoxPage->setTypedServiceAddress([this] { return m_connectionPage->typedServiceAddress(); });
        m_cashBoxPage->reapplyView();
    }
    if (p == tiOperators) {
        connect(m_operatorPage, &OperatorPage::headerVisibleChanged, this, &MainWindow::updateNavHeader);
        m_operatorPage->reapplyView();
    }
    if (p == tiTicket) {
        connect(m_ticketPage, &TicketPage::closeShiftRequested, this, &MainWindow::openShiftClosing);
        // The ticket page may be made long after the navigation was built, so it is told here
        // whether a reports item exists. buildNavBar() tells it again when the lists change later.
        m_ticketPage->setShiftClosingOffered(navItem(NavItem::Reports) != nullptr);
    }
    return page;
}

// Changing the current widget also fires currentChanged, through which updateNavHeader() decides
// about the back button for the new page.
void MainWindow::showPage(Page p) { m_ui->tcMain->setCurrentWidget(makePage(p)); }

CashBoxPage* MainWindow::cashBoxPage()
{
    makePage(tiCashBox);
    return m_cashBoxPage;
}

OperatorPage* MainWindow::operatorPage()
{
    makePage(tiOperators);
    return m_operatorPage;
}

void MainWindow::addNavItem(NavItem id, const QString& name, int type, bool selectable, const QString& path,
                            const QString& pathFill)
{
    const bool operatorInfo = id == NavItem::OperatorInfo;
    QString text = tr(name.toUtf8().constData()), role;
    if (operatorInfo) {
        const TKKMOperator& op = m_session->connectedOperator();
        const bool connected = m_session->isConnected();
        text = connected ? QString::fromStdString(op.name) : NotAuthorizedText.text();
        role = connected ? operatorRoleName(op.role) : NotConnectedText.text();
    }
    // Type 0 goes to the main list and any other value to the footer. The same number is stored as
    // text in the item, where openNavItem() reads it to find the opposite list.
    QListWidget* list = type == 0 ? m_ui->lbxNavBar : m_ui->lbxNavBarFooter;
    auto* item = new QListWidgetItem;
    item->setData(NavNameRole, name);
    item->setData(Qt::UserRole, static_cast<int>(id));      // tag
    item->setData(Qt::UserRole + 1, QString::number(type)); // detail text
    item->setData(Qt::AccessibleTextRole, text);
    item->setFlags(selectable ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    item->setSizeHint(QSize(0, operatorInfo ? 52 : 44));
    // The language item stands above "О приложении", where a user who does not read the current language finds it.
    int row = list->count();
    // With "О приложении" at row 3 the language item takes row 3 and pushes it to 4. If the table
    // names the language first, nothing is found yet and both are appended in turn, which gives
    // the same order.
    if (QListWidgetItem* about = navItem(NavItem::About);
        id == NavItem::Language && about && about->listWidget() == list)
        row = list->row(about);
    list->insertItem(row, item);
    auto* w = new NavBarItem(id, text, role, path, pathFill, operatorInfo);
    applyFormFont(w);
    // The item must already be in the list, because the widget is attached to the item's position
    // there.
    list->setItemWidget(item, w);
}

// Rebuilds both lists from nothing, so earlier item pointers are invalid afterwards. If the table
// cannot be opened or is not a JSON array, the lists stay empty and nothing below the early return
// runs, including the start of the page preparation.
void MainWindow::buildNavBar()
{
    m_ui->lbxNavBar->clear();
    m_ui->lbxNavBarFooter->clear();
    try {
        QFile f(":/navigation_items.json");
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = f.readAll();
        rapidjson::Document d;
        zj::parseDocument(d, std::string_view(text.constData(), static_cast<size_t>(text.size())));
        if (d.HasParseError() || !d.IsArray())
            return;
        const bool connected = m_session->isConnected();
        const TKKMOperatorRole role = m_session->connectedOperator().role;
        const bool showCashierPages = m_session->settings().showCashierPages();
        int footerItems = 0;
        for (const auto& it : d.GetArray()) {
            // A field that is absent or of another type reads as an empty string here and as 0 in
            // num(). An entry without "Type" therefore lands in the main list, and one without a
            // boolean "Selectable" cannot be selected.
            auto str = [&](const char* k) {
                const zj::Value* v = zj::findMember(it, k);
                return v && v->IsString() ? QString::fromUtf8(v->GetString(), v->GetStringLength()) : QString();
            };
            auto num = [&](const char* k) {
                const zj::Value* v = zj::findMember(it, k);
                return v && v->IsInt() ? v->GetInt() : 0;
            };
            const auto id = static_cast<NavItem>(num("ID"));
            if (!connected && !offeredWhenNotConnected(id))
                continue;
            // Both cashier roles lose the cash box and operator items, and the plain cashier loses
            // the reports as well. A senior cashier thus keeps the reports and may close a shift
            // from the ticket page.
            if ((id == NavItem::CashBoxes || id == NavItem::Operators) &&
                (role == TKKMOperatorRole::lrSeniorCashier || role == TKKMOperatorRole::lrCashier))
                continue;
            if (id == NavItem::Reports && role == TKKMOperatorRole::lrCashier)
                continue;
            if (isNavItemHidden(id, showCashierPages))
                continue;
            const zj::Value* sel = zj::findMember(it, "Selectable");
            const int type = num("Type");
            // The comparison adds 1 for a footer entry and 0 otherwise. Three footer entries give
            // a height of 144, and none still leaves room for one, 48.
            footerItems += type != 0;
            addNavItem(id, str("Name"), type, sel && sel->IsBool() && sel->GetBool(), str("Path"), str("PathFill"));
        }
        m_ui->lbxNavBarFooter->setFixedHeight(48 * std::max(1, footerItems));
        // m_preparing allows one chain of timer shots at a time. A rebuild during a running chain
        // needs no second one, because every step reads the lists afresh and picks up the new
        // items.
        if (connected && !m_preparing) {
            m_preparing = true;
            QTimer::singleShot(PreparationGapMs, this, &MainWindow::prepareNextPage);
        }
        if (m_ticketPage)
            m_ticketPage->setShiftClosingOffered(navItem(NavItem::Reports) != nullptr);
        // This only marks the first item. Pages are opened on itemClicked, which a row set by code
        // does not emit, so the page on show stays.
        if (m_ui->lbxNavBar->count() > 0)
            m_ui->lbxNavBar->setCurrentRow(0);
        // The lists outlive their items, so the connections are made on the first successful build
        // only. Repeating them after each connection check would run openNavItem() several times
        // for one click.
        if (!m_clickHandlersSet) {
            connect(m_ui->lbxNavBar, &QListWidget::itemClicked, this, &MainWindow::openNavItem);
            connect(m_ui->lbxNavBarFooter, &QListWidget::itemClicked, this, &MainWindow::openNavItem);
            clickOnKeys(m_ui->lbxNavBar);
            clickOnKeys(m_ui->lbxNavBarFooter);
            m_clickHandlersSet = true;
        }
    } catch (...) {
        // Building stops where it failed; the lists keep what they got.
    }
    updateNavIcons();
}

void MainWindow::updateNavIcons()
{
    for (QListWidget* list : {m_ui->lbxNavBar, m_ui->lbxNavBarFooter})
        for (int i = 0; i < list->count(); ++i)
            if (auto* w = dynamic_cast<NavBarItem*>(list->itemWidget(list->item(i))))
                w->setSelected(list->item(i)->isSelected());
}

void MainWindow::openNavItem(QListWidgetItem* item)
{
    if (!item)
        return;
    // At most one of the two lists shows a selection.
    QListWidget* other = item->data(Qt::UserRole + 1).toString() != "0" ? m_ui->lbxNavBar : m_ui->lbxNavBarFooter;
    // clearSelection() takes away the highlight but leaves the current item. That is dropped too,
    // so that choosing the same item later counts as a change and emits currentItemChanged.
    other->clearSelection();
    other->setCurrentItem(nullptr);
    updateNavIcons();
    switch (static_cast<NavItem>(item->data(Qt::UserRole).toInt())) {
    case NavItem::Connection: showPage(tiConnection); break;
    case NavItem::CashBoxes:
        // The refresh is requested before the page comes to the front, as enter() is on the pages
        // below. cashBoxPage() makes the page if this is the first visit, so the pointer is valid
        // here.
        cashBoxPage()->refreshKkmList();
        showPage(tiCashBox);
        break;
    case NavItem::Operators:
        operatorPage()->refreshOperatorList();
        showPage(tiOperators);
        break;
    case NavItem::Reports:
        makePage(tiReports);
        m_reportsPage->enter();
        showPage(tiReports);
        break;
    case NavItem::MoneyPlacement:
        makePage(tiMoneyPlacement);
        m_moneyPlacementPage->enter();
        showPage(tiMoneyPlacement);
        break;
    case NavItem::Ticket:
        // Choosing the item again while the ticket is shown keeps the draft.
        if (m_ticketPage && m_ui->tcMain->currentWidget() == m_ticketPage)
            break;
        makePage(tiTicket);
        m_ticketPage->enter();
        showPage(tiTicket);
        break;
    case NavItem::About:
        makePage(tiAbout);
        m_aboutPage->showVersions();
        showPage(tiAbout);
        break;
    case NavItem::Language: showPage(tiLang); break;
    case NavItem::OperatorInfo:
    case NavItem::Manual: break;
    }
}

// Null means that the item is not offered at present, for instance because of the operator's role.
// The pointer holds only until the next buildNavBar().
QListWidgetItem* MainWindow::navItem(NavItem id) const
{
    for (QListWidget* list : {m_ui->lbxNavBar, m_ui->lbxNavBarFooter})
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == static_cast<int>(id))
                return list->item(i);
    return nullptr;
}

// Reached from the ticket page's closeShiftRequested. Without a reports item in the navigation the
// request is ignored, so the role filter in buildNavBar() governs this route as well.
void MainWindow::openShiftClosing(uint32_t ofdId)
{
    QListWidgetItem* item = navItem(NavItem::Reports);
    if (!item)
        return;
    // As a click on "Отчеты по кассе" would show it, with the cash box and the Z report chosen.
    m_ui->lbxNavBarFooter->clearSelection();
    // Setting the current item emits no itemClicked, so openNavItem() does not run and the page is
    // opened by hand below. That leaves enterForShiftClosing() to take the place of enter().
    item->listWidget()->setCurrentItem(item);
    updateNavIcons();
    makePage(tiReports);
    m_reportsPage->enterForShiftClosing(ofdId);
    showPage(tiReports);
}

void MainWindow::updateNavHeader()
{
    // The back button is offered only where it leads somewhere: on a page whose detail view is open.
    const int page = m_ui->tcMain->currentIndex();
    // The page must be the one in front as well as want the button: a cash box page left on its
    // details does not bring the button up over the reports.
    m_ui->NavBarHeader->setVisible((page == tiCashBox && m_cashBoxPage && m_cashBoxPage->wantsNavHeader()) ||
                                   (page == tiOperators && m_operatorPage && m_operatorPage->wantsNavHeader()));
}

void MainWindow::goBack()
{
    if (m_ui->tcMain->currentIndex() == tiCashBox && m_cashBoxPage)
        m_cashBoxPage->back();
    else if (m_ui->tcMain->currentIndex() == tiOperators && m_operatorPage)
        m_operatorPage->back();
}

// Does one step and schedules the next. With cash boxes and ticket listed, the calls make the cash
// box page, polish it, make the ticket page and polish it; the fifth finds nothing left. A page
// the user has opened meanwhile counts as made and is only polished.
void MainWindow::prepareNextPage()
{
    auto pageOf = [](NavItem id) -> std::optional<Page> {
        switch (id) {
        case NavItem::CashBoxes: return tiCashBox;
        case NavItem::Operators: return tiOperators;
        case NavItem::Reports: return tiReports;
        case NavItem::MoneyPlacement: return tiMoneyPlacement;
        case NavItem::Ticket: return tiTicket;
        case NavItem::Language: return tiLang;
        case NavItem::About: return tiAbout;
        // The connection page exists already, and the operator and manual items open no page, so
        // there is nothing to prepare for them.
        default: return std::nullopt;
        }
    };
    // In the navigation's order, the order they are likely to be opened in. Making a page and styling it are two
    // steps: each of them alone stays near one frame, and a click between them is served at once.
    for (QListWidget* list : {m_ui->lbxNavBar, m_ui->lbxNavBarFooter})
        for (int i = 0; i < list->count(); ++i) {
            const std::optional<Page> p = pageOf(static_cast<NavItem>(list->item(i)->data(Qt::UserRole).toInt()));
            if (!p || m_polished[*p])
                continue;
            if (m_made[*p]) {
                m_ui->tcMain->widget(*p)->ensurePolished();
                m_polished[*p] = true;
            } else {
                makePage(*p);
            }
            QTimer::singleShot(PreparationGapMs, this, &MainWindow::prepareNextPage);
            return;
        }
    // The chain has ended. A later buildNavBar() may start another, which finds work if the new
    // role offers pages that were not listed before.
    m_preparing = false;
}
