-- A cube without measures: the dimension "Places" with "All places" over
-- "North" and "South", and no measures dimension.

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0');
INSERT INTO dimensions VALUES (10, 1, 0, 1000);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1);
INSERT INTO categories (id, dimension, level, status) VALUES (1000, 10, 0, 0), (1001, 10, 100, 0), (1002, 10, 100, 0);
INSERT INTO relations VALUES (1000, 1001, 1, 1), (1000, 1002, 1, 2);
INSERT INTO texts VALUES
  (1, 0, 'Bare'), (10, 0, 'Places'), (100, 0, 'Place'), (1000, 0, 'All places'), (1001, 0, 'North'),
  (1002, 0, 'South');
INSERT INTO fact_columns VALUES (10, 'country', 0);

COMMIT;
