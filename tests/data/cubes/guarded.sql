-- A tiny cube that needs a logon: user "analyst" with the password
-- "open sesame" (PBKDF2-HMAC-SHA-256, 1000 rounds). Two dimensions: regions
-- with two countries, and the measures dimension with one measure. The
-- session tests build variants of it (status words, no measures) on copies.

PRAGMA journal_mode = OFF;
BEGIN;

INSERT INTO cube_info VALUES
  ('format', 'vorquay-cube 1'), ('flags', '0'), ('status', '0'),
  ('save_as_allowed', '0'), ('drill_through_allowed', '1'),
  ('drill_through_machine', 'dt-host'), ('authenticator_config', 'guarded-config');

INSERT INTO dimensions VALUES (10, 1, 0, 1000), (11, 2, 2, 1010);
INSERT INTO levels (id, dimension, depth) VALUES (100, 10, 1), (110, 11, 1);
INSERT INTO categories (id, dimension, level, status) VALUES
  (1000, 10, 0, 0), (1001, 10, 100, 0), (1002, 10, 100, 0),
  (1010, 11, 0, 2), (1011, 11, 110, 2);
INSERT INTO relations VALUES (1000, 1001, 1, 1), (1000, 1002, 1, 2), (1010, 1011, 1, 1);
INSERT INTO measures VALUES (1011, 1, 2, 0, 1, NULL);
INSERT INTO texts VALUES
  (1, 0, 'Guarded'), (1, 2, 'Guarded cube'),
  (10, 0, 'Regions'), (11, 0, 'Measures'), (100, 0, 'Country'), (110, 0, 'Measure'),
  (1000, 0, 'All regions'), (1000, 2, 'All regions'),
  (1001, 0, 'North'), (1001, 2, 'Northern region'),
  (1002, 0, 'South'), (1002, 1, 'S'), (1002, 2, 'Southern region'),
  (1010, 0, 'Measures'), (1011, 0, 'Units'), (1011, 2, 'Units sold');
INSERT INTO users VALUES
  ('analyst', '5a1e7c0ffee15eed', 1000,
   '09b20db63d2e3b8049fe1c0b0857ff598e502ceba9175254a21c1bd27fd47ca6');
INSERT INTO facts VALUES (1, 1, 1001, 1, 10, 5, 1);

COMMIT;
