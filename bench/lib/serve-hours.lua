-- wrk script of bench/serve.sh: each request a dataselect of one random hour of one channel.
--
--   wrk ... -s serve-hours.lua URL -- STATION FIRST_SECOND SECONDS CHANNEL[,CHANNEL...]
--
-- FIRST_SECOND and SECONDS give the archive's span (Unix seconds); every window lies inside
-- it. Each of wrk's threads draws from its own generator, seeded by its number, so that runs
-- ask for the same windows. At the end one line sums the run for the bench:
--
--   serve-hours requests=N bytes=N seconds=S status_errors=N connect_errors=N read_errors=N
--               write_errors=N timeouts=N

local threads = 0

function setup(thread)
    threads = threads + 1
    thread:set("number", threads)
end

local station, first, span, channels

function init(args)
    station = args[1]
    first = tonumber(args[2])
    span = tonumber(args[3])
    channels = {}
    for channel in string.gmatch(args[4], "[^,]+") do
        channels[#channels + 1] = channel
    end
    math.randomseed(number)
end

local function utc(second)
    return os.date("!%Y-%m-%dT%H:%M:%S", second)
end

function request()
    local start = first + math.random(0, span - 3600)
    local path = string.format("/fdsnws/dataselect/1/query?sta=%s&cha=%s&start=%s&end=%s",
        station, channels[math.random(#channels)], utc(start), utc(start + 3600))
    return wrk.format("GET", path)
end

function done(summary, latency, requests)
    local e = summary.errors
    io.write(string.format("serve-hours requests=%d bytes=%d seconds=%.3f status_errors=%d " ..
        "connect_errors=%d read_errors=%d write_errors=%d timeouts=%d\n", summary.requests,
        summary.bytes, summary.duration / 1e6, e.status, e.connect, e.read, e.write, e.timeout))
end
