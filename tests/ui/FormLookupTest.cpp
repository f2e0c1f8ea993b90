// IsFormOpen over the program's real top-level windows.
#include "app/FormLookup.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// The same window is asked about before show(), while visible and after hide(). The object exists
// throughout, so a lookup that only compared names would wrongly answer true at the first and last
// check.
TEST(IsFormOpen, MatchesTheExactNameOfAVisibleWindow)
{
    QWidget w;
    w.setObjectName(QStringLiteral("frmQTSale"));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmQTSale"))) << "not shown yet";
    w.show();
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmQTSale")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmqtsale"))) << "case-sensitive";
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmQTSal")));
    w.hide();
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmQTSale"))) << "closed again";
}

} // namespace
