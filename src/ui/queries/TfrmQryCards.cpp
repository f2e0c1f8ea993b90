/*
 * Lists member cards by giving the grid's model a new CardListQuery. opened() installs one without
 * filters; Search() builds one from the boxes and the card type, started by the button or by a
 * pause in typing. addCards() runs the supplied callback and then sets the model's own query
 * again. Each of them asks dm_ for the current connection when it runs, so none is kept between
 * searches.
 */
#include "queries/TfrmQryCards.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "cards/CardMaintenance.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "queries/ListGrid.h"
#include "queries/Lookups.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

TfrmQryCards::TfrmQryCards(TDMFM& dm, IssueCards issueCards, QWidget* parent)
    : ListWindow(dm, Right::CardList, parent)
    , cmbCardType(new QComboBox(this))
    , dbgCards(new ListGrid(this))
    , issueCards_(std::move(issueCards))
{
    setObjectName(QStringLiteral("frmQryCards"));
    setWindowTitle(QStringLiteral("member cards data"));
    dbgCards->setObjectName(QStringLiteral("dbgCards"));
    cmbCardType->setObjectName(QStringLiteral("cmbCardType"));
    // The order matters: Search() reads index 1 as Saving and anything else as Common.
    cmbCardType->addItems({QStringLiteral("Common card"), QStringLiteral("Saving card")});
    auto* filters = new QGridLayout;
    edtCardsCode = addFilter(filters, 0, 0, "Card Id", "edtCardsCode");
    edtHolderName = addFilter(filters, 0, 1, "Cardholder name", "edtHolderName");
    // The two filters before it fill layout columns 0 to 3, so the card type takes 4 and 5.
    filters->addWidget(new QLabel(QStringLiteral("Card type"), this), 0, 4);
    filters->addWidget(cmbCardType, 0, 5);
    QPushButton* btnSearch = addButton("Search", "btnSearch");
    QPushButton* btnExport = addButton("Export", "btnExport");
    QPushButton* btnAddCards = addButton("Add member cards", "btnAddCards");
    layOut(filters, {btnSearch, btnExport, btnAddCards}, {{dbgCards, 1}});

    watch(dbgCards);
    // The card type is not watched: a changed choice waits for the next search.
    searchWhileTyping({edtCardsCode, edtHolderName}, [this] { Search(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { ReportErrors([this] { Search(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ReportErrors([this] { exportGrid(dbgCards); }); });
    connect(btnAddCards, &QPushButton::clicked, this, [this] { ReportErrors([this] { addCards(); }); });
}

void TfrmQryCards::opened()
{
    lblMode_->setText(QStringLiteral("Current mode\uFF1A") + modeText());
    // Keeps the box in agreement with the Common type passed to the query below.
    cmbCardType->setCurrentIndex(0);
    Connection& c = dm_.current();
    dbgCards->model()->setQuery(c, CardListQuery(c.dialect(), {}, {}, CardTypeChoice::Common, true));
}

void TfrmQryCards::Search()
{
    Connection& c = dm_.current();
    const CardTypeChoice type = cmbCardType->currentIndex() == 1 ? CardTypeChoice::Saving : CardTypeChoice::Common;
    dbgCards->model()->setQuery(
        c, CardListQuery(c.dialect(), edtCardsCode->text(), edtHolderName->text(), type, false));
}

void TfrmQryCards::addCards()
{
    if (!MayIssueCardsFromList(dm_)) return;
    // An empty callback is allowed: no window opens, but the list is still read again. Because the
    // model's query is reused, a card type chosen without a search stays unapplied.
    if (issueCards_) issueCards_(dm_, this);
    // The list as it was, read again with the new cards.
    dbgCards->model()->setQuery(dm_.current(), dbgCards->model()->query());
}

} // namespace zarel
