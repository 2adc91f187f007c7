-- The seed of the cube-file fuzz target: the guarded cube's content in the
-- smallest pages SQLite writes, so that the whole file is a few kilobytes.
-- Built by: zrds_mkcube tests/data/cubes/fuzz_page.sql data/cubes/schema.sql
--           tests/data/cubes/guarded.sql tests/data/cubes/fuzz_seed.sql SEED
-- A rollup circle and a drill path of other links join the guarded content;
-- the facts, which the cube source does not read, leave.
INSERT INTO categories (id, dimension, level) VALUES (1003, 10, 100), (1004, 10, 100);
INSERT INTO relations VALUES (1003, 1004, 1, 1), (1004, 1003, 1, 1), (1001, 1003, 0, 1);
DROP TABLE facts;
VACUUM;
