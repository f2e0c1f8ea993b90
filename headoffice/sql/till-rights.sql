-- What the tills' login may do in one account book, and nothing more.
-- Run as the administrator in the book's search_path with the psql variable
-- `till` naming the login role (headoffice/make-head-office and
-- headoffice/update-till-rights do so). Running it again changes nothing.
--
-- Every right below is there for a statement the till runs; a statement that
-- needs a new right gets its line here, next to the statements it serves.
-- Everything else is refused by the server: no DDL, no DELETE, no UPDATE of
-- a bill, of a card's code or of master data beyond the promotion counters.

-- Start from nothing, so a right taken out of this file is taken away.
REVOKE ALL ON ALL TABLES IN SCHEMA msdb FROM :"till";
REVOKE ALL ON SCHEMA msdb FROM :"till";
REVOKE ALL ON ALL TABLES IN SCHEMA msdb FROM PUBLIC;
SELECT format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM PUBLIC, %I', current_schema(), :'till') \gexec
SELECT format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM %I', current_schema(), :'till') \gexec
SELECT format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %I FROM PUBLIC, %I', current_schema(), :'till') \gexec
SELECT format('REVOKE ALL ON SCHEMA %I FROM PUBLIC, %I', current_schema(), :'till') \gexec

-- The change counters' trigger draws from the book's sequence with its
-- owner's rights, so the till needs no right on the sequence (which would let
-- it set the counter back).
ALTER FUNCTION raise_downlogno() SECURITY DEFINER SET search_path = pg_catalog, pg_temp;

-- Start-up: the account book registry, then the book itself.
GRANT USAGE ON SCHEMA msdb TO :"till";
GRANT SELECT ON msdb.AccountInfo TO :"till";
SELECT format('GRANT USAGE ON SCHEMA %I TO %I', current_schema(), :'till') \gexec

-- Read: master data (downloads, goods lookups, lists, start-up, login and
-- rights), the shop's bills (bill list, returns, the upload's check of a
-- bill already stored), shift records (the upload's check), stock,
-- announcements.
GRANT SELECT ON
    JBGoods, JBGoodsType, JBClothBarCode, JBColor, JBCGroup, JBCGroupDetail, JBSize, JBSGroup, JBSGroupDetail,
    CKCurrStoreCS, JBStore, JBEmployee, JBOrgan, QTShop, QTShopTem, QTCashier, QTCashierRight, QTSysSet,
    QTCards, QTCardDiscount, QTVoucher, QTSaleOrder, QTSaleOrderDetail, QTOnOverOrder, FZAffiche
    TO :"till";
-- The link probe ("Select UserNo From JBUser Where 1<>1"): the head-office
-- suite's users stay unread.
GRANT SELECT (UserNo) ON JBUser TO :"till";
-- The next top-up record number (Max(AddCardNo)).
-- A top-up left in flight is looked for by its number and card.
GRANT SELECT (AddCardNo, CardsCode) ON QTAddCardAmount TO :"till";

-- The bill commit and the upload: header, lines, shift records, and what a
-- replayed bill's voucher or card could not pay.
GRANT INSERT ON QTSaleOrder, QTSaleOrderDetail, QTOnOverOrder TO :"till";
GRANT INSERT ON QTSpendConflict TO :"till";

-- A points offset's record, and the look for one left in flight by its number.
GRANT INSERT (OffsetNo, CardsCode, Points) ON QTPointOffset TO :"till";
GRANT SELECT (OffsetNo) ON QTPointOffset TO :"till";

-- Member cards: a bill's totals, points and balance; a top-up; points
-- offsetting; password change; the download position (DownLogNo). The card's
-- code, holder and type stay as head office set them.
GRANT UPDATE (TotalSaleAmount, TotalSaleCount, PointTotal, Amount, Password, DownLogNo) ON QTCards TO :"till";
-- Issuing a card: the columns the issuing screen fills.
GRANT INSERT (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Password, Sex, SendDate, BeginDate,
              BirhtDate, Telephone, Address, PostNo, IDCardType, IDCardNo, SendOperator, Amount, StopFlag,
              DownLogNo)
    ON QTCards TO :"till";
-- A top-up's record.
GRANT INSERT (AddCardNo, CardsCode, AddDate, Operator, EndAmount, Amount) ON QTAddCardAmount TO :"till";
-- A voucher tendered.
GRANT UPDATE (IsBack, DownLogNo) ON QTVoucher TO :"till";
-- Line pricing: a quantity promotion's counter, and a promotion that has
-- ended or is used up closed.
GRANT UPDATE (FinishSaleQty, SalesQty, SalesType, SBeginDate, SEndDate) ON JBGoods TO :"till";
-- A cashier's own password.
GRANT UPDATE (Password) ON QTCashier TO :"till";
-- A new till takes a free shop.
GRANT UPDATE (IsRegist) ON QTShop TO :"till";

-- The online goods search.
GRANT EXECUTE ON FUNCTION P_QTSelectGoods(text, integer) TO :"till";
-- The choice list reads the search a page at a time.
GRANT EXECUTE ON FUNCTION P_QTSelectGoodsPage(text, integer, text, text, text, integer) TO :"till";
-- The same pages with the colours and sizes the choice windows list.
GRANT EXECUTE ON FUNCTION P_QTSelectGoodsChoicePage(text, integer, text, text, text, integer) TO :"till";
