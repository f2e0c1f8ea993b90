#pragma once

namespace zarel {

// The codes of a sale, stored as whole numbers in the databases and the
// session. Each enum's values are the numbers stored.

// The promotion a goods item is under (JBGoods.SalesType).
enum class SalesType : int {
    None = 0,
    Dated = 1,         // a promotion price between SBeginDate and SEndDate
    Quantity = 2,      // a promotion price for SalesQty pieces
    DatedQuantity = 3, // both: SalesQty pieces within the dates
};

// How a bill line's price was decided (PriceFlag of a line).
enum class PriceFlag : int {
    Plain = 0,
    Promotion = 1,   // "[Sales promotion]"
    MemberPrice = 2, // "[Member price]"
    NonDiscount = 3, // "[Non-Discount]"
};

// The member card on the bill, as the commit treats it.
enum class CardKind : int {
    None = 0,
    Common = 1, // totals and points only
    Saving = 2, // a stored-value card whose balance pays
};

// Which discount is in force on the bill being rung up.
enum class BillDiscountMode : int {
    None = 0,
    WholeBill = 1, // every line (F3, a discount card)
    NextLine = 2,  // the next line only (F8), or member prices (a member price card)
};

} // namespace zarel
