-- Demo data of a clothing-shop chain for one account book.
--
--   SET search_path TO "<BookName>", public;
--   CALL public.zarel_demo_data('small', 0.42);
--
-- Fills the (empty) tables of the account book in the current search_path.
-- The fixed rows described in headoffice/README.md come first and are the same
-- at every scale; the bulk rows after them are drawn from random() after
-- setseed(seed), so the same scale and seed give the same data (dates are
-- placed around the day the data is made). Everything is set-based, so the
-- large scale takes minutes.
--   small: about 300 goods, 3,000 colour/size bar codes, 500 member cards
--   large: 100,000 goods, about 1,000,000 colour/size bar codes, 200,000 cards

CREATE OR REPLACE PROCEDURE public.zarel_demo_data(scale text, seed double precision)
LANGUAGE plpgsql AS $$
DECLARE
    n_goods integer;
    n_cards integer;
    n_vouchers integer;
    today timestamp(0) := date_trunc('day', localtimestamp)::timestamp(0);
    adjectives text[] := ARRAY['Classic','Slim','Relaxed','Vintage','Urban','Soft','Light',
        'Essential','Tailored','Oversized','Cropped','Casual','Smart','Cosy','Stretch'];
    materials text[] := ARRAY['Cotton','Linen','Denim','Wool','Silk','Jersey','Fleece',
        'Corduroy','Cashmere','Poplin','Twill','Velvet'];
    -- Goods types 01..11 and the items of each.
    items text[] := ARRAY['T-Shirt','Shirt','Jeans','Trousers','Dress','Skirt','Jacket',
        'Coat','Sweater','Scarf','Sneakers'];
    makers text[] := ARRAY['Nordvik Textiles','Harbour Garments','Lindqvist & Co.',
        'Eastwind Apparel','Bergstrom Mills','Coastline Clothing'];
    first_names text[] := ARRAY['Anna','Bo','Clara','David','Elin','Frida','Gustav','Hanna',
        'Isak','Julia','Karl','Linnea','Magnus','Nils','Olivia','Per','Rut','Stina','Tove',
        'Viktor','Wilma','Axel','Ebba','Hugo'];
    last_names text[] := ARRAY['Andersson','Berg','Carlsson','Dahl','Ek','Forsberg','Gran',
        'Holm','Isaksson','Jonsson','Kvist','Lund','Moberg','Nord','Olsson','Palm',
        'Qvarnstrom','Rask','Sjoberg','Torn','Ulander','Vik','Wall','Ostlund'];
    streets text[] := ARRAY['Harbour Street','Mill Road','Linden Avenue','Station Square',
        'Birch Lane','Market Street','Church Road','Lake View'];
BEGIN
    IF scale = 'small' THEN
        n_goods := 300; n_cards := 500; n_vouchers := 60;
    ELSIF scale = 'large' THEN
        n_goods := 100000; n_cards := 200000; n_vouchers := 20000;
    ELSE
        RAISE EXCEPTION 'unknown scale %, use small or large', scale;
    END IF;
    PERFORM setseed(seed);

    -- Organisation -----------------------------------------------------------
    INSERT INTO JBOrgan (OrganNo, OrganName, FirstLen, LastLen)
    VALUES ('0001', 'Zarel Clothing Co.', 0, 0);

    INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES
        ('0001', 'admin', 'Head office administrator'),
        ('0002', 'buyer', 'Buyer'),
        ('0003', 'stock', 'Stock keeper');

    INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES
        ('01', '01', 'Downtown store room'),
        ('02', '02', 'Riverside store room'),
        ('03', '03', 'Airport store room'),
        ('04', '04', 'Outlet store room'),
        ('09', '09', 'Central warehouse');

    INSERT INTO QTShop (ShopNo, ShopCode, ShopName, StoreNo, IsRegist) VALUES
        ('01', '01', 'Zarel Downtown', '01', 0),
        ('02', '02', 'Zarel Riverside', '02', 1),
        ('03', '03', 'Zarel Airport', '03', 1),
        ('04', '04', 'Zarel Outlet', '04', 1);

    INSERT INTO QTShopTem (ShopTemNo, ShopNo, TemName, Memo) VALUES
        ('01', '01', 'Standard receipt', ''),
        ('02', '02', 'Standard receipt', ''),
        ('03', '03', 'Travel receipt', 'Tax-free form on request'),
        ('04', '04', 'Outlet receipt', 'No exchange on outlet goods');

    INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo, Password) VALUES
        ('1111000001', '001', 'Tovali',       '01', '1234'),
        ('1111000002', '002', 'Mira Sandvik', '01', '2222'),
        ('1111000003', '003', 'Oren Blake',   '01', '3333'),
        ('1111000004', '004', 'Lina Petrov',  '01', ''),
        ('1111000005', '005', 'Kai Jensen',   '02', '5555'),
        ('1111000006', '006', 'Ruth Aalto',   '03', '6666');

    INSERT INTO QTCashierRight (CashierNo, RightID)
    SELECT '1111000001', r FROM generate_series(1, 17) r
    UNION ALL
    SELECT '1111000002', r FROM generate_series(1, 17) r WHERE r NOT IN (8, 9, 10)
    UNION ALL
    SELECT '1111000004', r FROM generate_series(1, 3) r
    UNION ALL
    SELECT '1111000005', r FROM generate_series(1, 17) r
    UNION ALL
    SELECT '1111000006', r FROM generate_series(1, 7) r;
    -- 1111000003 holds no right at all.

    INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, StopFlag, QTEmployeeFlag) VALUES
        ('0001', '101', 'Anna Berg',   0,    1),
        ('0002', '102', 'Jonas Holm',  0,    1),
        ('0003', '103', 'Petra Lund',  1,    1),
        ('0004', '104', 'Sven Dahl',   NULL, 1),
        ('0005', '105', 'Eva Nilsson', 0,    0),
        ('0006', '106', 'Leo Sund',    0,    1);

    INSERT INTO QTSysSet (SysSetNo, AmountPoint, PerJFAmount, BackDays, Voucher,
        SPNotDiscount, VIPNotDiscount, Header, HeaderExplain, Footer, FooterExplain,
        PrintContent, PrintDiscount, PrintCardNo, PrintOrderNo, PrintDisAmount, PrintPOSEmployee)
    VALUES ('01', 2, 10, 7, 1, 1, 0, 'Zarel Clothes', 'Thank you for shopping with us',
        'Exchange within 7 days with this receipt', 'www.zarel.example',
        'Name+Qty+Price+Amount', 1, 1, 1, 1, 1);

    INSERT INTO FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheSubject, AfficheContent) VALUES
        ('0001', today - interval '1 day' + interval '9 hours', 'Head office',
         'Spring collection arrives', 'The spring collection is in the central warehouse. Shops receive it this week.'),
        ('0002', today - interval '4 days' + interval '14 hours', 'Sales department',
         'Linen shirt promotion', 'Summer Linen Shirt sells at the promotion price until further notice.'),
        ('0003', today - interval '10 days' + interval '10 hours', 'IT department',
         'Till update', 'Please upload offline bills before closing every evening.'),
        ('0004', today - interval '14 days' + interval '8 hours', 'Head office',
         'Member card week', 'Saving cards topped up this week receive double points.'),
        ('0005', today - interval '20 days' + interval '11 hours', 'Head office',
         'Stock count', 'The yearly stock count took place; thank you all.'),
        ('0006', today - interval '45 days' + interval '16 hours', 'Sales department',
         'Winter sale ended', 'The winter sale has ended; prices are back to normal.');

    -- Colours, sizes and their groups --------------------------------------
    INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES
        ('001', '00', 'Non-Color'),
        ('002', 'BK', 'Black'),   ('003', 'WH', 'White'),  ('004', 'NV', 'Navy'),
        ('005', 'GY', 'Grey'),    ('006', 'RD', 'Red'),    ('007', 'PK', 'Pink'),
        ('008', 'YL', 'Yellow'),  ('009', 'SB', 'Sky Blue'), ('010', 'BG', 'Beige'),
        ('011', 'OL', 'Olive'),   ('012', 'BR', 'Brown'),  ('013', 'KH', 'Khaki');

    INSERT INTO JBCGroup (CGroupNo, CGroupCode, CGroupName) VALUES
        ('01', 'BAS', 'Basics'), ('02', 'BRI', 'Brights'), ('03', 'EAR', 'Earth tones'),
        ('04', 'ALL', 'Full range'), ('05', 'NEW', 'Next season (empty)');
    INSERT INTO JBCGroupDetail (CGroupNo, ColorNo)
    SELECT CASE WHEN c <= 5 THEN '01' WHEN c <= 9 THEN '02' ELSE '03' END, lpad(c::text, 3, '0')
      FROM generate_series(2, 13) c
    UNION ALL
    SELECT '04', lpad(c::text, 3, '0') FROM generate_series(2, 13) c;

    INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES
        ('001', '00', 'Non-Size'),
        ('002', 'XS', 'XS'), ('003', 'S', 'S'), ('004', 'M', 'M'), ('005', 'L', 'L'),
        ('006', 'XL', 'XL'), ('007', 'XXL', 'XXL'),
        ('008', '28', '28'), ('009', '29', '29'), ('010', '30', '30'), ('011', '31', '31'),
        ('012', '32', '32'), ('013', '33', '33'), ('014', '34', '34');

    INSERT INTO JBSGroup (SGroupNo, SGroupCode, SGroupName) VALUES
        ('01', 'S-XL', 'Letter sizes S to XL'), ('02', 'XS-XXL', 'Letter sizes XS to XXL'),
        ('03', 'W28-34', 'Waist 28 to 34'), ('04', 'KIDS', 'Kids (empty)');
    INSERT INTO JBSGroupDetail (SGroupNo, SizeNo)
    SELECT '01', lpad(s::text, 3, '0') FROM generate_series(3, 6) s
    UNION ALL
    SELECT '02', lpad(s::text, 3, '0') FROM generate_series(2, 7) s
    UNION ALL
    SELECT '03', lpad(s::text, 3, '0') FROM generate_series(8, 14) s;

    INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName)
    SELECT lpad(t::text, 2, '0'), lpad(t::text, 2, '0'), items[t] || 's'
      FROM generate_series(1, array_length(items, 1)) t;

    -- Fixed goods 1..20 -------------------------------------------------------
    INSERT INTO JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, GoodsTypeNo, Model, BaseUnit,
        ProduceArea, ProduceName, SRefPrice, MinSPrice, MemberPrice, CostPrice,
        SUSRefPrice, SUMemberPrice, BUSRefPrice, BMemberPrice,
        SalesType, SalesPrice, SBeginDate, SEndDate, SalesQty, FinishSaleQty,
        DiscountFlag, StoreFlag, CSOptions, CGroupNo, SGroupNo, StopFlag, Clolor)
    SELECT lpad(f.no::text, 8, '0'), 'ZR' || lpad(f.no::text, 6, '0'),
           '6900' || lpad(f.no::text, 8, '0'), f.name, f.type, 'ZR-' || lpad(f.no::text, 4, '0'),
           'pcs', f.area, makers[1 + f.no % 6], f.price, round((f.price * 0.6)::numeric, 1),
           f.member, round((f.price * 0.45)::numeric, 2), f.price, f.member, f.price, f.member,
           f.stype, f.sprice, f.sbegin, f.send, f.sqty, f.sdone,
           f.nodisc, 1, f.cs, f.cg, f.sg, f.stop, ''
      FROM (VALUES
        ( 1, 'Classic Crew T-Shirt', '01', NULL,  59.0,  49.0, 0, NULL, NULL::timestamp, NULL::timestamp, NULL, NULL, 0, 3, '01', '01', 0),
        ( 2, 'Slim Fit Denim Jeans', '03', NULL, 199.0, 179.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 2, NULL, '03', 0),
        ( 3, 'Merino Wool Scarf',    '10', NULL,  89.0,  79.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 1, '03', NULL, 0),
        ( 4, 'Leather Belt',         '10', NULL, 129.0, 119.0, 0, NULL, NULL, NULL, NULL, NULL, 1, 0, NULL, NULL, 0),
        ( 5, 'Canvas Tote Bag',      '10', NULL,  45.0,  40.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, 0),
        ( 6, 'Summer Linen Shirt',   '02', NULL, 149.0, 129.0, 1,  99.0, today - interval '30 days', today + interval '365 days 23:59:59', NULL, NULL, 0, 3, '01', '01', 0),
        ( 7, 'Hooded Sweatshirt',    '09', NULL, 169.0, 149.0, 2, 129.0, NULL, NULL, 100, 20, 0, 3, '02', '02', 0),
        ( 8, 'Rain Jacket',          '07', NULL, 259.0, 229.0, 3, 199.0, today - interval '30 days', today + interval '365 days 23:59:59', 50, 10, 0, 3, '03', '01', 0),
        ( 9, 'Winter Parka',         '08', NULL, 499.0, 449.0, 1, 399.0, today - interval '90 days', today - interval '30 days', NULL, NULL, 0, 3, '01', '02', 0),
        (10, 'Beach Shorts',         '04', NULL,  79.0,  69.0, 1,  59.0, today + interval '30 days', today + interval '90 days', NULL, NULL, 0, 2, NULL, '01', 0),
        (11, 'Retro Sneakers',       '11', NULL, 299.0, 269.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, 1),
        (12, 'Knit Beanie',          '10', NULL,  39.0,  35.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL),
        (13, 'Pleated Skirt',        '06', NULL, 139.0, 125.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 3, '05', '01', 0),
        (14, 'Silk Tie',             '10', '90', 159.0, 149.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, 0),
        (15, 'Cotton Socks',         '10', NULL,  12.5,  11.8, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, 0),
        (16, 'Cargo Trousers',       '04', NULL, 189.0, 169.0, 2, 149.0, NULL, NULL, 10, 10, 0, 2, NULL, '03', 0),
        (17, 'Denim Jacket',         '07', NULL, 289.0, 259.0, 3, 229.0, today - interval '90 days', today - interval '30 days', 40, 5, 0, 3, '02', '01', 0),
        (18, 'Pique Polo Shirt',     '01', NULL,  99.0,  89.0, 3,  79.0, today + interval '30 days', today + interval '90 days', 40, 0, 0, 3, '01', '02', 0),
        (19, 'Sports Cap',           '10', NULL,  49.0,  45.0, 2,  35.0, NULL, NULL, 10, 8, 0, 0, NULL, NULL, 0),
        (20, 'Wrap Dress',           '05', NULL, 229.0, 209.0, 0, NULL, NULL, NULL, NULL, NULL, 0, 1, '04', NULL, 0)
      ) AS f(no, name, type, area, price, member, stype, sprice, sbegin, send, sqty, sdone,
             nodisc, cs, cg, sg, stop);

    -- Bulk goods 21..n: the colour/size options follow the goods number, so
    -- the number of bar codes per goods item averages about ten:
    --   last digit 0-2 colour and size, 4 colours x 4 sizes
    --              3-4 colour and size, 4 colours x 6 sizes
    --              5   colour only, 4 colours
    --              6   size only, 7 waist sizes
    --              7-9 neither colour nor size
    INSERT INTO JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, GoodsTypeNo, Model, BaseUnit,
        ProduceArea, ProduceName, SRefPrice, MinSPrice, MemberPrice, CostPrice,
        SUSRefPrice, SUMemberPrice, BUSRefPrice, BMemberPrice,
        SalesType, SalesPrice, SBeginDate, SEndDate, SalesQty, FinishSaleQty,
        DiscountFlag, StoreFlag, CSOptions, CGroupNo, SGroupNo, StopFlag, Clolor)
    SELECT lpad(g.i::text, 8, '0'), 'ZR' || lpad(g.i::text, 6, '0'),
           '6900' || lpad(g.i::text, 8, '0'),
           adjectives[1 + floor(g.r1 * array_length(adjectives, 1))::int] || ' ' ||
               materials[1 + floor(g.r2 * array_length(materials, 1))::int] || ' ' || items[g.t],
           lpad(g.t::text, 2, '0'), 'ZR-' || lpad(g.i::text, 6, '0'), 'pcs', NULL,
           makers[1 + g.i % 6],
           g.price, round((g.price * 0.6)::numeric, 1), round((g.price * 0.9)::numeric, 0),
           round((g.price * 0.45)::numeric, 2),
           g.price, round((g.price * 0.9)::numeric, 0), g.price, round((g.price * 0.9)::numeric, 0),
           CASE g.i % 50 WHEN 7 THEN 1 WHEN 17 THEN 2 WHEN 27 THEN 3 WHEN 37 THEN 1 ELSE 0 END,
           CASE WHEN g.i % 50 IN (7, 17, 27, 37) THEN round((g.price * 0.7)::numeric, 0) END,
           CASE g.i % 50 WHEN 7 THEN today - interval '10 days' WHEN 27 THEN today - interval '10 days'
                         WHEN 37 THEN today - interval '100 days' END,
           CASE g.i % 50 WHEN 7 THEN today + interval '180 days' WHEN 27 THEN today + interval '180 days'
                         WHEN 37 THEN today - interval '40 days' END,
           CASE WHEN g.i % 50 IN (17, 27) THEN 200 END,
           CASE WHEN g.i % 50 IN (17, 27) THEN floor(g.r3 * 100) END,
           CASE WHEN g.i % 23 = 0 THEN 1 ELSE 0 END, 1,
           CASE WHEN g.d <= 4 THEN 3 WHEN g.d = 5 THEN 1 WHEN g.d = 6 THEN 2 ELSE 0 END,
           CASE WHEN g.d <= 5 THEN lpad((1 + g.i % 3)::text, 2, '0') END,
           CASE WHEN g.d <= 2 THEN '01' WHEN g.d <= 4 THEN '02' WHEN g.d = 6 THEN '03' END,
           CASE WHEN g.i % 97 = 0 THEN 1 ELSE 0 END, ''
      FROM (SELECT i, i % 10 AS d, 1 + (i * 7) % array_length(items, 1) AS t,
                   random() AS r1, random() AS r2, random() AS r3,
                   (floor(random() * 45) * 10 + 39)::double precision AS price
              FROM generate_series(21, n_goods) i) g;

    -- Colour/size bar codes: "2" + goods number (6 digits) + the last two
    -- digits of the colour and of the size number.
    INSERT INTO JBClothBarCode (BarCode, GoodsNo, ColorNo, SizeNo)
    SELECT '2' || lpad(ltrim(g.GoodsNo, '0'), 6, '0') || right(c.ColorNo, 2) || right(s.SizeNo, 2),
           g.GoodsNo, c.ColorNo, s.SizeNo
      FROM JBGoods g
      JOIN LATERAL (SELECT d.ColorNo FROM JBCGroupDetail d
                     WHERE g.CSOptions IN (1, 3) AND d.CGroupNo = g.CGroupNo
                    UNION ALL SELECT '001' WHERE g.CSOptions = 2) c ON true
      JOIN LATERAL (SELECT d.SizeNo FROM JBSGroupDetail d
                     WHERE g.CSOptions IN (2, 3) AND d.SGroupNo = g.SGroupNo
                    UNION ALL SELECT '001' WHERE g.CSOptions = 1) s ON true
     ORDER BY g.GoodsNo, c.ColorNo, s.SizeNo;

    -- Stock: every variant in the downtown store room, about half of them in
    -- the central warehouse; goods without colour/size under 001/001.
    INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity)
    SELECT v.store, v.GoodsNo, v.ColorNo, v.SizeNo, floor(random() * 30)
      FROM (SELECT st.store, b.GoodsNo, b.ColorNo, b.SizeNo, random() AS r
              FROM JBClothBarCode b CROSS JOIN (VALUES ('01'), ('09')) st(store)
            UNION ALL
            SELECT st.store, g.GoodsNo, '001', '001', random()
              FROM JBGoods g CROSS JOIN (VALUES ('01'), ('09')) st(store)
             WHERE g.CSOptions = 0) v
     WHERE v.store = '01' OR v.r < 0.5;

    -- Member cards -----------------------------------------------------------
    INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES
        ('01', 0, 999, 100), ('02', 1000, 4999, 95), ('03', 5000, 9999, 90),
        ('04', 10000, 99999999, 85);

    INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Password,
        Sex, SendDate, BeginDate, BirhtDate, Telephone, Address, PostNo, IDCardType, IDCardNo,
        SendOperator, Amount, TotalSaleAmount, TotalSaleCount, PointTotal, StopFlag)
    SELECT lpad(c.no::text, 6, '0'), '88' || lpad(c.no::text, 8, '0'), c.holder, c.ctype, c.stype,
           c.disc, c.pw, c.sex, today - c.issued, c.valid, date '1985-01-01' + c.no * 173,
           c.tel, (10 + c.no) || ' Harbour Street', '1010' || c.no % 10, 'ID card',
           'ID' || lpad((c.no * 7919)::text, 9, '0'), 'Tovali', c.amount,
           c.points * 10, c.no * 3, c.points, c.stop
      FROM (VALUES
        ( 1, 'Nora Lind',  '普通会员卡',    'User-define discount',        90, '',     'Fmale', interval '400 days', today + interval '3 years', '13900000001', 0.0,     620, 0),
        ( 2, 'Erik Strand','普通会员卡',    'Total consumption discount',   0, '',     'Male',  interval '700 days', today + interval '3 years', '13900000002', 0.0,    1500, 0),
        ( 3, 'Ida Moen',   '普通会员卡',    'Consume at member price',    100, '',     'Fmale', interval '300 days', today + interval '3 years', '13900000003', 0.0,     240, 0),
        ( 4, 'Lars Vik',   '储值卡',      'User-define discount',       100, '8888', 'Male',  interval '200 days', today + interval '3 years', '13900000004', 500.0,   310, 0),
        ( 5, 'Maja Roos',  '储值卡',      'Consume at member price',    100, '',     'Fmale', interval '150 days', today + interval '3 years', '13900000005', 1200.5, 5200, 0),
        ( 6, 'Tor Falk',   '普通会员卡',    'User-define discount',        95, '',     'Male',  interval '900 days', today + interval '1 year',  '13900000006', 0.0,      80, 1),
        ( 7, 'Siv Ek',     '普通会员卡',    'User-define discount',        90, '',     'Fmale', interval '3 years',  today - interval '1 year',  '13900000007', 0.0,     150, 0),
        ( 8, 'Ulf Berg',   '普通会员卡',    'User-define discount',        90, '',     'Male',  interval '30 days',  today - interval '60 days', '13900000008', 0.0,      10, 0),
        ( 9, 'Alma Ny',    '普通会员卡',    'User-define discount',        85, '1234', 'Fmale', interval '500 days', today + interval '2 years', '13900000009', 0.0,    2600, 0),
        (10, 'Olle Ny',    '普通会员卡',    'Consume at member price',    100, '',     'Male',  interval '500 days', today + interval '2 years', '13900000009', 0.0,     900, 0),
        (11, 'Karin Sol',  '普通会员卡',    'User-define discount',         0, '',     'Fmale', interval '100 days', today + interval '2 years', '13900000011', 0.0,      30, 0),
        (12, 'Nils Alm',   '储值卡',      'Total consumption discount',   0, '',     'Male',  interval '60 days',  NULL,                       '13900000012', 0.0,   12000, NULL)
      ) AS c(no, holder, ctype, stype, disc, pw, sex, issued, valid, tel, amount, points, stop);

    INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Password,
        Sex, SendDate, BeginDate, BirhtDate, Telephone, Address, PostNo, IDCardType, IDCardNo,
        SendOperator, Amount, TotalSaleAmount, TotalSaleCount, PointTotal, StopFlag)
    SELECT lpad(c.i::text, 6, '0'), '88' || lpad(c.i::text, 8, '0'),
           first_names[1 + floor(c.r1 * array_length(first_names, 1))::int] || ' ' ||
               last_names[1 + floor(c.r2 * array_length(last_names, 1))::int],
           CASE WHEN c.k <= 7 THEN '普通会员卡' ELSE '储值卡' END,
           CASE WHEN c.k <= 3 THEN 'User-define discount' WHEN c.k <= 5 THEN 'Total consumption discount'
                WHEN c.k <= 7 THEN 'Consume at member price'
                ELSE (ARRAY['User-define discount','Total consumption discount','Consume at member price'])[1 + c.i % 3] END,
           CASE WHEN c.k <= 3 OR (c.k >= 8 AND c.i % 3 = 0)
                THEN (ARRAY[95, 90, 88, 85, 80])[1 + c.i % 5] ELSE 100 END,
           CASE WHEN c.i % 7 = 0 THEN lpad((c.i * 37 % 10000)::text, 4, '0') ELSE '' END,
           CASE WHEN c.i % 2 = 0 THEN 'Fmale' ELSE 'Male' END,
           today - (floor(c.r3 * 1500) || ' days')::interval,
           CASE WHEN c.i % 41 = 0 THEN today - (1 + c.i % 300) * interval '1 day'
                ELSE today + (365 + c.i % 1000) * interval '1 day' END,
           date '1960-01-01' + floor(c.r4 * 16000)::int,
           '139' || lpad((c.i + 10000000)::text, 8, '0'),
           (1 + c.i % 200) || ' ' || streets[1 + c.i % array_length(streets, 1)],
           lpad((10000 + c.i % 90000)::text, 5, '0'), 'ID card',
           'ID' || lpad((c.i::bigint * 7919 % 1000000000)::text, 9, '0'),
           (ARRAY['Tovali','Mira Sandvik','Kai Jensen'])[1 + c.i % 3],
           CASE WHEN c.k >= 8 THEN round((c.r5 * 2000)::numeric, 2) ELSE 0 END,
           round((c.r6 * 30000)::numeric, 2), floor(c.r6 * 80), floor(c.r6 * 3000),
           CASE WHEN c.i % 53 = 0 THEN 1 ELSE 0 END
      FROM (SELECT i, i % 10 AS k, random() AS r1, random() AS r2, random() AS r3,
                   random() AS r4, random() AS r5, random() AS r6
              FROM generate_series(13, n_cards) i) c;

    -- Top-ups of the fixed saving cards.
    INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, AddDate, Operator, EndAmount, Amount) VALUES
        ('0001', '8800000004', today - interval '20 days' + interval '11 hours', 'Tovali', 0, 300),
        ('0002', '8800000004', today - interval '5 days' + interval '15 hours', 'Tovali', 300, 200),
        ('0003', '8800000005', today - interval '8 days' + interval '12 hours', 'Mira Sandvik', 200.5, 1000);

    -- Vouchers ---------------------------------------------------------------
    INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack) VALUES
        ('000001', 'VC000001',  50, today - interval '30 days', today + interval '365 days', 0),
        ('000002', 'VC000002', 100, today - interval '30 days', today + interval '365 days', 0),
        ('000003', 'VC000003',  50, today - interval '30 days', today + interval '365 days', 1),
        ('000004', 'VC000004',  50, today - interval '90 days', today - interval '10 days', 0),
        ('000005', 'VC000005', 200, today + interval '10 days', today + interval '365 days', 0),
        ('000006', 'VC000006',  20, today - interval '30 days', today + interval '365 days', NULL);

    INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack)
    SELECT lpad(v.i::text, 6, '0'), 'VC' || lpad(v.i::text, 6, '0'),
           (ARRAY[20, 50, 100, 200])[1 + floor(v.r * 4)::int],
           today - (v.i % 60) * interval '1 day',
           CASE WHEN v.i % 9 = 0 THEN today - interval '1 day' ELSE today + (30 + v.i % 300) * interval '1 day' END,
           CASE WHEN v.i % 5 = 0 THEN 1 ELSE 0 END
      FROM (SELECT i, random() AS r FROM generate_series(7, n_vouchers) i) v;
END
$$;
