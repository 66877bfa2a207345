#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AboutPage.h"
#include "CashBoxPage.h"
#include "ConnectionPage.h"
#include "LangPage.h"
#include "OperatorPage.h"
#include "PlaceholderPage.h"

#include "Settings.h"
#include "CurrentOperator.h"
#include "FormSetup.h"
#include "WaitOverlay.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <rapidjson/document.h>

#include <set>

namespace {

// Items never offered by the navigation, whoever is connected.
const std::set<int> HiddenItemIds{4, 5, 6, 7, 9, 10};

QPixmap PathIcon(const QString& path, bool filled, const QColor& color, qreal dpr)
{
    const QString svg =
        QString("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 22 22'><path d='%1' fill='%2' "
                "fill-rule='evenodd' stroke='%3' stroke-width='1.6' stroke-linecap='round' "
                "stroke-linejoin='round'/></svg>")
            .arg(path.toHtmlEscaped(), filled ? color.name() : QStringLiteral("none"), color.name())
            .replace("fill-rule", filled ? "fill-opacity='0.35' fill-rule" : "fill-rule");
    QSvgRenderer r(svg.toUtf8());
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
    NavBarItem(int id, const QString& text, const QString& role, const QString& path, const QString& pathFill,
                bool operatorInfo)
        : m_path(path), m_pathFill(pathFill)
    {
        setObjectName(QString("lbiNavBar%1").arg(id));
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
        setSelected(false);
    }
    void setSelected(bool on)
    {
        m_icon->setPixmap(PathIcon(on ? m_pathFill : m_path, on, on ? Qt::white : QColor(0xcf, 0xd8, 0xe3),
                                   devicePixelRatioF()));
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
    QString m_path, m_pathFill;
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(800, 627);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    m_connectionPage = new ConnectionPage(this);
    m_aboutPage = new AboutPage(this);
    m_cashBoxPage = new CashBoxPage(this);
    m_operatorPage = new OperatorPage(this);
    QWidget* pages[] = {m_connectionPage,
                        m_cashBoxPage,
                        m_operatorPage,
                        new PlaceholderPage("tiReports", "Отчеты по кассе", this),
                        new PlaceholderPage("tiMoneyPlacement", "Внесение/Изъятие", this),
                        new PlaceholderPage("tiTicket", "Пробить чек", this),
                        new LangPage(this),
                        m_aboutPage};
    for (QWidget* p : pages)
        m_ui->tcMain->addWidget(p);

    m_ui->NavBarFooter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_ui->btnNavBarBack, &QPushButton::clicked, this, &MainWindow::btnNavBarBackClick);
    connect(m_connectionPage, &ConnectionPage::connectionEstablished, this, &MainWindow::BuildNavBar);
    connect(m_ui->lbxNavBar, &QListWidget::currentItemChanged, this, &MainWindow::UpdateNavIcons);
    connect(m_ui->lbxNavBarFooter, &QListWidget::currentItemChanged, this, &MainWindow::UpdateNavIcons);
    FormCreate();
}

MainWindow::~MainWindow() = default; // the wait overlay goes with its parent

void MainWindow::FormCreate()
{
    AppSettings->LoadSettings();
    m_waitLayout = new WaitOverlay(this);
    BuildNavBar();
    InitPages();
    ApplyFormFont(this);
}

void MainWindow::InitPages()
{
    m_ui->NavBarHeader->hide();
    m_ui->tcMain->setCurrentIndex(tiConnection);
    m_cashBoxPage->tcCashBoxChange();
    m_operatorPage->tsOperatorsChange();
    m_connectionPage->LoadFromSettings();
}

void MainWindow::AddNavItem(int id, const QString& name, int type, bool selectable, const QString& path,
                         const QString& pathFill)
{
    const bool operatorInfo = id == 7;
    QString text = name, role;
    if (operatorInfo) {
        const bool connected = CurrentOperator.id != 0;
        text = connected ? QString::fromStdString(CurrentOperator.name) : QStringLiteral("Оператор не авторизован");
        role = connected ? GetOperatorRoleName(CurrentOperator.role) : QStringLiteral("Отсутствует подключение");
    }
    QListWidget* list = type == 0 ? m_ui->lbxNavBar : m_ui->lbxNavBarFooter;
    auto* item = new QListWidgetItem(list);
    item->setData(Qt::UserRole, id);                    // tag
    item->setData(Qt::UserRole + 1, QString::number(type)); // detail text
    item->setData(Qt::AccessibleTextRole, text);
    item->setFlags(selectable ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    item->setSizeHint(QSize(0, operatorInfo ? 52 : 44));
    auto* w = new NavBarItem(id, text, role, path, pathFill, operatorInfo);
    ApplyFormFont(w);
    list->setItemWidget(item, w);
}

void MainWindow::BuildNavBar()
{
    m_ui->lbxNavBar->clear();
    m_ui->lbxNavBarFooter->clear();
    try {
        QFile f(":/navigation_items.json");
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = f.readAll();
        rapidjson::Document d;
        d.Parse(text.constData(), static_cast<size_t>(text.size()));
        if (d.HasParseError() || !d.IsArray())
            return;
        const bool connected = CurrentOperator.id != 0;
        const TKKMOperatorRole role = CurrentOperator.role;
        int footerItems = 0;
        for (const auto& it : d.GetArray()) {
            auto str = [&](const char* k) {
                const zj::Value* v = zj::FindMember(it, k);
                return v && v->IsString() ? QString::fromUtf8(v->GetString(), v->GetStringLength()) : QString();
            };
            auto num = [&](const char* k) {
                const zj::Value* v = zj::FindMember(it, k);
                return v && v->IsInt() ? v->GetInt() : 0;
            };
            const int id = num("ID");
            if (!connected && id != 1 && id != 7 && id != 8 && id != 9 && id != 10)
                continue;
            if ((id == 2 || id == 3) &&
                (role == TKKMOperatorRole::lrSeniorCashier || role == TKKMOperatorRole::lrCashier))
                continue;
            if (id == 4 && role == TKKMOperatorRole::lrCashier)
                continue;
            if (HiddenItemIds.count(id))
                continue;
            const zj::Value* sel = zj::FindMember(it, "Selectable");
            const int type = num("Type");
            footerItems += type != 0;
            AddNavItem(id, str("Name"), type, sel && sel->IsBool() && sel->GetBool(), str("Path"), str("PathFill"));
        }
        m_ui->lbxNavBarFooter->setFixedHeight(48 * std::max(1, footerItems));
        if (m_ui->lbxNavBar->count() > 0)
            m_ui->lbxNavBar->setCurrentRow(0);
        if (!m_clickHandlersSet) {
            connect(m_ui->lbxNavBar, &QListWidget::itemClicked, this, &MainWindow::NavBarItemClick);
            connect(m_ui->lbxNavBarFooter, &QListWidget::itemClicked, this, &MainWindow::NavBarItemClick);
            m_clickHandlersSet = true;
        }
    } catch (...) {
        // Building stops where it failed; the lists keep what they got.
    }
    UpdateNavIcons();
}

void MainWindow::UpdateNavIcons()
{
    for (QListWidget* list : {m_ui->lbxNavBar, m_ui->lbxNavBarFooter})
        for (int i = 0; i < list->count(); ++i)
            if (auto* w = dynamic_cast<NavBarItem*>(list->itemWidget(list->item(i))))
                w->setSelected(list->item(i)->isSelected());
}

void MainWindow::NavBarItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // At most one of the two lists shows a selection.
    QListWidget* other = item->data(Qt::UserRole + 1).toString() != "0" ? m_ui->lbxNavBar : m_ui->lbxNavBarFooter;
    other->clearSelection();
    other->setCurrentItem(nullptr);
    UpdateNavIcons();
    switch (item->data(Qt::UserRole).toInt()) {
    case 1: m_ui->tcMain->setCurrentIndex(tiConnection); break;
    case 2:
        m_cashBoxPage->RefreshKKMList();
        m_ui->tcMain->setCurrentIndex(tiCashBox);
        break;
    case 3:
        m_operatorPage->RefreshOperatorList();
        m_ui->tcMain->setCurrentIndex(tiOperators);
        break;
    case 4: m_ui->tcMain->setCurrentIndex(tiReports); break;
    case 5: m_ui->tcMain->setCurrentIndex(tiMoneyPlacement); break;
    case 6: m_ui->tcMain->setCurrentIndex(tiTicket); break;
    case 8:
        m_aboutPage->ShowVersions();
        m_ui->tcMain->setCurrentIndex(tiAbout);
        break;
    case 10: m_ui->tcMain->setCurrentIndex(tiLang); break;
    default: break;
    }
}

void MainWindow::btnNavBarBackClick()
{
    if (m_ui->tcMain->currentIndex() == tiCashBox)
        m_cashBoxPage->Back();
    else if (m_ui->tcMain->currentIndex() == tiOperators)
        m_operatorPage->Back();
}
