#pragma once

#include <set>

// Identifiers of the navigation items, as the "ID" column of the embedded item table holds them.
// The numbers are part of that table: change them only together with it.
enum class NavItem {
    Connection = 1,
    CashBoxes = 2,
    Operators = 3,
    Reports = 4,
    MoneyPlacement = 5,
    Ticket = 6,
    OperatorInfo = 7,
    About = 8,
    Manual = 9,
    Language = 10,
};

// Items never put into the navigation lists, whoever is connected.
inline const std::set<NavItem>& hiddenNavItems()
{
    static const std::set<NavItem> hidden{NavItem::Reports, NavItem::MoneyPlacement, NavItem::Ticket,
                                          NavItem::OperatorInfo, NavItem::Manual};
    return hidden;
}

// The cashier's pages: reports, money placement and ticket.
inline bool isCashierPage(NavItem id)
{
    return id == NavItem::Reports || id == NavItem::MoneyPlacement || id == NavItem::Ticket;
}

// Whether the item stays out of the navigation lists. The cashier's pages are hidden unless the settings
// switch "ShowCashierPages" lifts that; the other hidden items stay hidden regardless.
inline bool isNavItemHidden(NavItem id, bool showCashierPages)
{
    if (showCashierPages && isCashierPage(id))
        return false;
    return hiddenNavItems().count(id) > 0;
}

// Items offered before any connection check has succeeded.
inline bool offeredWhenNotConnected(NavItem id)
{
    return id == NavItem::Connection || id == NavItem::OperatorInfo || id == NavItem::About ||
           id == NavItem::Manual || id == NavItem::Language;
}
