/*
 * Lets the user pick an OFD from a combo box and opens a VendorIdDialog for it. The list is
 * requested on the first show only, and index changes then switch the button that leads on. The
 * name and uid of the chosen row must reach the child dialog before open(), because its first show
 * already sends a request with that uid.
 */
#include "SelectOfdDialog.h"
#include "ui_SelectOfdDialog.h"

#include "VendorIdDialog.h"
#include "Dialogs.h"
#include "ChoiceList.h"
#include "FormSetup.h"
#include "WaitOverlay.h"
#include "FormTranslation.h"
#include "TranslatableText.h"

SelectOfdDialog::SelectOfdDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::SelectOfdDialog>())
{
    m_ui->setupUi(this);
    setFixedSize(440, 300);
    m_waitOverlay = new WaitOverlay(this);
    setupChoiceList(m_ui->cbOfdList,
                    TranslatableText{"SelectOfdDialog", QT_TRANSLATE_NOOP("SelectOfdDialog", "Выбрать ОФД")});
    m_ui->cbOfdList->setMaxVisibleItems(15);
    connect(m_ui->cbOfdList, &QComboBox::currentIndexChanged, this, &SelectOfdDialog::updateGetVendorIdButton);
    connect(m_ui->btnGetVendorID, &QPushButton::clicked, this, &SelectOfdDialog::openVendorIdDialog);
    connect(m_ui->btnHelpPinCode, &QToolButton::clicked, this, [this] {
        showHelpDialog(this, tr("Cервер ОФД"),
                       tr("Выберите оператора фискальных данных (ОФД), с которым будет работать касса"));
    });
    setMainButton(this, m_ui->btnGetVendorID);
    applyFormFont(this);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

// Defaulted here, where Ui::SelectOfdDialog is complete, because unique_ptr needs the full type to
// delete it.
SelectOfdDialog::~SelectOfdDialog() = default;

void SelectOfdDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_loaded) {
        m_loaded = true;
        // Focus goes to the first field before the loading veil covers the form: the veil hands it back when
        // the list has arrived, so that the keys act at once.
        m_ui->cbOfdList->setFocus(Qt::OtherFocusReason);
        refreshOfdList(this, m_ui->cbOfdList);
    }
}

void SelectOfdDialog::updateGetVendorIdButton()
{
    // Index -1 means no row is chosen and turns the button off; row 0 already turns it on.
    m_ui->btnGetVendorID->setEnabled(m_ui->cbOfdList->currentIndex() >= 0);
}

void SelectOfdDialog::openVendorIdDialog()
{
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
    auto* f = new VendorIdDialog(this);
    f->setAttribute(Qt::WA_DeleteOnClose);
    const int i = m_ui->cbOfdList->currentIndex();
    if (i >= 0) {
        f->setOfdName(m_ui->cbOfdList->itemText(i));
        f->setOfdUid(m_ui->cbOfdList->itemData(i, TagStringRole).toString());
    }
    f->open();
}
