# The records library's sources, named once: the main build and the fuzz build (fuzz/CMakeLists.txt) both
# take this list.
set(ZIMVARO_RECORDS_SOURCES
    Currency.cpp Currency.h
    DateTime.cpp DateTime.h
    JsonMapping.cpp JsonMapping.h
    ServiceEnums.h
    RegistrationRecords.cpp RegistrationRecords.h
    OperatorRecords.h
    CashBoxRecords.cpp CashBoxRecords.h
    TicketRecords.cpp TicketRecords.h
    TicketDraft.cpp TicketDraft.h
    ReportRecords.h
    ResponseRecords.cpp ResponseRecords.h
    MeasureUnits.cpp MeasureUnits.h
    OperationCheck.cpp OperationCheck.h
    VatRates.cpp VatRates.h
    CashBoxWarnings.cpp CashBoxWarnings.h)
