#pragma once

#include "queries/ListWindow.h"

#include <functional>

class QComboBox;

namespace zarel {

class ListGrid;

// "member cards data": the member cards of the head office's card type
// chosen ("Common card" or "Saving card") from the database of the work
// mode, filtered by card code and holder name; export to .xls; "Add member
// cards" (online only) opens the card issuing window through issueCards and
// lists the cards again when it closes. Needs right 14.
class TfrmQryCards : public ListWindow {
    Q_OBJECT
public:
    // Opens the card issuing window modally over `parent`.
    using IssueCards = std::function<void(TDMFM& dm, QWidget* parent)>;

    TfrmQryCards(TDMFM& dm, IssueCards issueCards, QWidget* parent = nullptr);
    void Search();

    QLineEdit* edtCardsCode;
    QLineEdit* edtHolderName;
    QComboBox* cmbCardType;
    ListGrid* dbgCards;

protected:
    void opened() override;

private:
    void addCards();

    IssueCards issueCards_;
};

} // namespace zarel
