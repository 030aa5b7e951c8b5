-- wrk script for the cloud-save endpoint: half saves, half loads, the
-- 14 identifiers of a cloud save, spread over 500 accounts. The secret key
-- comes from the CLOUDSAVE_SECRET environment variable.
local secret = os.getenv("CLOUDSAVE_SECRET") or ""
local keys = {"bpoints", "rank", "CasesI_count", "CasesII_count", "CasesIII_count", "CasesIV_count",
              "curr_invID", "curr_invSlot", "invKnives_count", "knives_slotsID", "curr_invIDGloves",
              "curr_invSlotGloves", "invGloves_count", "gloves_slotsID"}
-- A 50-slot inventory text (268 characters), as the game sends it.
local inventory = "AQEAAAAOAAAAFgAAAAkAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
local counter = 0

wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

function setup(thread)
  thread:set("id", math.random(1, 1000000))
end

request = function()
  counter = counter + 1
  local key = keys[(counter % 14) + 1]
  local user = "bench" .. ((counter * 7 + (id or 0)) % 500)
  local body = "secret-key=" .. secret .. "&username=" .. user .. "&password=g-" .. user .. "&create-account="
  if counter % 2 == 0 then
    local value = (key == "knives_slotsID" or key == "gloves_slotsID") and inventory or tostring(counter)
    body = body .. "&action=save&data-key=" .. key .. "&data-value=" .. value
  else
    body = body .. "&action=load&data-key=" .. key
  end
  return wrk.format(nil, nil, nil, body)
end

local failures = 0
response = function(status, headers, body)
  if status ~= 200 then failures = failures + 1 end
end

done = function(summary, latency, requests)
  io.write(string.format("requests/s %.0f  p50 %.2f ms  p99 %.2f ms  non-2xx %d  errors %d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
