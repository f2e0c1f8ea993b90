-- One account book of the head office: every business table the till reads
-- or writes, the change counters of the incrementally downloaded tables and
-- the goods search P_QTSelectGoods (in goods-search.sql, run after this file).
--
-- Created unqualified in the current search_path: the caller runs
--   SET search_path TO "<BookName>";
-- first. Names are unquoted, so PostgreSQL keeps them in lower case; the till
-- matches names without regard to case. The column names bind with the
-- till's local file (SysFile/local-schema.sql): rows move between the two by
-- column name.
-- Types: text, integer (also flags), double precision (numbers and money),
-- timestamp(0) (date-times).

-- Goods and stock master data ------------------------------------------------

CREATE TABLE JBGoods (
    GoodsNo        text PRIMARY KEY,
    GoodsCode      text,
    BarCode        text,
    GoodsName      text,
    GoodsTypeNo    text,
    Model          text,
    BaseUnit       text,
    ProduceArea    text,
    ProduceName    text,
    SRefPrice      double precision,
    MinSPrice      double precision,
    MemberPrice    double precision,
    CostPrice      double precision,
    SUSRefPrice    double precision,
    SUMemberPrice  double precision,
    BUSRefPrice    double precision,
    BMemberPrice   double precision,
    SalesType      integer,
    SalesPrice     double precision,
    SBeginDate     timestamp(0),
    SEndDate       timestamp(0),
    SalesQty       double precision,
    FinishSaleQty  double precision,
    DiscountFlag   integer,
    StoreFlag      integer,
    CSOptions      integer,
    CGroupNo       text,
    SGroupNo       text,
    StopFlag       integer,
    Clolor         text,
    DownlogNo      integer
);
CREATE INDEX ix_jbgoods_barcode ON JBGoods (BarCode);
CREATE INDEX ix_jbgoods_goodscode ON JBGoods (GoodsCode);
CREATE INDEX ix_jbgoods_goodsname ON JBGoods (GoodsName);
CREATE INDEX ix_jbgoods_downlogno ON JBGoods (DownlogNo);
CREATE INDEX ix_jbgoods_cgroupno ON JBGoods (CGroupNo);
CREATE INDEX ix_jbgoods_sgroupno ON JBGoods (SGroupNo);

CREATE TABLE JBGoodsType (
    GoodsTypeNo    text PRIMARY KEY,
    GoodsTypeCode  text,
    GoodsTypeName  text
);

CREATE TABLE JBClothBarCode (
    BarCode  text PRIMARY KEY,
    GoodsNo  text,
    ColorNo  text,
    SizeNo   text
);
CREATE INDEX ix_jbclothbarcode_goodsno ON JBClothBarCode (GoodsNo);

CREATE TABLE JBColor (
    ColorNo    text PRIMARY KEY,
    ColorCode  text,
    ColorName  text
);

CREATE TABLE JBCGroup (
    CGroupNo    text PRIMARY KEY,
    CGroupCode  text,
    CGroupName  text
);

CREATE TABLE JBCGroupDetail (
    CGroupNo  text NOT NULL,
    ColorNo   text NOT NULL,
    PRIMARY KEY (CGroupNo, ColorNo)
);

CREATE TABLE JBSize (
    SizeNo    text PRIMARY KEY,
    SizeCode  text,
    SizeName  text
);

CREATE TABLE JBSGroup (
    SGroupNo    text PRIMARY KEY,
    SGroupCode  text,
    SGroupName  text
);

CREATE TABLE JBSGroupDetail (
    SGroupNo  text NOT NULL,
    SizeNo    text NOT NULL,
    PRIMARY KEY (SGroupNo, SizeNo)
);

-- Current stock by warehouse, goods, colour and size.
CREATE TABLE CKCurrStoreCS (
    StoreNo   text NOT NULL,
    GoodsNo   text NOT NULL,
    ColorNo   text NOT NULL,
    SizeNo    text NOT NULL,
    Quantity  double precision,
    PRIMARY KEY (StoreNo, GoodsNo, ColorNo, SizeNo)
);
CREATE INDEX ix_ckcurrstorecs_goodsno ON CKCurrStoreCS (GoodsNo);

-- Organisation master data ---------------------------------------------------

CREATE TABLE JBStore (
    StoreNo    text PRIMARY KEY,
    StoreCode  text,
    StoreName  text,
    DownlogNo  integer
);
CREATE INDEX ix_jbstore_downlogno ON JBStore (DownlogNo);

CREATE TABLE JBEmployee (
    EmployeeNo      text PRIMARY KEY,
    EmployeeCode    text,
    EmployeeName    text,
    StopFlag        integer,
    QTEmployeeFlag  integer,
    DownlogNo       integer
);
CREATE INDEX ix_jbemployee_employeecode ON JBEmployee (EmployeeCode);
CREATE INDEX ix_jbemployee_downlogno ON JBEmployee (DownlogNo);

-- Organisation settings: FirstLen and LastLen are the characters cut off the
-- front and the end of a scanned code before it is looked up as a colour/size
-- bar code.
CREATE TABLE JBOrgan (
    OrganNo    text PRIMARY KEY,
    OrganName  text,
    FirstLen   integer,
    LastLen    integer
);

-- Users of the account book (the head-office suite's logins).
CREATE TABLE JBUser (
    UserNo    text PRIMARY KEY,
    UserCode  text,
    UserName  text
);

CREATE TABLE QTShop (
    ShopNo     text PRIMARY KEY,
    ShopCode   text,
    ShopName   text,
    StoreNo    text,
    IsRegist   integer,
    DownlogNo  integer
);
CREATE INDEX ix_qtshop_downlogno ON QTShop (DownlogNo);

CREATE TABLE QTShopTem (
    ShopTemNo  text PRIMARY KEY,
    ShopNo     text,
    TemName    text,
    Memo       text,
    DownlogNo  integer
);
CREATE INDEX ix_qtshoptem_downlogno ON QTShopTem (DownlogNo);

CREATE TABLE QTCashier (
    CashierNo    text PRIMARY KEY,
    CashierCode  text,
    CashierName  text,
    ShopNo       text,
    Password     text,
    DownlogNo    integer
);
CREATE INDEX ix_qtcashier_cashiercode ON QTCashier (CashierCode, ShopNo);
CREATE INDEX ix_qtcashier_downlogno ON QTCashier (DownlogNo);

CREATE TABLE QTCashierRight (
    CashierNo  text NOT NULL,
    RightID    integer NOT NULL,
    PRIMARY KEY (CashierNo, RightID)
);

CREATE TABLE QTSysSet (
    SysSetNo          text PRIMARY KEY,
    AmountPoint       integer,
    PerJFAmount       double precision,
    BackDays          integer,
    Voucher           integer,
    SPNotDiscount     integer,
    VIPNotDiscount    integer,
    Header            text,
    HeaderExplain     text,
    Footer            text,
    FooterExplain     text,
    PrintContent      text,
    PrintDiscount     integer,
    PrintCardNo       integer,
    PrintOrderNo      integer,
    PrintDisAmount    integer,
    PrintPOSEmployee  integer
);

-- Member cards and vouchers --------------------------------------------------

CREATE TABLE QTCards (
    CardNo           text PRIMARY KEY,
    CardsCode        text,
    HolderNAme       text,
    CardType         text,
    SalesType        text,
    Discount         double precision,
    Password         text,
    Sex              text,
    SendDate         timestamp(0),
    BeginDate        timestamp(0),
    BirhtDate        timestamp(0),
    Telephone        text,
    Address          text,
    PostNo           text,
    IDCardType       text,
    IDCardNo         text,
    SendOperator     text,
    Amount           double precision,
    TotalSaleAmount  double precision,
    TotalSaleCount   integer,
    PointTotal       double precision,
    StopFlag         integer,
    DownLogNo        integer
);
-- A card code names one card: two tills issuing one code at once, the second
-- insert is refused.
CREATE UNIQUE INDEX ux_qtcards_cardscode ON QTCards (CardsCode);
CREATE INDEX ix_qtcards_telephone ON QTCards (Telephone);
CREATE INDEX ix_qtcards_downlogno ON QTCards (DownLogNo);

CREATE TABLE QTCardDiscount (
    IntegralNo  text PRIMARY KEY,
    DownAmount  double precision,
    UpAmount    double precision,
    Discount    double precision
);

CREATE TABLE QTAddCardAmount (
    AddCardNo  text PRIMARY KEY,
    CardsCode  text,
    AddDate    timestamp(0),
    Operator   text,
    EndAmount  double precision,
    Amount     double precision
);
CREATE INDEX ix_qtaddcardamount_cardscode ON QTAddCardAmount (CardsCode);

CREATE TABLE QTVoucher (
    VoucherNo    text PRIMARY KEY,
    VoucherCode  text,
    Amount       double precision,
    BeginDate    timestamp(0),
    EndDate      timestamp(0),
    IsBack       integer,
    DownLogNo    integer
);
CREATE INDEX ix_qtvoucher_vouchercode ON QTVoucher (VoucherCode);
CREATE INDEX ix_qtvoucher_downlogno ON QTVoucher (DownLogNo);

-- Sales and shifts -----------------------------------------------------------

CREATE TABLE QTSaleOrder (
    OrderNo         text PRIMARY KEY,
    OrderDate       timestamp(0),
    ShopNo          text,
    StoreNo         text,
    CashierNo       text,
    EmployeeNo      text,
    OnOverOrderNo   text,
    Discount        double precision,
    Amount          double precision,
    RealAmount      double precision,
    AdjustAmount    double precision,
    CashAmount      double precision,
    CardAmount      double precision,
    BankCardAmount  double precision,
    Card1Amount     double precision,
    BackAmount      double precision,
    CardCode        text,
    CardNo1         text,
    BankCardNo      text,
    TotalFlag       integer,
    Memo            text
);
CREATE INDEX ix_qtsaleorder_onoverorderno ON QTSaleOrder (OnOverOrderNo);
CREATE INDEX ix_qtsaleorder_orderdate ON QTSaleOrder (OrderDate);

CREATE TABLE QTSaleOrderDetail (
    OrderNo    text NOT NULL,
    SerialNo   integer NOT NULL,
    GoodsNo    text,
    ColorNo    text,
    SizeNo     text,
    Quantity   double precision,
    OrigPrice  double precision,
    Price      double precision,
    Discount   double precision,
    Amount     double precision,
    CKPrice    double precision,
    CKAmount   double precision,
    PriceFlag  integer,
    Memo       text,
    PRIMARY KEY (OrderNo, SerialNo)
);
-- The return lines of a sold bill (Memo 'Return:' + its OrderNo), summed at
-- every commit of a bill that returns its goods.
CREATE INDEX ix_qtsaledetail_returns ON QTSaleOrderDetail (Memo) WHERE Quantity < 0;

CREATE TABLE QTOnOverOrder (
    OrderNo         text PRIMARY KEY,
    ShopNo          text,
    CashierNo       text,
    OnTime          timestamp(0),
    OnBoxAmount     double precision,
    SaleAmount      double precision,
    CashAmount      double precision,
    CardAmount      double precision,
    BankCardAmount  double precision,
    Card1Amount     double precision,
    GetAmount       double precision,
    OverAmount      double precision,
    OverFlag        integer,
    OverTime        timestamp(0)
);

-- QTSpendConflict: spend-conflict.sql, run after this file.

-- Announcements from head office.
CREATE TABLE FZAffiche (
    AfficheNo       text PRIMARY KEY,
    AfficheDate     timestamp(0),
    AfficheMan      text,
    AfficheSubject  text,
    AfficheContent  text
);

-- Change counters ------------------------------------------------------------
-- Every insert and update of an incrementally downloaded table raises the
-- row's DownlogNo to a new value of the book's sequence, so a till's next
-- incremental download (rows with DownlogNo at least its recorded position)
-- picks the row up. A statement that itself raised DownlogNo above the old
-- value keeps the larger of the two, and the sequence is moved past it.

CREATE SEQUENCE downlog_seq;

CREATE FUNCTION raise_downlogno() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    seq text := format('%I.downlog_seq', TG_TABLE_SCHEMA);
    next_no bigint := nextval(seq);
    given bigint := NEW.downlogno;
BEGIN
    IF TG_OP = 'UPDATE' AND given IS NOT DISTINCT FROM OLD.downlogno THEN
        -- Not raised by the statement: the new number must lie above the old.
        IF given IS NOT NULL AND given >= next_no THEN
            next_no := given + 1;
            PERFORM setval(seq, next_no);
        END IF;
    ELSIF given IS NOT NULL AND given > next_no THEN
        next_no := given;
        PERFORM setval(seq, next_no);
    END IF;
    NEW.downlogno := next_no;
    RETURN NEW;
END
$$;

CREATE TRIGGER jbstore_downlogno BEFORE INSERT OR UPDATE ON JBStore
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER jbemployee_downlogno BEFORE INSERT OR UPDATE ON JBEmployee
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER jbgoods_downlogno BEFORE INSERT OR UPDATE ON JBGoods
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER qtvoucher_downlogno BEFORE INSERT OR UPDATE ON QTVoucher
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER qtshop_downlogno BEFORE INSERT OR UPDATE ON QTShop
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER qtshoptem_downlogno BEFORE INSERT OR UPDATE ON QTShopTem
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER qtcards_downlogno BEFORE INSERT OR UPDATE ON QTCards
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();
CREATE TRIGGER qtcashier_downlogno BEFORE INSERT OR UPDATE ON QTCashier
    FOR EACH ROW EXECUTE FUNCTION raise_downlogno();

-- Cards with a missing total ---------------------------------------------------
-- Every bill with a member card first sets the missing totals and balances of
-- all cards to 0 ("Update QTCards Set X=0 Where X Is Null"). These partial
-- indexes hold only the cards that still miss one, so on a large card table
-- the statements find the few rows to change without reading the whole table
-- (normally they find none).
CREATE INDEX ix_qtcards_null_totalsaleamount ON QTCards (CardNo) WHERE TotalSaleAmount IS NULL;
CREATE INDEX ix_qtcards_null_totalsalecount ON QTCards (CardNo) WHERE TotalSaleCount IS NULL;
CREATE INDEX ix_qtcards_null_pointtotal ON QTCards (CardNo) WHERE PointTotal IS NULL;
CREATE INDEX ix_qtcards_null_amount ON QTCards (CardNo) WHERE Amount IS NULL;
