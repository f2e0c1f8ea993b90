-- Replayed offline bills whose voucher or card could not pay as it did
-- offline, or that returned goods beyond what their sold bill sold. The bill
-- is stored all the same; head office settles each row. ConflictKind: 1
-- voucher already used, 2 voucher unknown, 3 card balance not enough, 4 card
-- unknown, 5 returned more than sold. TenderCode is the voucher or card code,
-- Amount the part of the bill it paid; for kind 5 TenderCode is the sold
-- bills' OrderNo (comma-separated) and Amount the money paid out for the
-- goods beyond what was sold. Created where an older account book lacks
-- it (headoffice/update-till-rights); the till never creates tables.
CREATE TABLE IF NOT EXISTS QTSpendConflict (
    OrderNo       text NOT NULL,
    ShopNo        text,
    ConflictKind  integer NOT NULL,
    TenderCode    text,
    Amount        double precision,
    ConflictTime  timestamp(0),
    PRIMARY KEY (OrderNo, ConflictKind)
);
