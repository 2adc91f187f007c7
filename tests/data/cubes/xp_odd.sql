-- A small cube for the Express driver whose names hold quotes, ":", "^",
-- "]" and ";", and whose one level holds its own hierarchy: in "Org", Ada
-- leads "Ben's" and "Cy:1^2", "Ben's" leads "Di ]x; y". Counts are booked
-- by employee and kind.

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0');
INSERT INTO dimensions VALUES (10, 1, 0, 1000), (11, 2, 0, 1010), (12, 3, 2, 1020);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1), (110, 11, 1), (120, 12, 1);
INSERT INTO categories (id, dimension, level, status) VALUES
  (1000, 10, 0, 0), (1001, 10, 100, 0), (1002, 10, 100, 0), (1003, 10, 100, 0), (1004, 10, 100, 0),
  (1010, 11, 0, 0), (1011, 11, 110, 0), (1012, 11, 110, 0),
  (1020, 12, 0, 2), (1021, 12, 120, 2);
INSERT INTO relations VALUES
  (1000, 1001, 1, 1), (1001, 1002, 1, 2), (1001, 1003, 1, 3), (1002, 1004, 1, 4),
  (1010, 1011, 1, 1), (1010, 1012, 1, 2), (1020, 1021, 1, 1);
INSERT INTO measures VALUES (1021, 1, 2, 0, 1, NULL);
INSERT INTO texts VALUES
  (1, 0, 'Odd'), (10, 0, 'Org'), (11, 0, 'Kinds'), (12, 0, 'Measures'),
  (100, 0, 'Employee'), (110, 0, 'Kind'), (120, 0, 'Measure'),
  (1000, 0, 'All staff'), (1001, 0, 'Ada'), (1002, 0, 'Ben''s'), (1003, 0, 'Cy:1^2'), (1004, 0, 'Di ]x; y'),
  (1010, 0, 'All kinds'), (1011, 0, 'A''1'), (1012, 0, 'B'),
  (1020, 0, 'Measures'), (1021, 0, 'Count');
INSERT INTO fact_columns VALUES (10, 'country', 0), (11, 'channel', 0), (1021, 'quantity', 0);
INSERT INTO facts VALUES
  (0, 0, 1003, 1011, 0, 0, 7), (0, 0, 1003, 1012, 0, 0, 2), (0, 0, 1004, 1011, 0, 0, 5);

COMMIT;
