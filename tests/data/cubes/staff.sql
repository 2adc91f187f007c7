-- A tiny cube whose one level holds its own hierarchy: employees report to
-- employees. Ada leads Ben and Cy, Ben leads Di; hours are booked on the
-- leaves, Cy 7 and Di 5.

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES
  ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0'),
  ('save_as_allowed', '0'), ('drill_through_allowed', '0'),
  ('drill_through_machine', ''), ('authenticator_config', '');

INSERT INTO dimensions VALUES (10, 1, 0, 1000), (11, 2, 2, 1010);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1), (110, 11, 1);
INSERT INTO categories (id, dimension, level, status) VALUES
  (1000, 10, 0, 0), (1001, 10, 100, 0), (1002, 10, 100, 0), (1003, 10, 100, 0), (1004, 10, 100, 0),
  (1010, 11, 0, 2), (1011, 11, 110, 2);
INSERT INTO relations VALUES
  (1000, 1001, 1, 1), (1001, 1002, 1, 2), (1001, 1003, 1, 3), (1002, 1004, 1, 4), (1010, 1011, 1, 1);
INSERT INTO measures VALUES (1011, 1, 2, 0, 1, NULL);
INSERT INTO texts VALUES
  (1, 0, 'Staff'), (10, 0, 'Staff'), (11, 0, 'Measures'), (100, 0, 'Employee'), (110, 0, 'Measure'),
  (1000, 0, 'All staff'), (1001, 0, 'Ada'), (1002, 0, 'Ben'), (1003, 0, 'Cy'), (1004, 0, 'Di'),
  (1010, 0, 'Measures'), (1011, 0, 'Hours');
INSERT INTO fact_columns (object, column_name, money) VALUES (10, 'month', 0), (1011, 'quantity', 0);
INSERT INTO facts VALUES (1003, 0, 0, 0, 0, 0, 7), (1004, 0, 0, 0, 0, 0, 5);

COMMIT;
