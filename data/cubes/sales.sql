-- The sample cube "Sales": sales of bicycles, parts and apparel by month,
-- product, country and channel, 2024 to 2025. The build turns this script into
-- the cube file sales.mdc, after schema.sql.
--
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
BEGIN;

INSERT INTO cube_info VALUES
  ('format', 'vorquay-cube 1'),
  ('flags', '2'),                      -- bit 1: the cube may be saved under another name
  ('status', '0'),
  ('save_as_allowed', '1'),
  ('drill_through_allowed', '0'),
  ('drill_through_machine', ''),
  ('authenticator_config', ''),
  ('current_period', 'Dec 2025');

INSERT INTO texts VALUES
  (1, 0, 'Sales'),
  (1, 2, 'Sales 2024-2025'),
  (1, 4, 'Sample sales cube: bicycles, parts and apparel by month, product, region and channel');

-- Dimensions and levels ------------------------------------------------------

INSERT INTO dimensions (id, seq, status, root) VALUES
  (10, 1, 1, 0), (11, 2, 0, 0), (12, 3, 0, 0), (13, 4, 0, 0), (14, 5, 2, 0);
INSERT INTO texts VALUES
  (10, 0, 'Years'), (10, 2, 'Years'),
  (11, 0, 'Products'), (11, 2, 'Products'),
  (12, 0, 'Regions'), (12, 2, 'Regions'),
  (13, 0, 'Channels'), (13, 2, 'Channels'),
  (14, 0, 'Measures'), (14, 2, 'Measures');

INSERT INTO levels (id, dimension, depth) VALUES
  (100, 10, 1), (101, 10, 2), (102, 10, 3),
  (110, 11, 1), (111, 11, 2), (112, 11, 3), (113, 11, 1), (114, 11, 2),
  (120, 12, 1), (121, 12, 2),
  (130, 13, 1),
  (140, 14, 1);
INSERT INTO texts VALUES
  (100, 0, 'Year'), (101, 0, 'Quarter'), (102, 0, 'Month'),
  (110, 0, 'Line'), (111, 0, 'Type'), (112, 0, 'Product'),
  (113, 0, 'Brand Group'), (114, 0, 'Brand'),
  (120, 0, 'Region'), (121, 0, 'Country'),
  (130, 0, 'Channel'),
  (140, 0, 'Measure');

-- Categories -------------------------------------------------------------------
-- Staged by name: ids follow the staging order from 1000, parents are found by
-- name within the dimension.

CREATE TEMP TABLE stage (
  seq INTEGER PRIMARY KEY, dimension INTEGER NOT NULL, level INTEGER NOT NULL,
  name TEXT NOT NULL, parent TEXT, rollup INTEGER NOT NULL DEFAULT 1,
  short TEXT NOT NULL, long TEXT NOT NULL, status INTEGER NOT NULL DEFAULT 0,
  UNIQUE (dimension, name));

-- Years: "All years" > years > quarters > months.
INSERT INTO stage (seq, dimension, level, name, parent, short, long, status)
  VALUES (1, 10, 0, 'All years', NULL, 'All years', 'All years', 1);
WITH RECURSIVE y(year) AS (SELECT 2024 UNION ALL SELECT year + 1 FROM y WHERE year < 2025)
INSERT INTO stage (dimension, level, name, parent, short, long, status)
  SELECT 10, 100, CAST(year AS TEXT), 'All years', CAST(year AS TEXT), 'Year ' || year, 1 FROM y;
WITH RECURSIVE q(year, quarter) AS (
  SELECT 2024, 1 UNION ALL
  SELECT CASE WHEN quarter = 4 THEN year + 1 ELSE year END, quarter % 4 + 1 FROM q
  WHERE NOT (year = 2025 AND quarter = 4))
INSERT INTO stage (dimension, level, name, parent, short, long, status)
  SELECT 10, 101, year || ' Q' || quarter, CAST(year AS TEXT), 'Q' || quarter || ' ' || year,
         'Quarter ' || quarter || ', ' || year, 1 FROM q;
CREATE TEMP TABLE month_names (month INTEGER PRIMARY KEY, short TEXT, long TEXT);
INSERT INTO month_names VALUES
  (1, 'Jan', 'January'), (2, 'Feb', 'February'), (3, 'Mar', 'March'), (4, 'Apr', 'April'),
  (5, 'May', 'May'), (6, 'Jun', 'June'), (7, 'Jul', 'July'), (8, 'Aug', 'August'),
  (9, 'Sep', 'September'), (10, 'Oct', 'October'), (11, 'Nov', 'November'), (12, 'Dec', 'December');
INSERT INTO stage (dimension, level, name, parent, short, long, status)
  SELECT 10, 102, m.short || ' ' || y.year, y.year || ' Q' || ((m.month - 1) / 3 + 1),
         m.short || ' ' || y.year, m.long || ' ' || y.year, 1
  FROM (SELECT 2024 AS year UNION ALL SELECT 2025) y CROSS JOIN month_names m
  ORDER BY y.year, m.month;

-- Products: "All products" > lines > types > products; an alternate drill
-- path "Brands" > brands > products through non-rollup children.
INSERT INTO stage (dimension, level, name, parent, rollup, short, long) VALUES
  (11, 0, 'All products', NULL, 1, 'All products', 'All products'),
  (11, 110, 'Bikes', 'All products', 1, 'Bikes', 'Bicycles'),
  (11, 110, 'Parts', 'All products', 1, 'Parts', 'Parts and components'),
  (11, 110, 'Apparel', 'All products', 1, 'Apparel', 'Cycling apparel'),
  (11, 111, 'Road', 'Bikes', 1, 'Road', 'Road bikes'),
  (11, 111, 'Mountain', 'Bikes', 1, 'Mountain', 'Mountain bikes'),
  (11, 111, 'City', 'Bikes', 1, 'City', 'City bikes'),
  (11, 111, 'Wheels', 'Parts', 1, 'Wheels', 'Wheels and tyres'),
  (11, 111, 'Brakes', 'Parts', 1, 'Brakes', 'Brakes'),
  (11, 111, 'Drivetrain', 'Parts', 1, 'Drivetrain', 'Drivetrain parts'),
  (11, 111, 'Jerseys', 'Apparel', 1, 'Jerseys', 'Jerseys'),
  (11, 111, 'Helmets', 'Apparel', 1, 'Helmets', 'Helmets'),
  (11, 111, 'Gloves', 'Apparel', 1, 'Gloves', 'Gloves');
CREATE TEMP TABLE products (code TEXT PRIMARY KEY, type TEXT NOT NULL, brand TEXT NOT NULL,
                            label TEXT NOT NULL, price REAL NOT NULL);
INSERT INTO products VALUES
  ('RB-100', 'Road', 'Norvik', 'Norvik Aero Road', 2400),
  ('RB-200', 'Road', 'Tallis', 'Tallis Endurance Road', 1850),
  ('RB-300', 'Road', 'Ostra', 'Ostra Sprint Road', 1390),
  ('MB-100', 'Mountain', 'Norvik', 'Norvik Trail 29', 2150),
  ('MB-200', 'Mountain', 'Tallis', 'Tallis Ridge Hardtail', 1290),
  ('MB-300', 'Mountain', 'Ostra', 'Ostra Summit Full Suspension', 2890),
  ('CB-100', 'City', 'Norvik', 'Norvik Commuter', 740),
  ('CB-200', 'City', 'Tallis', 'Tallis Urban Step-Through', 620),
  ('CB-300', 'City', 'Ostra', 'Ostra Folding', 890),
  ('WH-100', 'Wheels', 'Norvik', 'Norvik Carbon Wheelset', 1200),
  ('WH-200', 'Wheels', 'Tallis', 'Tallis Alloy Wheelset', 380),
  ('WH-300', 'Wheels', 'Ostra', 'Ostra Tubeless Tyre', 55),
  ('BR-100', 'Brakes', 'Norvik', 'Norvik Hydraulic Disc Brake', 210),
  ('BR-200', 'Brakes', 'Tallis', 'Tallis Mechanical Disc Brake', 95),
  ('BR-300', 'Brakes', 'Ostra', 'Ostra Rim Brake Set', 45),
  ('DT-100', 'Drivetrain', 'Norvik', 'Norvik 12-Speed Groupset', 980),
  ('DT-200', 'Drivetrain', 'Tallis', 'Tallis Chain', 35),
  ('DT-300', 'Drivetrain', 'Ostra', 'Ostra Cassette', 120),
  ('JE-100', 'Jerseys', 'Norvik', 'Norvik Team Jersey', 95),
  ('JE-200', 'Jerseys', 'Tallis', 'Tallis Merino Jersey', 120),
  ('JE-300', 'Jerseys', 'Ostra', 'Ostra Rain Jacket', 160),
  ('HE-100', 'Helmets', 'Norvik', 'Norvik Aero Helmet', 240),
  ('HE-200', 'Helmets', 'Tallis', 'Tallis Commuter Helmet', 85),
  ('HE-300', 'Helmets', 'Ostra', 'Ostra Trail Helmet', 130),
  ('GL-100', 'Gloves', 'Norvik', 'Norvik Race Gloves', 45),
  ('GL-200', 'Gloves', 'Tallis', 'Tallis Winter Gloves', 60),
  ('GL-300', 'Gloves', 'Ostra', 'Ostra Mitts', 30);
INSERT INTO stage (dimension, level, name, parent, short, long)
  SELECT 11, 112, code, type, code, label FROM products ORDER BY rowid;
INSERT INTO stage (dimension, level, name, parent, rollup, short, long) VALUES
  (11, 113, 'Brands', 'All products', 0, 'Brands', 'Products by brand'),
  (11, 114, 'Norvik', 'Brands', 1, 'Norvik', 'Norvik Cycles'),
  (11, 114, 'Tallis', 'Brands', 1, 'Tallis', 'Tallis Bicycle Works'),
  (11, 114, 'Ostra', 'Brands', 1, 'Ostra', 'Ostra Outdoor');

-- Regions: "All regions" > regions > countries.
INSERT INTO stage (dimension, level, name, parent, short, long) VALUES
  (12, 0, 'All regions', NULL, 'All regions', 'All regions'),
  (12, 120, 'Europe', 'All regions', 'Europe', 'Europe'),
  (12, 121, 'France', 'Europe', 'FR', 'France'),
  (12, 121, 'Germany', 'Europe', 'DE', 'Germany'),
  (12, 121, 'Netherlands', 'Europe', 'NL', 'Netherlands'),
  (12, 121, 'Spain', 'Europe', 'ES', 'Spain'),
  (12, 121, 'Sweden', 'Europe', 'SE', 'Sweden'),
  (12, 120, 'Americas', 'All regions', 'Americas', 'Americas'),
  (12, 121, 'Canada', 'Americas', 'CA', 'Canada'),
  (12, 121, 'United States', 'Americas', 'US', 'United States'),
  (12, 121, 'Brazil', 'Americas', 'BR', 'Brazil'),
  (12, 120, 'Asia Pacific', 'All regions', 'APAC', 'Asia Pacific'),
  (12, 121, 'Japan', 'Asia Pacific', 'JP', 'Japan'),
  (12, 121, 'Australia', 'Asia Pacific', 'AU', 'Australia');

-- Channels.
INSERT INTO stage (dimension, level, name, parent, short, long) VALUES
  (13, 0, 'All channels', NULL, 'All channels', 'All channels'),
  (13, 130, 'Retail', 'All channels', 'Retail', 'Retail stores'),
  (13, 130, 'Online', 'All channels', 'Online', 'Online shop'),
  (13, 130, 'Wholesale', 'All channels', 'Wholesale', 'Wholesale to dealers');

-- Measures: the last dimension; Margin and Margin % are calculated.
INSERT INTO stage (dimension, level, name, parent, short, long, status) VALUES
  (14, 0, 'Measures', NULL, 'Measures', 'Measures', 2),
  (14, 140, 'Revenue', 'Measures', 'Revenue', 'Revenue', 2),
  (14, 140, 'Cost', 'Measures', 'Cost', 'Cost of sales', 2),
  (14, 140, 'Quantity', 'Measures', 'Qty', 'Quantity sold', 2),
  (14, 140, 'Margin', 'Measures', 'Margin', 'Gross margin', 258),
  (14, 140, 'Margin %', 'Measures', 'Margin %', 'Gross margin percentage', 258);

INSERT INTO categories (id, dimension, level, status)
  SELECT 999 + seq, dimension, level, status FROM stage ORDER BY seq;
INSERT INTO texts SELECT 999 + seq, 0, name FROM stage;
INSERT INTO texts SELECT 999 + seq, 1, short FROM stage;
INSERT INTO texts SELECT 999 + seq, 2, long FROM stage;
INSERT INTO relations (parent, child, rollup, seq)
  SELECT 999 + p.seq, 999 + c.seq, c.rollup, c.seq
  FROM stage c JOIN stage p ON p.dimension = c.dimension AND p.name = c.parent;
-- Brands take their products as non-rollup children.
INSERT INTO relations (parent, child, rollup, seq)
  SELECT 999 + b.seq, 999 + p.seq, 0, p.seq
  FROM products x JOIN stage p ON p.dimension = 11 AND p.name = x.code
                  JOIN stage b ON b.dimension = 11 AND b.name = x.brand;
UPDATE dimensions SET root = (SELECT 999 + s.seq FROM stage s
                              WHERE s.dimension = dimensions.id AND s.level = 0);
UPDATE cube_info SET value = (SELECT CAST(999 + seq AS TEXT) FROM stage
                              WHERE dimension = 10 AND name = 'Dec 2025')
  WHERE key = 'current_period';

-- Measures, with their descriptions and number formats.
INSERT INTO measures (id, seq, status, decimals, aggregation, formula)
  SELECT 999 + s.seq, s.seq, s.status, m.decimals, m.aggregation, m.formula
  FROM stage s JOIN (
    SELECT 'Revenue' AS name, 2 AS decimals, 1 AS aggregation, NULL AS formula UNION ALL
    SELECT 'Cost', 2, 1, NULL UNION ALL
    SELECT 'Quantity', 0, 1, NULL UNION ALL
    SELECT 'Margin', 2, 1, 'Revenue - Cost' UNION ALL
    SELECT 'Margin %', 1, 0, 'Margin / Revenue') m ON m.name = s.name
  WHERE s.dimension = 14;
INSERT INTO texts
  SELECT 999 + s.seq, k.kind, k.text FROM stage s JOIN (
    SELECT 'Revenue' AS name, 4 AS kind, 'Net sales revenue' AS text UNION ALL
    SELECT 'Revenue', 5, '#,##0.00' UNION ALL
    SELECT 'Cost', 4, 'Cost of the goods sold' UNION ALL
    SELECT 'Cost', 5, '#,##0.00' UNION ALL
    SELECT 'Quantity', 4, 'Units sold' UNION ALL
    SELECT 'Quantity', 5, '#,##0' UNION ALL
    SELECT 'Margin', 4, 'Revenue less cost' UNION ALL
    SELECT 'Margin', 5, '#,##0.00' UNION ALL
    SELECT 'Margin %', 4, 'Margin as a share of revenue' UNION ALL
    SELECT 'Margin %', 5, '0.0%') k ON k.name = s.name
  WHERE s.dimension = 14;

-- Currencies: USD is the default; rates are units per US dollar. Symbols are
-- 8-bit texts (code page 1252: 0x80 is the euro sign, 0xA5 the yen sign).
INSERT INTO currencies (id, code, rate, is_default, flags, value, country) VALUES
  (900, 'USD', 1.0, 1, 1, 0, 'United States'),
  (901, 'EUR', 0.92, 0, 1, 0, 'Euro area'),
  (902, 'JPY', 151.3, 0, 1, 0, 'Japan');
INSERT INTO texts VALUES
  (900, 0, 'USD'), (900, 1, '$'), (900, 2, 'US dollar'),
  (901, 0, 'EUR'), (901, 1, CAST(X'80' AS TEXT)), (901, 2, 'Euro'),
  (902, 0, 'JPY'), (902, 1, CAST(X'A5' AS TEXT)), (902, 2, 'Japanese yen');

-- Where the facts hold each dimension and stored measure; revenue and cost are
-- money. "Margin %" cells carry a cell format of their own.
INSERT INTO fact_columns (object, column_name, money)
  SELECT id, CASE id WHEN 10 THEN 'month' WHEN 11 THEN 'product' WHEN 12 THEN 'country'
                     ELSE 'channel' END, 0 FROM dimensions WHERE id BETWEEN 10 AND 13;
INSERT INTO fact_columns (object, column_name, money)
  SELECT 999 + s.seq, lower(s.name), s.name <> 'Quantity' FROM stage s
  WHERE s.dimension = 14 AND s.name IN ('Revenue', 'Cost', 'Quantity');
INSERT INTO cell_formats SELECT 999 + seq FROM stage WHERE dimension = 14 AND name = 'Margin %';

-- Facts ----------------------------------------------------------------------------
-- Quantity from a fixed formula over the positions of month, product, country
-- and channel; revenue = quantity x price x channel factor; cost a share of
-- revenue by product line. Gaps: Brazil sells nothing online, Wholesale sells
-- no apparel in Asia Pacific. GL-300 never sells: its rows hold zeros.

CREATE TEMP TABLE f_month AS
  SELECT 999 + seq AS id, row_number() OVER (ORDER BY seq) AS n FROM stage WHERE level = 102;
CREATE TEMP TABLE f_product AS
  SELECT 999 + s.seq AS id, row_number() OVER (ORDER BY s.seq) AS n, x.price, x.code,
         t.parent AS line
  FROM stage s JOIN products x ON x.code = s.name AND s.dimension = 11
               JOIN stage t ON t.dimension = 11 AND t.name = x.type;
CREATE TEMP TABLE f_country AS
  SELECT 999 + seq AS id, row_number() OVER (ORDER BY seq) AS n, name, parent AS region
  FROM stage WHERE level = 121;
CREATE TEMP TABLE f_channel AS
  SELECT 999 + seq AS id, row_number() OVER (ORDER BY seq) AS n, name,
         CASE name WHEN 'Retail' THEN 1.0 WHEN 'Online' THEN 0.95 ELSE 0.8 END AS factor
  FROM stage WHERE level = 130;

INSERT INTO facts (month, product, country, channel, revenue, cost, quantity)
  SELECT m.id, p.id, c.id, ch.id,
         CASE WHEN p.code = 'GL-300' THEN 0 ELSE round(q * p.price * ch.factor, 2) END,
         CASE WHEN p.code = 'GL-300' THEN 0
              ELSE round(q * p.price * ch.factor *
                         CASE p.line WHEN 'Bikes' THEN 0.62 WHEN 'Parts' THEN 0.55 ELSE 0.45 END, 2) END,
         CASE WHEN p.code = 'GL-300' THEN 0 ELSE q END
  FROM (SELECT m.id AS mid, p.id AS pid, c.id AS cid, ch.id AS chid,
               1 + (m.n * 7 + p.n * 13 + c.n * 5 + ch.n * 11 + (m.n * p.n) % 9) % 23
                 + CASE WHEN m.n % 12 IN (4, 5, 6) THEN 4 ELSE 0 END AS q
        FROM f_month m, f_product p, f_country c, f_channel ch) g
  JOIN f_month m ON m.id = g.mid
  JOIN f_product p ON p.id = g.pid
  JOIN f_country c ON c.id = g.cid
  JOIN f_channel ch ON ch.id = g.chid
  WHERE NOT (c.name = 'Brazil' AND ch.name = 'Online')
    AND NOT (ch.name = 'Wholesale' AND c.region = 'Asia Pacific' AND p.line = 'Apparel');

COMMIT;
