// One load-test client: 20 moves a second and one call a second, counting
// what the others' relayed messages deliver and how late.
import { cli } from "@colyseus/loadtest";
import { Client } from "@colyseus/sdk";
import fs from "node:fs";

const stats = { delivered: 0, lat: [] };
const nowMs = () => performance.timeOrigin + performance.now();
setInterval(() => {
  const lat = stats.lat.sort((a, b) => a - b);
  const p = (q) => (lat.length ? lat[Math.floor(q * (lat.length - 1))] : 0);
  fs.appendFileSync(process.env.STATS || "bot-stats.jsonl",
    JSON.stringify({ t: Date.now(), delivered: stats.delivered, p50: p(0.5), p99: p(0.99) }) + "\n");
  stats.delivered = 0; stats.lat = [];
}, 1000);

cli(async (options) => {
  const client = new Client(options.endpoint);
  const room = await client.joinOrCreate(options.roomName);
  const onMsg = (m) => { stats.delivered++; if ((stats.delivered & 15) === 0) stats.lat.push(nowMs() - m.t); };
  room.onMessage("move", onMsg);
  room.onMessage("rpc", onMsg);
  const phase = Math.random() * 50;
  setTimeout(() => setInterval(() => room.send("move", { t: nowMs(), p: [1, 2, 3], r: [1, 0, 0, 0] }), 50), phase);
  setTimeout(() => setInterval(() => room.send("rpc", { t: nowMs(), f: 1.5 }), 1000), Math.random() * 1000);
});
