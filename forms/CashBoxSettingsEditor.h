#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class CashBoxSettingsEditor; }
class QCheckBox;
class QToolButton;
struct TKKMObject;

// The settings of one cash box that the user may change: token, name, the three options, the VAT certificate
// and the advertising text. Both the add-cash-box window and the settings view of the cash-box page show it;
// the controls keep the objectNames users and tests know them by.
class CashBoxSettingsEditor : public QWidget
{
    Q_OBJECT
public:
    explicit CashBoxSettingsEditor(QWidget* parent = nullptr);
    ~CashBoxSettingsEditor() override;

    // The add window calls the token required and names its help button differently.
    void setTokenRequired(bool required);
    QToolButton* tokenHelpButton() const;
    // Only some OFDs allow the software VPN; the add window enables the box by the chosen OFD.
    QCheckBox* softwareVpnBox() const;
    // Room between the options and the VAT group for controls of one window only.
    void insertAfterOptions(QWidget* w);

    // Shows the record's values; an unnamed cash box gets the name "Касса <ID>".
    void fillFrom(const TKKMObject& k);
    // Writes the shown values into the record; token text that is not a signed 32-bit number gives 0.
    void applyTo(TKKMObject& k) const;
    // The memo's text with its lines joined by CR LF.
    QString advertisingText() const;
    bool tokenEmpty() const;

signals:
    // The token was edited (the add window re-evaluates its button).
    void tokenChanged();

private:
    std::unique_ptr<Ui::CashBoxSettingsEditor> m_ui;
};
