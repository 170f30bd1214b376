-- wrk script for scripts/bench-serve: each connection walks the request
-- targets of a file (one a line, already percent-encoded) from a place of
-- its own, so that the connections do not ask the same thing at once.
--   wrk ... -s requests.lua URL -- TARGETS_FILE
local targets = {}
local place = 0

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then targets[#targets + 1] = line end
  end
  math.randomseed(os.time() + tonumber(tostring(targets):match("0x(%x+)") or "0", 16) % 100000)
  place = math.random(#targets)
end

function request()
  place = place % #targets + 1
  return wrk.format("GET", targets[place])
end
