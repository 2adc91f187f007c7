-- Cube files are SQLite databases with these tables:
--   cube_info   key/value settings of the cube (format, flags, status, options)
--   dimensions  one row a dimension, in cube order (seq); the measures dimension last
--   levels      levels of each dimension with their depth below the root
--   categories  every category: dimension, level (0 for a root), status bits, linked id
--   relations   parent/child pairs; rollup 1 for the main hierarchy, 0 for other
--               drill paths; seq orders the children of a parent
--   texts       texts of every object by kind: 0 name, 1 short label,
--               2 long label, 4 description, 5 number format, 10 further text
--   measures    the measures (each also a category of the measures dimension)
--   currencies  currency codes, rates against the default currency
--   users       users of cubes that need a logon: PBKDF2-HMAC-SHA-256 hashes
--   facts       values per month, product, country and channel
--   fact_columns which facts column holds each dimension's leaf categories and
--               each stored measure's values (money 1: converted into the
--               display currency); measures with a formula are calculated
--   cell_formats categories whose cells carry a cell format of their own
-- Object ids are unique across the cube: 1 is the cube itself, dimensions
-- 10-99, levels 100-899, currencies 900-999, categories from 1000.
-- Status bits: 1 time, 2 measure, 0x100 calculated; text bits are derived from
-- the texts table by the data server.

CREATE TABLE cube_info (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE dimensions (id INTEGER PRIMARY KEY, seq INTEGER NOT NULL UNIQUE,
                         status INTEGER NOT NULL, root INTEGER NOT NULL);
CREATE TABLE levels (id INTEGER PRIMARY KEY, dimension INTEGER NOT NULL,
                     depth INTEGER NOT NULL, status INTEGER NOT NULL DEFAULT 0);
CREATE TABLE categories (id INTEGER PRIMARY KEY, dimension INTEGER NOT NULL,
                         level INTEGER NOT NULL, status INTEGER NOT NULL DEFAULT 0,
                         link INTEGER NOT NULL DEFAULT 0);
CREATE INDEX categories_level ON categories (level);
CREATE TABLE relations (parent INTEGER NOT NULL, child INTEGER NOT NULL,
                        rollup INTEGER NOT NULL, seq INTEGER NOT NULL,
                        PRIMARY KEY (parent, child)) WITHOUT ROWID;
CREATE INDEX relations_child ON relations (child, rollup);
CREATE TABLE texts (object INTEGER NOT NULL, kind INTEGER NOT NULL, text TEXT NOT NULL,
                    PRIMARY KEY (object, kind)) WITHOUT ROWID;
CREATE INDEX texts_name ON texts (kind, text);
CREATE TABLE measures (id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, status INTEGER NOT NULL,
                       decimals INTEGER NOT NULL, aggregation INTEGER NOT NULL, formula TEXT);
CREATE TABLE currencies (id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, rate REAL NOT NULL,
                         is_default INTEGER NOT NULL, flags INTEGER NOT NULL DEFAULT 0,
                         value INTEGER NOT NULL DEFAULT 0, country TEXT NOT NULL DEFAULT '');
CREATE TABLE users (name TEXT PRIMARY KEY, salt TEXT NOT NULL, iterations INTEGER NOT NULL,
                    hash TEXT NOT NULL);
CREATE TABLE facts (month INTEGER NOT NULL, product INTEGER NOT NULL, country INTEGER NOT NULL,
                    channel INTEGER NOT NULL, revenue REAL NOT NULL, cost REAL NOT NULL,
                    quantity INTEGER NOT NULL,
                    PRIMARY KEY (month, product, country, channel)) WITHOUT ROWID;
CREATE TABLE fact_columns (object INTEGER PRIMARY KEY, column_name TEXT NOT NULL,
                           money INTEGER NOT NULL DEFAULT 0);
CREATE TABLE cell_formats (category INTEGER PRIMARY KEY);
