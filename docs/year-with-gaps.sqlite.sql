-- A year (2002) of hourly segments of two stations of three channels at 100 samples/s, with
-- the outages an operator meets, for the availability picture in the README:
--   ABC: a recorder stopped from 10 March 06:00 to 13 March 02:00, two hours missing on
--        20 June, a week lost from 1 to 8 September, one hour missing on 5 November, and one
--        sample missing from BHZ at 4 July 11:59:59.99;
--   XYZ: installed on 15 May.
-- Load it into an empty FILELIST (schema/filelist.sqlite.sql).
WITH RECURSIVE hours(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM hours WHERE i < 8759),
stations(sta) AS (VALUES ('ABC'), ('XYZ')),
channels(ch) AS (VALUES ('BHZ'), ('BHN'), ('BHE')),
segments(sta, ch, t) AS (SELECT sta, ch, 1009843200 + 3600 * i FROM hours, stations, channels)
INSERT INTO FILELIST (STA, SPS, GAIN, CPATH, DATATYPE, CH, CREATER, LDDATE, TBEGIN, TQTY, FOFF)
SELECT sta, 100, 1,
       sta || '\' || strftime('%H', t, 'unixepoch') || '\' ||
           strftime('%d%m%Y-%H%M%S', t, 'unixepoch') || '-' || ch || '.' || sta,
       3, ch, 'Korvane_c', datetime(t + 3600, 'unixepoch'), t,
       CASE WHEN sta = 'ABC' AND ch = 'BHZ' AND t = 1025780400 THEN 3599.99 ELSE 3600 END, 512
FROM segments
WHERE NOT (sta = 'ABC' AND (t >= 1015740000 AND t < 1015984800
                            OR t >= 1024567200 AND t < 1024574400
                            OR t >= 1030838400 AND t < 1031443200
                            OR t >= 1036501200 AND t < 1036504800))
  AND NOT (sta = 'XYZ' AND t < 1021420800);
