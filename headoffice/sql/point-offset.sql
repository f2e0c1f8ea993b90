-- Points offsets the tills made, one row per offset under the number the till
-- drew before sending it, written in the offset's own transaction: a till
-- whose link broke before the answer to that commit asks here whether the
-- offset was made. Created where an older account book lacks it
-- (headoffice/update-till-rights); the till never creates tables.
CREATE TABLE IF NOT EXISTS QTPointOffset (
    OffsetNo    text PRIMARY KEY,
    CardsCode   text NOT NULL,
    Points      double precision NOT NULL,
    OffsetTime  timestamp(0) NOT NULL DEFAULT LOCALTIMESTAMP(0)
);
