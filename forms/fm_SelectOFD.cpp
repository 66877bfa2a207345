/*
 * Offers a list of OFDs and passes the chosen one to a TfmGetVendorID dialog. RefreshOFDList is
 * called on the first show, and index changes decide whether the button is enabled. A click copies
 * the row's text and its TagStringRole data into the new dialog, then opens it without blocking.
 */
#include "fm_SelectOFD.h"
#include "ui_fm_SelectOFD.h"

#include "fm_GetVendorID.h"
#include "lib_ListItems.h"
#include "lib_MainForms.h"
#include "lib_WaitLayout.h"

TfmSelectOFD::TfmSelectOFD(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TfmSelectOFD>())
{
    m_ui->setupUi(this);
    setFixedSize(440, 300);
    WaitLayout = new TWaitLayout(this);
    SetupChoiceList(m_ui->cbOfdList, "Выбрать ОФД");
    m_ui->cbOfdList->setMaxVisibleItems(15);
    connect(m_ui->cbOfdList, &QComboBox::currentIndexChanged, this, &TfmSelectOFD::cbOFDListChange);
    connect(m_ui->btnGetVendorID, &QPushButton::clicked, this, &TfmSelectOFD::btnGetVendorIDClick);
    connect(m_ui->btnHelpPinCode, &QToolButton::clicked, this, [this] {
        ShowHelpDialog(this, "Cервер ОФД",
                       "Выберите оператора фискальных данных (ОФД), с которым будет работать касса");
    });
    ApplyFormFont(this);
}

TfmSelectOFD::~TfmSelectOFD() = default;

void TfmSelectOFD::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Reopening the same dialog object keeps the list and the selection it already has.
    if (!m_loaded) {
        m_loaded = true;
        RefreshOFDList(this, m_ui->cbOfdList);
    }
}

void TfmSelectOFD::cbOFDListChange() { m_ui->btnGetVendorID->setEnabled(m_ui->cbOfdList->currentIndex() >= 0); }

void TfmSelectOFD::btnGetVendorIDClick()
{
    auto* f = new TfmGetVendorID(this);
    f->setAttribute(Qt::WA_DeleteOnClose);
    const int i = m_ui->cbOfdList->currentIndex();
    if (i >= 0) {
        // Must come before open(), whose show event reads ofd_uid at once.
        f->SetOfdName(m_ui->cbOfdList->itemText(i));
        f->ofd_uid = m_ui->cbOfdList->itemData(i, TagStringRole).toString();
    }
    f->open();
}
