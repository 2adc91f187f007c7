-- A small cube that needs a logon, with two dimensions besides the measures
-- so that every data-server driver can load it: user "analyst", password
-- "open sesame" (the record of guarded.sql). Regions (North, South) and
-- products (Pens, Ink); one measure, Units.

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES
  ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0'),
  ('save_as_allowed', '0'), ('drill_through_allowed', '0'),
  ('drill_through_machine', ''), ('authenticator_config', 'locked-config');

INSERT INTO dimensions VALUES (10, 1, 0, 1000), (11, 2, 0, 1100), (12, 3, 2, 1200);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1), (110, 11, 1), (120, 12, 1);
INSERT INTO categories (id, dimension, level, status) VALUES
  (1000, 10, 0, 0), (1001, 10, 100, 0), (1002, 10, 100, 0),
  (1100, 11, 0, 0), (1101, 11, 110, 0), (1102, 11, 110, 0),
  (1200, 12, 0, 2), (1201, 12, 120, 2);
INSERT INTO relations VALUES
  (1000, 1001, 1, 1), (1000, 1002, 1, 2), (1100, 1101, 1, 1), (1100, 1102, 1, 2), (1200, 1201, 1, 1);
INSERT INTO measures VALUES (1201, 1, 2, 0, 1, NULL);
INSERT INTO texts VALUES
  (1, 0, 'Locked'), (1, 2, 'Locked cube'),
  (10, 0, 'Regions'), (10, 2, 'Regions'), (11, 0, 'Products'), (11, 2, 'Products'),
  (12, 0, 'Measures'), (12, 2, 'Measures'),
  (100, 0, 'Region'), (110, 0, 'Product'), (120, 0, 'Measure'),
  (1000, 0, 'All regions'), (1000, 2, 'All regions'),
  (1001, 0, 'North'), (1001, 2, 'North'), (1002, 0, 'South'), (1002, 2, 'South'),
  (1100, 0, 'All products'), (1100, 2, 'All products'),
  (1101, 0, 'Pens'), (1101, 2, 'Pens'), (1102, 0, 'Ink'), (1102, 2, 'Ink'),
  (1200, 0, 'Measures'), (1200, 2, 'Measures'), (1201, 0, 'Units'), (1201, 2, 'Units');
INSERT INTO users VALUES
  ('analyst', '5a1e7c0ffee15eed', 1000,
   '09b20db63d2e3b8049fe1c0b0857ff598e502ceba9175254a21c1bd27fd47ca6');
INSERT INTO fact_columns (object, column_name, money) VALUES
  (10, 'country', 0), (11, 'product', 0), (1201, 'quantity', 0);
INSERT INTO facts VALUES (1, 1101, 1001, 1, 0, 0, 3), (1, 1102, 1001, 1, 0, 0, 4), (1, 1101, 1002, 1, 0, 0, 5);

COMMIT;
