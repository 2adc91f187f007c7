-- A small cube whose names hold quotes, "]" and ";": the dimension "Odd]Dim"
-- with members "Bob's ]Bar; Grill", "Say "hi"" and "Plain" (and a second
-- "Plain" under "Plain", which only its key names), and the measure "Count".

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0');
INSERT INTO dimensions VALUES (10, 1, 0, 1000), (11, 2, 2, 1010);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1), (101, 10, 2), (110, 11, 1);
INSERT INTO categories (id, dimension, level, status) VALUES
  (1000, 10, 0, 0), (1001, 10, 100, 0), (1002, 10, 100, 0), (1003, 10, 100, 0), (1004, 10, 101, 0),
  (1010, 11, 0, 2), (1011, 11, 110, 2);
INSERT INTO relations VALUES
  (1000, 1001, 1, 1), (1000, 1002, 1, 2), (1000, 1003, 1, 3), (1003, 1004, 1, 1), (1010, 1011, 1, 1);
INSERT INTO measures VALUES (1011, 1, 2, 0, 1, NULL);
INSERT INTO texts VALUES
  (1, 0, 'Odd'), (10, 0, 'Odd]Dim'), (11, 0, 'Measures'), (100, 0, 'Place'), (101, 0, 'Corner'),
  (110, 0, 'Measure'), (1000, 0, 'All places'), (1001, 0, 'Bob''s ]Bar; Grill'),
  (1002, 0, 'Say "hi"'), (1003, 0, 'Plain'), (1004, 0, 'Plain'), (1010, 0, 'Measures'), (1011, 0, 'Count');
INSERT INTO fact_columns VALUES (10, 'country', 0), (1011, 'quantity', 0);
INSERT INTO facts VALUES
  (0, 0, 1001, 0, 0, 0, 3), (0, 1, 1001, 0, 0, 0, 4), (0, 0, 1002, 0, 0, 0, 5), (0, 0, 1004, 0, 0, 0, 7);

COMMIT;
