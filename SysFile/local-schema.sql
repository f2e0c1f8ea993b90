-- The till's local database file SysFile/Zarel.db as delivered: every local
-- table (empty), the indexes the till looks rows up by, and the rows of the
-- system tables QTBill, DownLog, FuncKeySet and JBOrgan.
--
-- Column names bind with the head office (headoffice/sql/account-book.sql):
-- rows are copied between the two databases column by column by name.
-- Types: text TEXT, integer and flags INTEGER, numbers and money REAL,
-- date-times DATETIME holding "yyyy-MM-dd HH:mm:ss" text.
--
-- Master-data tables get plain (non-unique) indexes on their keys: the rows
-- come from head office, and a duplicate there must not break a download.

PRAGMA journal_mode=WAL;

BEGIN;

-- Goods and stock master data ------------------------------------------------

CREATE TABLE JBGoods (
    GoodsNo        TEXT,
    GoodsCode      TEXT,
    BarCode        TEXT,
    GoodsName      TEXT,
    GoodsTypeNo    TEXT,
    Model          TEXT,
    BaseUnit       TEXT,
    ProduceArea    TEXT,
    ProduceName    TEXT,
    SRefPrice      REAL,
    MinSPrice      REAL,
    MemberPrice    REAL,
    CostPrice      REAL,
    SUSRefPrice    REAL,
    SUMemberPrice  REAL,
    BUSRefPrice    REAL,
    BMemberPrice   REAL,
    SalesType      INTEGER,
    SalesPrice     REAL,
    SBeginDate     DATETIME,
    SEndDate       DATETIME,
    SalesQty       REAL,
    FinishSaleQty  REAL,
    DiscountFlag   INTEGER,
    StoreFlag      INTEGER,
    CSOptions      INTEGER,
    CGroupNo       TEXT,
    SGroupNo       TEXT,
    StopFlag       INTEGER,
    Clolor         TEXT,
    DownlogNo      INTEGER
);
CREATE INDEX IX_JBGoods_GoodsNo ON JBGoods (GoodsNo);
CREATE INDEX IX_JBGoods_BarCode ON JBGoods (BarCode);
CREATE INDEX IX_JBGoods_GoodsCode ON JBGoods (GoodsCode);
CREATE INDEX IX_JBGoods_GoodsName ON JBGoods (GoodsName);
CREATE INDEX IX_JBGoods_DownlogNo ON JBGoods (DownlogNo);

CREATE TABLE JBGoodsType (
    GoodsTypeNo    TEXT,
    GoodsTypeCode  TEXT,
    GoodsTypeName  TEXT
);
CREATE INDEX IX_JBGoodsType_GoodsTypeNo ON JBGoodsType (GoodsTypeNo);

CREATE TABLE JBClothBarCode (
    BarCode  TEXT,
    GoodsNo  TEXT,
    ColorNo  TEXT,
    SizeNo   TEXT
);
CREATE INDEX IX_JBClothBarCode_BarCode ON JBClothBarCode (BarCode);
CREATE INDEX IX_JBClothBarCode_GoodsNo ON JBClothBarCode (GoodsNo);

CREATE TABLE JBColor (
    ColorNo    TEXT,
    ColorCode  TEXT,
    ColorName  TEXT
);
CREATE INDEX IX_JBColor_ColorNo ON JBColor (ColorNo);

CREATE TABLE JBCGroup (
    CGroupNo    TEXT,
    CGroupCode  TEXT,
    CGroupName  TEXT
);
CREATE INDEX IX_JBCGroup_CGroupNo ON JBCGroup (CGroupNo);

CREATE TABLE JBCGroupDetail (
    CGroupNo  TEXT,
    ColorNo   TEXT
);
CREATE INDEX IX_JBCGroupDetail_CGroupNo ON JBCGroupDetail (CGroupNo);

CREATE TABLE JBSize (
    SizeNo    TEXT,
    SizeCode  TEXT,
    SizeName  TEXT
);
CREATE INDEX IX_JBSize_SizeNo ON JBSize (SizeNo);

CREATE TABLE JBSGroup (
    SGroupNo    TEXT,
    SGroupCode  TEXT,
    SGroupName  TEXT
);
CREATE INDEX IX_JBSGroup_SGroupNo ON JBSGroup (SGroupNo);

CREATE TABLE JBSGroupDetail (
    SGroupNo  TEXT,
    SizeNo    TEXT
);
CREATE INDEX IX_JBSGroupDetail_SGroupNo ON JBSGroupDetail (SGroupNo);

-- Organisation master data ---------------------------------------------------

CREATE TABLE JBStore (
    StoreNo    TEXT,
    StoreCode  TEXT,
    StoreName  TEXT,
    DownlogNo  INTEGER
);
CREATE INDEX IX_JBStore_StoreNo ON JBStore (StoreNo);
CREATE INDEX IX_JBStore_DownlogNo ON JBStore (DownlogNo);

CREATE TABLE JBEmployee (
    EmployeeNo      TEXT,
    EmployeeCode    TEXT,
    EmployeeName    TEXT,
    StopFlag        INTEGER,
    QTEmployeeFlag  INTEGER,
    DownlogNo       INTEGER
);
CREATE INDEX IX_JBEmployee_EmployeeNo ON JBEmployee (EmployeeNo);
CREATE INDEX IX_JBEmployee_EmployeeCode ON JBEmployee (EmployeeCode);
CREATE INDEX IX_JBEmployee_DownlogNo ON JBEmployee (DownlogNo);

-- Organisation settings; not downloaded, the file carries its own row.
CREATE TABLE JBOrgan (
    OrganNo    TEXT,
    OrganName  TEXT,
    FirstLen   INTEGER,
    LastLen    INTEGER
);

CREATE TABLE QTShop (
    ShopNo     TEXT,
    ShopCode   TEXT,
    ShopName   TEXT,
    StoreNo    TEXT,
    IsRegist   INTEGER,
    DownlogNo  INTEGER
);
CREATE INDEX IX_QTShop_ShopNo ON QTShop (ShopNo);
CREATE INDEX IX_QTShop_DownlogNo ON QTShop (DownlogNo);

CREATE TABLE QTShopTem (
    ShopTemNo  TEXT,
    ShopNo     TEXT,
    TemName    TEXT,
    Memo       TEXT,
    DownlogNo  INTEGER
);
CREATE INDEX IX_QTShopTem_ShopTemNo ON QTShopTem (ShopTemNo);
CREATE INDEX IX_QTShopTem_DownlogNo ON QTShopTem (DownlogNo);

CREATE TABLE QTCashier (
    CashierNo    TEXT,
    CashierCode  TEXT,
    CashierName  TEXT,
    ShopNo       TEXT,
    Password     TEXT,
    DownlogNo    INTEGER
);
CREATE INDEX IX_QTCashier_CashierNo ON QTCashier (CashierNo);
CREATE INDEX IX_QTCashier_CashierCode ON QTCashier (CashierCode, ShopNo);
CREATE INDEX IX_QTCashier_DownlogNo ON QTCashier (DownlogNo);

CREATE TABLE QTCashierRight (
    CashierNo  TEXT,
    RightID    INTEGER
);
CREATE INDEX IX_QTCashierRight_CashierNo ON QTCashierRight (CashierNo);

CREATE TABLE QTSysSet (
    SysSetNo          TEXT,
    AmountPoint       INTEGER,
    PerJFAmount       REAL,
    BackDays          INTEGER,
    Voucher           INTEGER,
    SPNotDiscount     INTEGER,
    VIPNotDiscount    INTEGER,
    Header            TEXT,
    HeaderExplain     TEXT,
    Footer            TEXT,
    FooterExplain     TEXT,
    PrintContent      TEXT,
    PrintDiscount     INTEGER,
    PrintCardNo       INTEGER,
    PrintOrderNo      INTEGER,
    PrintDisAmount    INTEGER,
    PrintPOSEmployee  INTEGER
);
CREATE INDEX IX_QTSysSet_SysSetNo ON QTSysSet (SysSetNo);

-- Member cards and vouchers --------------------------------------------------

CREATE TABLE QTCards (
    CardNo           TEXT,
    CardsCode        TEXT,
    HolderNAme       TEXT,
    CardType         TEXT,
    SalesType        TEXT,
    Discount         REAL,
    Password         TEXT,
    Sex              TEXT,
    SendDate         DATETIME,
    BeginDate        DATETIME,
    BirhtDate        DATETIME,
    Telephone        TEXT,
    Address          TEXT,
    PostNo           TEXT,
    IDCardType       TEXT,
    IDCardNo         TEXT,
    SendOperator     TEXT,
    Amount           REAL,
    TotalSaleAmount  REAL,
    TotalSaleCount   INTEGER,
    PointTotal       REAL,
    StopFlag         INTEGER,
    DownLogNo        INTEGER
);
CREATE INDEX IX_QTCards_CardNo ON QTCards (CardNo);
CREATE INDEX IX_QTCards_CardsCode ON QTCards (CardsCode);
CREATE INDEX IX_QTCards_Telephone ON QTCards (Telephone);
CREATE INDEX IX_QTCards_DownLogNo ON QTCards (DownLogNo);
-- Every bill with a member card first sets the missing totals and balances of
-- all cards to 0; these partial indexes hold only the cards that still miss
-- one, so those statements do not read the whole card table.
CREATE INDEX IX_QTCards_Null_TotalSaleAmount ON QTCards (CardNo) WHERE TotalSaleAmount IS NULL;
CREATE INDEX IX_QTCards_Null_TotalSaleCount ON QTCards (CardNo) WHERE TotalSaleCount IS NULL;
CREATE INDEX IX_QTCards_Null_PointTotal ON QTCards (CardNo) WHERE PointTotal IS NULL;
CREATE INDEX IX_QTCards_Null_Amount ON QTCards (CardNo) WHERE Amount IS NULL;

CREATE TABLE QTCardDiscount (
    IntegralNo  TEXT,
    DownAmount  REAL,
    UpAmount    REAL,
    Discount    REAL
);
CREATE INDEX IX_QTCardDiscount_IntegralNo ON QTCardDiscount (IntegralNo);

CREATE TABLE QTAddCardAmount (
    AddCardNo  TEXT,
    CardsCode  TEXT,
    AddDate    DATETIME,
    Operator   TEXT,
    EndAmount  REAL,
    Amount     REAL
);
CREATE INDEX IX_QTAddCardAmount_AddCardNo ON QTAddCardAmount (AddCardNo);
CREATE INDEX IX_QTAddCardAmount_CardsCode ON QTAddCardAmount (CardsCode);

CREATE TABLE QTVoucher (
    VoucherNo    TEXT,
    VoucherCode  TEXT,
    Amount       REAL,
    BeginDate    DATETIME,
    EndDate      DATETIME,
    IsBack       INTEGER,
    DownLogNo    INTEGER
);
CREATE INDEX IX_QTVoucher_VoucherNo ON QTVoucher (VoucherNo);
CREATE INDEX IX_QTVoucher_VoucherCode ON QTVoucher (VoucherCode);
CREATE INDEX IX_QTVoucher_DownLogNo ON QTVoucher (DownLogNo);

-- Sales and shifts -----------------------------------------------------------

CREATE TABLE QTSaleOrder (
    OrderNo         TEXT NOT NULL PRIMARY KEY,
    OrderDate       DATETIME,
    ShopNo          TEXT,
    StoreNo         TEXT,
    CashierNo       TEXT,
    EmployeeNo      TEXT,
    OnOverOrderNo   TEXT,
    Discount        REAL,
    Amount          REAL,
    RealAmount      REAL,
    AdjustAmount    REAL,
    CashAmount      REAL,
    CardAmount      REAL,
    BankCardAmount  REAL,
    Card1Amount     REAL,
    BackAmount      REAL,
    CardCode        TEXT,
    CardNo1         TEXT,
    BankCardNo      TEXT,
    TotalFlag       INTEGER,
    Memo            TEXT
);
CREATE INDEX IX_QTSaleOrder_OnOverOrderNo ON QTSaleOrder (OnOverOrderNo);
CREATE INDEX IX_QTSaleOrder_OrderDate ON QTSaleOrder (OrderDate);

CREATE TABLE QTSaleOrderDetail (
    OrderNo    TEXT NOT NULL,
    SerialNo   INTEGER NOT NULL,
    GoodsNo    TEXT,
    ColorNo    TEXT,
    SizeNo     TEXT,
    Quantity   REAL,
    OrigPrice  REAL,
    Price      REAL,
    Discount   REAL,
    Amount     REAL,
    CKPrice    REAL,
    CKAmount   REAL,
    PriceFlag  INTEGER,
    Memo       TEXT,
    PRIMARY KEY (OrderNo, SerialNo)
);

-- Held bills: the same columns as the sales bills.
CREATE TABLE QTHalSaleOrder (
    OrderNo         TEXT NOT NULL PRIMARY KEY,
    OrderDate       DATETIME,
    ShopNo          TEXT,
    StoreNo         TEXT,
    CashierNo       TEXT,
    EmployeeNo      TEXT,
    OnOverOrderNo   TEXT,
    Discount        REAL,
    Amount          REAL,
    RealAmount      REAL,
    AdjustAmount    REAL,
    CashAmount      REAL,
    CardAmount      REAL,
    BankCardAmount  REAL,
    Card1Amount     REAL,
    BackAmount      REAL,
    CardCode        TEXT,
    CardNo1         TEXT,
    BankCardNo      TEXT,
    TotalFlag       INTEGER,
    Memo            TEXT
);

CREATE TABLE QTHalSaleOrderDetail (
    OrderNo    TEXT NOT NULL,
    SerialNo   INTEGER NOT NULL,
    GoodsNo    TEXT,
    ColorNo    TEXT,
    SizeNo     TEXT,
    Quantity   REAL,
    OrigPrice  REAL,
    Price      REAL,
    Discount   REAL,
    Amount     REAL,
    CKPrice    REAL,
    CKAmount   REAL,
    PriceFlag  INTEGER,
    Memo       TEXT,
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE QTOnOverOrder (
    OrderNo         TEXT NOT NULL PRIMARY KEY,
    ShopNo          TEXT,
    CashierNo       TEXT,
    OnTime          DATETIME,
    OnBoxAmount     REAL,
    SaleAmount      REAL,
    CashAmount      REAL,
    CardAmount      REAL,
    BankCardAmount  REAL,
    Card1Amount     REAL,
    GetAmount       REAL,
    OverAmount      REAL,
    OverFlag        INTEGER,
    OverTime        DATETIME
);

-- Local system tables --------------------------------------------------------

CREATE TABLE QTBill (
    BillName  TEXT PRIMARY KEY,
    BillDate  DATETIME,
    BillLine  INTEGER,
    PreNo     TEXT
);

-- Tenders of a bill committed online that are still to be added to the
-- local shift record: written before the head office's commit, deleted in
-- the same local transaction that adds them. A row left by a crash is
-- settled by asking the head office whether the bill exists.
CREATE TABLE QTShiftPending (
    OrderNo         TEXT NOT NULL PRIMARY KEY,
    OnOverOrderNo   TEXT NOT NULL,
    CashAmount      REAL,
    CardAmount      REAL,
    BankCardAmount  REAL,
    Card1Amount     REAL
);

CREATE TABLE DownLog (
    DownTable  TEXT PRIMARY KEY,
    DownLogNo  INTEGER
);

-- Scratch list of goods changed on the server during a download. Not unique:
-- it is filled from head-office rows.
CREATE TABLE GoodsTemp (
    GoodsNo  TEXT
);
CREATE INDEX IX_GoodsTemp_GoodsNo ON GoodsTemp (GoodsNo);

CREATE TABLE FuncKeySet (
    FunName       TEXT PRIMARY KEY,
    FuncMemo      TEXT,
    KeyString     TEXT,
    NewKeyString  TEXT,
    Memo          TEXT
);

-- System rows ----------------------------------------------------------------

INSERT INTO QTBill (BillName, BillDate, BillLine, PreNo) VALUES
    ('SaleOrder',   NULL, 1, 'XS'),
    ('OnOverOrder', NULL, 1, 'JB');

INSERT INTO DownLog (DownTable, DownLogNo) VALUES
    ('JBStore', 0),
    ('JBEmployee', 0),
    ('JBGoods', 0),
    ('QTVoucher', 0),
    ('QTShop', 0),
    ('QTShopTem', 0),
    ('QTCards', 0),
    ('QTCashier', 0);

INSERT INTO JBOrgan (OrganNo, OrganName, FirstLen, LastLen) VALUES ('0001', '', 0, 0);

-- The sale screen's commands with their default keys, as the key recorder
-- writes key texts.
INSERT INTO FuncKeySet (FunName, FuncMemo, KeyString, NewKeyString, Memo) VALUES
    ('Help',           'Open the help file',                                  'F1',          '', ''),
    ('ShoppingGuide',  'Choose the shopping guide of the bill',               'F2',          '', ''),
    ('BillDiscount',   'Discount the whole bill',                             'F3',          '', ''),
    ('MemberCard',     'Put a member card on the bill',                       'F4',          '', ''),
    ('GoodsEntry',     'Go to the goods entry',                               'F5',          '', ''),
    ('QuantityEntry',  'Go to the quantity entry',                            'F6',          '', ''),
    ('PriceEntry',     'Go to the price entry',                               'F7',          '', ''),
    ('LineDiscount',   'Discount the next goods line',                        'F8',          '', ''),
    ('Present',        'Give the current line away as a present',             'F9',          '', ''),
    ('HaltBill',       'Halt (hold) the bill',                                'F10',         '', ''),
    ('GetHaltBill',    'Get a halted bill back',                              'F11',         '', ''),
    ('Gathering',      'Take the payment of the bill',                        'F12',         '', ''),
    ('DualScreen',     'Open the customer''s second screen',                  'Ctrl+D',      '', ''),
    ('TakeCash',       'Take cash from the cash drawer',                      'Ctrl+Q',      '', ''),
    ('ReturnGoods',    'Return goods of an earlier bill',                     'Ctrl+T',      '', ''),
    ('EditQuantities', 'Edit the quantities in the bill grid',                'Ctrl+B',      '', ''),
    ('DeleteBill',     'Delete the whole bill',                               'Ctrl+Delete', '', ''),
    ('FunctionKeys',   'Define the function keys',                            'Ctrl+J',      '', ''),
    ('LockMachine',    'Lock the till',                                       'Ctrl+K',      '', ''),
    ('UploadData',     'Send the offline data up to the server',              'Ctrl+S',      '', ''),
    ('DownloadData',   'Download the basic data from the server',             'Ctrl+X',      '', ''),
    ('DesignReceipt',  'Design the receipt template',                         'Ctrl+Alt+Y',  '', ''),
    ('SwitchWorkMode', 'Switch between linked-net and off-net sale',          'Ctrl+Alt+Z',  '', ''),
    ('EditQuantity',   'Edit the quantity of the current line',               'Up Arrow',    '', ''),
    ('EditPrice',      'Edit the price of the current line',                  'Right Arrow', '', ''),
    ('EditDiscount',   'Edit the discount of the current line',               'Down Arrow',  '', ''),
    ('EditMemo',       'Edit the memo of the current line',                   'Ctrl+N',      '', ''),
    ('ExitSystem',     'Exit the sale screen',                                'Esc',         '', ''),
    ('DeleteLine',     'Delete the current line of the bill grid',            'Delete',      '', '');

COMMIT;
