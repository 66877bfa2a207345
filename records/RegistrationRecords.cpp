/*
 * Tells a filled organisation or cash-box registration from a blank one: a single non-default
 * field is enough, though a negative tenantId does not count.
 */
#include "RegistrationRecords.h"

bool TRegInfoRecord_org::isAssigned() const
{
    return !title.empty() || !address.empty() || !inn.empty() || taxation_type != 0 || !okved.empty() || tenantId > 0;
}

bool TRegInfoRecord_kkm::isAssigned() const
{
    return !point_of_payment_number.empty() || !terminal_number.empty() || !fns_kkm_id.empty() ||
           !serial_number.empty() || !kkm_id.empty();
}
