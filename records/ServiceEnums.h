#pragma once
// Enumerations of the service protocol. The members shared with the OFD protocol keep its upper-case names.

enum class TKKMOperatorRole : int { lrUnknown, lrAdministrator, lrSeniorCashier, lrCashier };

enum class TShiftState : int { ssClosed, ssOpened };
enum class TPrinterType : int { ptUnknown, ptCOM, ptVCL, ptBluetooth };

// OFD protocol enumerations: their members keep the protocol's upper-case names.
enum class TOperationTypeEnum : int { OPERATION_BUY, OPERATION_BUY_RETURN, OPERATION_SELL, OPERATION_SELL_RETURN };
enum class TPaymentTypeEnum : int { PAYMENT_CASH, PAYMENT_CARD, PAYMENT_CREDIT, PAYMENT_TARE, PAYMENT_MOBILE };
enum class TDomainTypeEnum : int {
    DOMAIN_TRADING, DOMAIN_SERVICES, DOMAIN_GASOIL, DOMAIN_HOTELS, DOMAIN_TAXI, DOMAIN_PARKING
};
enum class TItemTypeEnum : int {
    item_type_unset, ITEM_TYPE_COMMODITY, ITEM_TYPE_STORNO_COMMODITY, ITEM_TYPE_MARKUP, ITEM_TYPE_STORNO_MARKUP,
    ITEM_TYPE_DISCOUNT, ITEM_TYPE_STORNO_DISCOUNT
};
enum class TReportTypeEnum : int { REPORT_Z, REPORT_X, REPORT_SECTIONS, REPORT_OPERATORS };
enum class TMoneyPlacementEnum : int { MONEY_PLACEMENT_DEPOSIT, MONEY_PLACEMENT_WITHDRAWAL };
enum class TTicketAdTypeEnum : int { TICKET_AD_OFD, TICKET_AD_ORG, TICKET_AD_POS, TICKET_AD_KKM, TICKET_AD_INFO };
