#pragma once
// The connected operator, whose role decides which pages the navigation offers.
#include "OperatorRecords.h"

#include <QString>

// The operator of the last successful connection check; id 0 means not connected.
extern TKKMOperator CurrentOperator;
QString GetOperatorRoleName(TKKMOperatorRole role);

