-- The goods search of one account book: P_QTSelectGoods and the indexes its
-- partial match uses. Run in the book's search_path after account-book.sql;
-- running it again on an existing book (headoffice/update-goods-search)
-- brings the book's goods search up to date and changes no data.

-- Trigram indexes on the lower-case searched columns answer the partial
-- match for texts of three characters or more (shorter texts read the
-- table). pg_trgm lives in schema public, shared by every book.
CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA public;
CREATE INDEX IF NOT EXISTS ix_jbgoods_search_barcode ON JBGoods USING gin (lower(BarCode) public.gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_jbgoods_search_goodscode ON JBGoods USING gin (lower(GoodsCode) public.gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_jbgoods_search_goodsname ON JBGoods USING gin (lower(GoodsName) public.gin_trgm_ops);

-- Goods search ---------------------------------------------------------------
-- P_QTSelectGoods(goods, selecttype): the goods rows a typed or scanned text
-- names, tried in this order, the first step with rows giving the result:
--   MBarCode  the colour/size bar code (the text cut by FirstLen/LastLen of
--             the first JBOrgan row)
--   BarCode   the goods bar code equal to the whole text
--   Code      the goods code equal to the text
--   Name      the goods name equal to the text
--   Dazz      bar code, code or name containing the text (any case)
-- Withdrawn goods (StopFlag 1) are never returned; a StopFlag without value
-- counts as 0. The text is data only: no character of it acts as a pattern
-- (Dazz turns it into a LIKE pattern with %, _ and \ escaped, for the
-- indexes, and keeps the containment test on the rows they give).
-- Outside MBarCode, ColorNo/ColorName/SizeNo/SizeName carry the goods column
-- Clolor as placeholders. selecttype is accepted for the call's shape and
-- not used. Rows of one step come in GoodsNo order (MBarCode by BarCode,
-- GoodsNo), Dazz rows in GoodsCode order (no code last), then GoodsNo.
--
-- P_QTSelectGoodsPage(goods, selecttype, afterstep, aftercode, afterno,
-- pagesize): the same rows a page at a time, as the till reads them: at most
-- pagesize rows (every row when NULL) in the same order, following the row
-- whose ReturnType, GoodsCode and GoodsNo are afterstep, aftercode and
-- afterno (from the first row when afterstep is NULL). A page after the
-- first continues in the step of the row it follows. Each page is planned
-- for its text and its size, so its rows leave as they are found: a page of
-- a partial match walks the goods in code order when the text is common and
-- sorts the few rows the indexes give when it is rare.

CREATE OR REPLACE FUNCTION P_QTSelectGoodsPage(goods text, selecttype integer, afterstep text,
                                               aftercode text, afterno text, pagesize integer)
RETURNS TABLE (
    ReturnType     text,
    GoodsNo        text,
    ColorNo        text,
    ColorName      text,
    SizeNo         text,
    SizeName       text,
    BarCode        text,
    GoodsCode      text,
    GoodsName      text,
    ProduceArea    text,
    ProduceName    text,
    Model          text,
    BaseUnit       text,
    MinSPrice      double precision,
    SRefPrice      double precision,
    CostPrice      double precision,
    MemberPrice    double precision,
    StoreFlag      integer,
    DiscountFlag   integer,
    UnitRate       double precision,
    CGroupNo       text,
    SGroupNo       text,
    CSOptions      integer,
    SUSRefPrice    double precision,
    SUMemberPrice  double precision,
    BUSRefPrice    double precision,
    BMemberPrice   double precision,
    SalesType      integer,
    SalesPrice     double precision,
    SBeginDate     timestamp(0),
    SEndDate       timestamp(0),
    SalesQty       double precision,
    FinishSaleQty  double precision
)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    first_len integer := 0;
    last_len integer := 0;
    cut text;
    needle text := lower(goods);
    pattern text;
    dazz text;
BEGIN
    IF goods IS NULL OR pagesize < 1 THEN
        RETURN;
    END IF;

    IF afterstep IS NULL OR afterstep = 'MBarCode' THEN
        SELECT COALESCE(o.FirstLen, 0), COALESCE(o.LastLen, 0)
          INTO first_len, last_len
          FROM JBOrgan o
         LIMIT 1;
        first_len := GREATEST(COALESCE(first_len, 0), 0);
        last_len := GREATEST(COALESCE(last_len, 0), 0);
        cut := substr(goods, first_len + 1, GREATEST(length(goods) - first_len - last_len, 0));

        RETURN QUERY
        SELECT 'MBarCode'::text, b.GoodsNo, b.ColorNo, c.ColorName, b.SizeNo, s.SizeName,
               b.BarCode, g.GoodsCode, g.GoodsName, g.ProduceArea, g.ProduceName, g.Model,
               g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, g.MemberPrice, g.StoreFlag,
               g.DiscountFlag, 1::double precision, g.CGroupNo, g.SGroupNo, g.CSOptions,
               g.SUSRefPrice, g.SUMemberPrice, g.BUSRefPrice, g.BMemberPrice, g.SalesType,
               g.SalesPrice, g.SBeginDate, g.SEndDate, g.SalesQty, g.FinishSaleQty
          FROM JBClothBarCode b
          JOIN JBGoods g ON g.GoodsNo = b.GoodsNo
          LEFT JOIN JBColor c ON c.ColorNo = b.ColorNo
          LEFT JOIN JBSize s ON s.SizeNo = b.SizeNo
         WHERE b.BarCode = cut AND COALESCE(g.StopFlag, 0) <> 1
           AND (afterno IS NULL OR b.GoodsNo > afterno)
         ORDER BY b.BarCode, b.GoodsNo
         LIMIT pagesize;
        IF FOUND OR afterstep IS NOT NULL THEN RETURN; END IF;
    END IF;

    IF afterstep IS NULL OR afterstep = 'BarCode' THEN
        RETURN QUERY
        SELECT 'BarCode'::text, g.GoodsNo, g.Clolor, g.Clolor, g.Clolor, g.Clolor,
               g.BarCode, g.GoodsCode, g.GoodsName, g.ProduceArea, g.ProduceName, g.Model,
               g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, g.MemberPrice, g.StoreFlag,
               g.DiscountFlag, 1::double precision, g.CGroupNo, g.SGroupNo, g.CSOptions,
               g.SUSRefPrice, g.SUMemberPrice, g.BUSRefPrice, g.BMemberPrice, g.SalesType,
               g.SalesPrice, g.SBeginDate, g.SEndDate, g.SalesQty, g.FinishSaleQty
          FROM JBGoods g
         WHERE g.BarCode = goods AND COALESCE(g.StopFlag, 0) <> 1
           AND (afterno IS NULL OR g.GoodsNo > afterno)
         ORDER BY g.GoodsNo
         LIMIT pagesize;
        IF FOUND OR afterstep IS NOT NULL THEN RETURN; END IF;
    END IF;

    IF afterstep IS NULL OR afterstep = 'Code' THEN
        RETURN QUERY
        SELECT 'Code'::text, g.GoodsNo, g.Clolor, g.Clolor, g.Clolor, g.Clolor,
               g.BarCode, g.GoodsCode, g.GoodsName, g.ProduceArea, g.ProduceName, g.Model,
               g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, g.MemberPrice, g.StoreFlag,
               g.DiscountFlag, 1::double precision, g.CGroupNo, g.SGroupNo, g.CSOptions,
               g.SUSRefPrice, g.SUMemberPrice, g.BUSRefPrice, g.BMemberPrice, g.SalesType,
               g.SalesPrice, g.SBeginDate, g.SEndDate, g.SalesQty, g.FinishSaleQty
          FROM JBGoods g
         WHERE g.GoodsCode = goods AND COALESCE(g.StopFlag, 0) <> 1
           AND (afterno IS NULL OR g.GoodsNo > afterno)
         ORDER BY g.GoodsNo
         LIMIT pagesize;
        IF FOUND OR afterstep IS NOT NULL THEN RETURN; END IF;
    END IF;

    IF afterstep IS NULL OR afterstep = 'Name' THEN
        RETURN QUERY
        SELECT 'Name'::text, g.GoodsNo, g.Clolor, g.Clolor, g.Clolor, g.Clolor,
               g.BarCode, g.GoodsCode, g.GoodsName, g.ProduceArea, g.ProduceName, g.Model,
               g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, g.MemberPrice, g.StoreFlag,
               g.DiscountFlag, 1::double precision, g.CGroupNo, g.SGroupNo, g.CSOptions,
               g.SUSRefPrice, g.SUMemberPrice, g.BUSRefPrice, g.BMemberPrice, g.SalesType,
               g.SalesPrice, g.SBeginDate, g.SEndDate, g.SalesQty, g.FinishSaleQty
          FROM JBGoods g
         WHERE g.GoodsName = goods AND COALESCE(g.StopFlag, 0) <> 1
           AND (afterno IS NULL OR g.GoodsNo > afterno)
         ORDER BY g.GoodsNo
         LIMIT pagesize;
        IF FOUND OR afterstep IS NOT NULL THEN RETURN; END IF;
    END IF;

    IF afterstep IS NOT NULL AND afterstep <> 'Dazz' THEN
        RETURN;
    END IF;
    -- Planned for each text and page: the indexes serve a pattern with
    -- trigrams, a shorter one reads the table.
    pattern := '%' || replace(replace(replace(needle, '\', '\\'), '%', '\%'), '_', '\_') || '%';
    dazz :=
    'SELECT ''Dazz''::text, g.GoodsNo, g.Clolor, g.Clolor, g.Clolor, g.Clolor,
            g.BarCode, g.GoodsCode, g.GoodsName, g.ProduceArea, g.ProduceName, g.Model,
            g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, g.MemberPrice, g.StoreFlag,
            g.DiscountFlag, 1::double precision, g.CGroupNo, g.SGroupNo, g.CSOptions,
            g.SUSRefPrice, g.SUMemberPrice, g.BUSRefPrice, g.BMemberPrice, g.SalesType,
            g.SalesPrice, g.SBeginDate, g.SEndDate, g.SalesQty, g.FinishSaleQty
       FROM JBGoods g
      WHERE COALESCE(g.StopFlag, 0) <> 1
        AND (lower(g.BarCode) LIKE $2 OR lower(g.GoodsCode) LIKE $2 OR lower(g.GoodsName) LIKE $2)
        AND (strpos(lower(g.BarCode), $1) > 0
             OR strpos(lower(g.GoodsCode), $1) > 0
             OR strpos(lower(g.GoodsName), $1) > 0)';
    IF afterstep IS NULL THEN
        RETURN QUERY EXECUTE dazz || ' ORDER BY g.GoodsCode, g.GoodsNo LIMIT $5'
        USING needle, pattern, aftercode, afterno, pagesize;
    ELSIF aftercode IS NOT NULL THEN
        -- The rest of the coded goods, then the goods without a code.
        RETURN QUERY EXECUTE
            'SELECT * FROM ((' || dazz || ' AND (g.GoodsCode, g.GoodsNo) > ($3, $4)
                                         ORDER BY g.GoodsCode, g.GoodsNo LIMIT $5)
                            UNION ALL
                            (' || dazz || ' AND g.GoodsCode IS NULL ORDER BY g.GoodsNo LIMIT $5)) page
             ORDER BY 8, 2 LIMIT $5'
        USING needle, pattern, aftercode, afterno, pagesize;
    ELSE
        RETURN QUERY EXECUTE dazz || ' AND g.GoodsCode IS NULL AND g.GoodsNo > $4 ORDER BY g.GoodsNo LIMIT $5'
        USING needle, pattern, aftercode, afterno, pagesize;
    END IF;
END
$$;

-- Every row at once, for callers that read the whole result.
CREATE OR REPLACE FUNCTION P_QTSelectGoods(goods text, selecttype integer)
RETURNS TABLE (
    ReturnType     text,
    GoodsNo        text,
    ColorNo        text,
    ColorName      text,
    SizeNo         text,
    SizeName       text,
    BarCode        text,
    GoodsCode      text,
    GoodsName      text,
    ProduceArea    text,
    ProduceName    text,
    Model          text,
    BaseUnit       text,
    MinSPrice      double precision,
    SRefPrice      double precision,
    CostPrice      double precision,
    MemberPrice    double precision,
    StoreFlag      integer,
    DiscountFlag   integer,
    UnitRate       double precision,
    CGroupNo       text,
    SGroupNo       text,
    CSOptions      integer,
    SUSRefPrice    double precision,
    SUMemberPrice  double precision,
    BUSRefPrice    double precision,
    BMemberPrice   double precision,
    SalesType      integer,
    SalesPrice     double precision,
    SBeginDate     timestamp(0),
    SEndDate       timestamp(0),
    SalesQty       double precision,
    FinishSaleQty  double precision
)
LANGUAGE sql STABLE AS $$
    SELECT * FROM P_QTSelectGoodsPage(goods, selecttype, NULL, NULL, NULL, NULL)
$$;

-- P_QTSelectGoodsChoicePage(goods, selecttype, afterstep, aftercode, afterno,
-- pagesize): the page of P_QTSelectGoodsPage with what the colour and size
-- windows list, so that choosing a colour and a size asks the server
-- nothing more. ColorChoices holds the colours of the row's colour group
-- (CSOptions 1 or 3) and SizeChoices the sizes of its size group (CSOptions 2
-- or 3), each as code, chr(31), name, the entries joined by chr(30) in code
-- order (an empty text for a group without entries). A colour/size bar code
-- row names its colour and size already and carries neither, nor does a row
-- whose goods need no colour (or size). Groups hold a few entries each, so
-- each row carries its own lists.
CREATE OR REPLACE FUNCTION P_QTSelectGoodsChoicePage(goods text, selecttype integer, afterstep text,
                                                     aftercode text, afterno text, pagesize integer)
RETURNS TABLE (
    ReturnType     text,
    GoodsNo        text,
    ColorNo        text,
    ColorName      text,
    SizeNo         text,
    SizeName       text,
    BarCode        text,
    GoodsCode      text,
    GoodsName      text,
    ProduceArea    text,
    ProduceName    text,
    Model          text,
    BaseUnit       text,
    MinSPrice      double precision,
    SRefPrice      double precision,
    CostPrice      double precision,
    MemberPrice    double precision,
    StoreFlag      integer,
    DiscountFlag   integer,
    UnitRate       double precision,
    CGroupNo       text,
    SGroupNo       text,
    CSOptions      integer,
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
    ColorChoices   text,
    SizeChoices    text
)
LANGUAGE sql STABLE AS $$
    SELECT p.ReturnType, p.GoodsNo, p.ColorNo, p.ColorName, p.SizeNo, p.SizeName, p.BarCode, p.GoodsCode,
           p.GoodsName, p.ProduceArea, p.ProduceName, p.Model, p.BaseUnit, p.MinSPrice, p.SRefPrice, p.CostPrice,
           p.MemberPrice, p.StoreFlag, p.DiscountFlag, p.UnitRate, p.CGroupNo, p.SGroupNo, p.CSOptions,
           p.SUSRefPrice, p.SUMemberPrice, p.BUSRefPrice, p.BMemberPrice, p.SalesType, p.SalesPrice,
           p.SBeginDate, p.SEndDate, p.SalesQty, p.FinishSaleQty,
           CASE WHEN p.ReturnType <> 'MBarCode' AND p.CSOptions IN (1, 3) THEN COALESCE(colours.list, '') END,
           CASE WHEN p.ReturnType <> 'MBarCode' AND p.CSOptions IN (2, 3) THEN COALESCE(sizes.list, '') END
      FROM P_QTSelectGoodsPage(goods, selecttype, afterstep, aftercode, afterno, pagesize)
           WITH ORDINALITY AS p(ReturnType, GoodsNo, ColorNo, ColorName, SizeNo, SizeName, BarCode, GoodsCode,
                                GoodsName, ProduceArea, ProduceName, Model, BaseUnit, MinSPrice, SRefPrice,
                                CostPrice, MemberPrice, StoreFlag, DiscountFlag, UnitRate, CGroupNo, SGroupNo,
                                CSOptions, SUSRefPrice, SUMemberPrice, BUSRefPrice, BMemberPrice, SalesType,
                                SalesPrice, SBeginDate, SEndDate, SalesQty, FinishSaleQty, n)
      LEFT JOIN (SELECT a.CGroupNo, string_agg(a.ColorNo || chr(31) || COALESCE(b.ColorName, ''), chr(30)
                                               ORDER BY a.ColorNo) AS list
                   FROM JBCGroupDetail a LEFT JOIN JBColor b ON b.ColorNo = a.ColorNo
                  GROUP BY a.CGroupNo) colours ON colours.CGroupNo = p.CGroupNo
      LEFT JOIN (SELECT a.SGroupNo, string_agg(a.SizeNo || chr(31) || COALESCE(b.SizeName, ''), chr(30)
                                               ORDER BY a.SizeNo) AS list
                   FROM JBSGroupDetail a LEFT JOIN JBSize b ON b.SizeNo = a.SizeNo
                  GROUP BY a.SGroupNo) sizes ON sizes.SGroupNo = p.SGroupNo
     ORDER BY p.n
$$;
