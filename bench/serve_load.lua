-- wrk script of bench/serve_load.sh: POSTs the lines of a file in turn, each
-- thread starting at a line of its own.
--   wrk -s serve_load.lua URL -- FILE PATH CONTENT_TYPE
local bodies = {}
local next_body = 0
local target, content_type
local threads = 0

function setup(thread)
  threads = threads + 1
  thread:set("first", threads * 7919)
end

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then bodies[#bodies + 1] = line end
  end
  target, content_type = args[2], args[3]
  next_body = (first or 0) % #bodies
end

function request()
  next_body = next_body % #bodies + 1
  return wrk.format("POST", target, {["Content-Type"] = content_type}, bodies[next_body])
end
