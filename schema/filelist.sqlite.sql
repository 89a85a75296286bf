-- The catalogue table FILELIST for a SQLite data source: one row per segment file.
-- Running this again changes nothing.
CREATE TABLE IF NOT EXISTS FILELIST (
    STA      VARCHAR(255),      -- station name
    SPS      DOUBLE PRECISION,  -- samples per second
    GAIN     INTEGER,
    CPATH    VARCHAR(255),      -- segment path below the data root, "\"-separated; names the row
    DATATYPE INTEGER,
    CH       VARCHAR(255),      -- channel name
    CREATER  VARCHAR(255),      -- name of the program that wrote the row
    LDDATE   TIMESTAMP,         -- local time of the row's last write
    TBEGIN   DOUBLE PRECISION,  -- seconds since 1970 of the first sample
    TQTY     DOUBLE PRECISION,  -- duration in seconds
    FOFF     INTEGER            -- byte offset of the first sample in the file
);

-- The latest segment of one channel: equality on the first three columns, then a range on the
-- segment's end, which a plain column index could not serve.
CREATE INDEX IF NOT EXISTS FILELIST_CHANNEL_END ON FILELIST (CREATER, STA, CH, (TBEGIN + TQTY));
-- A station's segments oldest first, and its stored total: SPS and TQTY ride along, so that
-- the total is summed from the index alone, without a visit to every row of the station.
CREATE INDEX IF NOT EXISTS FILELIST_STATION_BEGIN ON FILELIST (CREATER, STA, TBEGIN, SPS, TQTY);
-- Every channel's spans of time, one rate after another, each oldest first, and when their rows
-- were written (availability): read in this order from the index alone, without sorting and
-- without a visit to a row.
CREATE INDEX IF NOT EXISTS FILELIST_CHANNEL_BEGIN ON FILELIST (CREATER, STA, CH, SPS, TBEGIN, TQTY, LDDATE);
-- Rows looked up, rewritten and deleted by path.
CREATE INDEX IF NOT EXISTS FILELIST_PATH ON FILELIST (CPATH);
