#pragma once

#include "checkout/BillCommit.h"

#include <QList>
#include <QSqlRecord>

namespace zarel {

class TDMFM;

// The upload: bills rung up offline and closed shift records move from the
// local file to the head office and are deleted locally once the server holds
// them. A bill goes up through the bill commit in one server transaction with
// its card and voucher effects; the local copy goes only after that commit
// (the copies of stored bills are deleted a few bills at a time), so
// an upload broken off at any point leaves every row either still local or
// already on the server (where the next upload only deletes the local copy).

// What one upload found and did.
struct UploadCounts {
    int bills = 0, shifts = 0;             // local bills and closed shift records at the start
    int billsSent = 0, shiftsSent = 0;     // stored on the server by this upload
    int billsFailed = 0, shiftsFailed = 0; // left local after a failure that was shown
    int conflicts = 0; // bills sent whose voucher or card could not pay as it did offline, or that
                       // returned goods beyond what their sold bill sold
};

// Uploads every local bill, then every closed local shift record (OverFlag 1),
// with the progress window. Online only: offline it does nothing. A failed
// bill or record is reported and stays local; the rest go on, unless the
// head office no longer answers: then the upload stops there and, instead of
// that failure's messages, one message tells how many bills and shift
// records went up and how many wait in the local file (billsFailed and
// shiftsFailed count those that wait). A bill is never refused for its
// voucher, card or returns: a voucher or card that could not pay as it did
// offline, and goods returned beyond what their sold bill sold, are recorded
// on the server (QTSpendConflict) and, when there are any, the bills are
// counted in a hint once the progress window has closed. Database errors
// are caught here.
UploadCounts UploadData(TDMFM& dm);

// The card terms of a bill made offline, as its sale worked them out: the
// card's kind from its CardType in the current work mode's database (a card
// not found counts as common), and the point-free amount from the lines'
// PriceFlag under the shop options SPNotDiscount / VIPNotDiscount.
BillCardTerms OfflineBillCardTerms(TDMFM& dm, const QSqlRecord& header, const QList<QSqlRecord>& lines);

} // namespace zarel
