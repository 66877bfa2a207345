/*
 * Holds the operator record shared by the program and maps roles to Russian captions.
 */
#include "CurrentOperator.h"

TKKMOperator CurrentOperator;

QString GetOperatorRoleName(TKKMOperatorRole role)
{
    switch (role) {
    case TKKMOperatorRole::lrAdministrator: return "Администратор";
    case TKKMOperatorRole::lrSeniorCashier: return "Старший кассир";
    case TKKMOperatorRole::lrCashier: return "Кассир";
    // An unlisted role gives an empty string.
    default: return {};
    }
}
