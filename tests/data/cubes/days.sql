-- A small cube with a time dimension of months and days only, and regions
-- whose member names carry quotes, ";" and ":". One measure, units.

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES
  ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0'),
  ('save_as_allowed', '0'), ('drill_through_allowed', '0'),
  ('drill_through_machine', ''), ('authenticator_config', '');

INSERT INTO dimensions VALUES (10, 1, 1, 1000), (11, 2, 0, 1010), (12, 3, 2, 1020);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1), (101, 10, 2), (110, 11, 1), (120, 12, 1);
INSERT INTO categories (id, dimension, level, status) VALUES
  (1000, 10, 0, 1), (1001, 10, 100, 1), (1002, 10, 100, 1), (1003, 10, 101, 1), (1004, 10, 101, 1),
  (1010, 11, 0, 0), (1011, 11, 110, 0), (1012, 11, 110, 0),
  (1020, 12, 0, 2), (1021, 12, 120, 2);
INSERT INTO relations VALUES
  (1000, 1001, 1, 1), (1000, 1002, 1, 2), (1001, 1003, 1, 1), (1002, 1004, 1, 1),
  (1010, 1011, 1, 1), (1010, 1012, 1, 2), (1020, 1021, 1, 1);
INSERT INTO measures VALUES (1021, 1, 2, 0, 1, NULL);
INSERT INTO texts VALUES
  (1, 0, 'Days'), (10, 0, 'Time'), (11, 0, 'Regions'), (12, 0, 'Measures'),
  (100, 0, 'Month'), (101, 0, 'Day'), (110, 0, 'Region'), (120, 0, 'Measure'),
  (1000, 0, 'All time'), (1001, 0, 'Jan 2025'), (1002, 0, 'Feb 2025'),
  (1003, 0, '2025-01-01'), (1004, 0, '2025-02-01'),
  (1010, 0, 'All regions'), (1011, 0, 'O''Neil; x:y'), (1012, 0, 'Plain'),
  (1020, 0, 'Measures'), (1021, 0, 'Units');
INSERT INTO fact_columns (object, column_name, money) VALUES (10, 'month', 0), (11, 'country', 0),
  (1021, 'quantity', 0);
INSERT INTO facts VALUES (1003, 0, 1011, 0, 0, 0, 4), (1004, 0, 1012, 0, 0, 0, 6);

COMMIT;
